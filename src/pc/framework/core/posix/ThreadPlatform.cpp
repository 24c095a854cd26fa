// Sleep, the monotonic counter and thread priorities on POSIX.
#include "framework/core/ThreadPlatform.h"
#include "framework/core/Thread.h"

#include <chrono>
#include <thread>
#include <time.h>

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(24));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t QueryPerfCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t QueryPerfFrequency()
{
    return 1000000000;
}

void ApplyThreadPriority(int priority)
{
    // Raising a thread's priority needs privileges here; the program runs every worker at normal
    // priority, so other values are accepted and ignored.
    (void)priority;
}
