// CWinThread and AfxBeginThread as the class library has them; Sleep; the high-resolution counter.
#pragma once

#include "framework/core/Types.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Spelled as MinGW's winbase.h spells them, so that <windows.h> may come before or after.
#ifndef THREAD_PRIORITY_NORMAL
#define THREAD_PRIORITY_NORMAL 0
#endif
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x4
#endif

typedef UINT (*AFX_THREADPROC)(void*);

class CWinThread;

// Starts `proc(param)` on a new thread, at once unless `flags` holds CREATE_SUSPENDED. Returns
// null when no thread could be made. `stackSize` is accepted for the class library's signature;
// every thread gets the default stack.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0);

// One started thread. As in the class library the object deletes itself when the procedure
// returns, so by default the caller must not touch it after starting it. To wait for the end,
// start it with CREATE_SUSPENDED, set m_bAutoDelete false, call ResumeThread, and delete the
// object yourself (deleting it while the procedure runs is allowed; the thread just carries on).
class CWinThread
{
public:
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    virtual ~CWinThread();

    // Lets a suspended thread run; returns the previous suspend count (1, or 0 if it ran).
    DWORD ResumeThread();
    // Waits until the procedure has returned; false on time-out.
    bool Wait(DWORD timeout = INFINITE);
    // The procedure's result; false while it has not returned.
    bool GetExitCode(UINT& code) const;

    std::atomic<bool> m_bAutoDelete{true};

private:
    struct State;
    CWinThread();
    static void Run(CWinThread* self, std::shared_ptr<State> state, AFX_THREADPROC proc,
                    void* param, int priority);
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, void*, int, UINT, DWORD);

    std::shared_ptr<State> m_state; // shared with the thread, which may outlive this object
};

// Suspends the calling thread; 0 gives up the rest of its time slice. On Windows this is the
// system's own Sleep, declared exactly as <windows.h> declares it.
#if defined(_WIN32)
extern "C" __declspec(dllimport) void __stdcall Sleep(DWORD milliseconds);
#else
void Sleep(DWORD milliseconds);
#endif

// The high-resolution counter and its counts per second (Windows: the performance counter;
// POSIX: CLOCK_MONOTONIC in nanoseconds).
std::int64_t QueryPerfCounter();
std::int64_t QueryPerfFrequency();
