// CWinThread over std::thread: start, suspend at creation, self-deletion and waiting.
#include "framework/core/Thread.h"

#include "framework/core/ThreadPlatform.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

struct CWinThread::State
{
    std::mutex guard;
    std::condition_variable changed;
    bool resumed = false;
    bool finished = false;
    bool orphaned = false; // the object was deleted: the thread must not touch it
    UINT exitCode = 0;
};

CWinThread::CWinThread() : m_state(std::make_shared<State>()) {}

CWinThread::~CWinThread()
{
    // Under the guard, so that a thread deciding whether to delete this object has decided
    // before we go; a suspended thread that never ran ends without running its procedure.
    std::lock_guard<std::mutex> lock(m_state->guard);
    m_state->orphaned = true;
    m_state->changed.notify_all();
}

DWORD CWinThread::ResumeThread()
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    if (m_state->resumed) {
        return 0;
    }
    m_state->resumed = true;
    m_state->changed.notify_all();
    return 1;
}

bool CWinThread::Wait(DWORD timeout)
{
    std::unique_lock<std::mutex> lock(m_state->guard);
    auto ended = [this] { return m_state->finished; };
    if (timeout == INFINITE) {
        m_state->changed.wait(lock, ended);
        return true;
    }
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeout), ended);
}

bool CWinThread::GetExitCode(UINT& code) const
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    if (!m_state->finished) {
        return false;
    }
    code = m_state->exitCode;
    return true;
}

void CWinThread::Run(CWinThread* self, std::shared_ptr<State> state, AFX_THREADPROC proc,
                     void* param, int priority)
{
    {
        std::unique_lock<std::mutex> lock(state->guard);
        state->changed.wait(lock, [&state] { return state->resumed || state->orphaned; });
        if (!state->resumed) {
            return;
        }
    }
    if (priority != THREAD_PRIORITY_NORMAL) {
        ApplyThreadPriority(priority);
    }
    const UINT code = proc(param);
    bool deleteSelf = false;
    {
        std::lock_guard<std::mutex> lock(state->guard);
        state->finished = true;
        state->exitCode = code;
        deleteSelf = !state->orphaned && self->m_bAutoDelete;
        state->changed.notify_all();
    }
    if (deleteSelf) {
        delete self;
    }
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* param, int priority, UINT stackSize,
                           DWORD flags)
{
    (void)stackSize;
    if (proc == nullptr) {
        return nullptr;
    }
    auto* thread = new CWinThread();
    thread->m_state->resumed = (flags & CREATE_SUSPENDED) == 0;
    try {
        // Detached: the thread's end is tracked by the shared state, not by a join.
        std::thread(&CWinThread::Run, thread, thread->m_state, proc, param, priority).detach();
    } catch (const std::system_error&) {
        delete thread;
        return nullptr;
    }
    return thread;
}
