// The performance counter and thread priorities on Windows (Sleep is the system's own).
#include "framework/core/ThreadPlatform.h"
#include "framework/core/Thread.h"

#include <windows.h>

std::int64_t QueryPerfCounter()
{
    LARGE_INTEGER count;
    ::QueryPerformanceCounter(&count);
    return count.QuadPart;
}

std::int64_t QueryPerfFrequency()
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

void ApplyThreadPriority(int priority)
{
    ::SetThreadPriority(::GetCurrentThread(), priority);
}
