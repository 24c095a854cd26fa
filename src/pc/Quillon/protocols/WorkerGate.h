// CWorkerGate: the start/stop gate of one worker thread (running flag, wake event, thread gate).
#pragma once

#include "framework/core/Sync.h"
#include "framework/core/Thread.h"
#include "framework/core/Types.h"

#include <atomic>

// The worker goes on while the running flag is set and sleeps on an auto-reset wake event. The
// thread gate is a critical section that the owner's thread holds while no worker runs and the
// worker holds for its whole life, so that taking it back waits for the worker's end. A critical
// section is released only by the thread that holds it: the thread that constructs the gate
// calls Start and Stop.
class CWorkerGate
{
public:
    // What Stop waits for: the gate alone (the thread object deletes itself when the procedure
    // returns), or the gate and then the thread itself.
    enum class Join
    {
        Gate,
        GateAndThread,
    };

    // Takes the gate for the calling thread; no worker, not running, the wake event not set.
    explicit CWorkerGate(Join join = Join::Gate);
    // The owner stops its worker before the gate goes.
    ~CWorkerGate() = default;

    CWorkerGate(const CWorkerGate&) = delete;
    CWorkerGate& operator=(const CWorkerGate&) = delete;

    // True from a successful Start to the next Stop, also once the worker has returned by itself.
    bool HasWorker() const { return m_pThread != nullptr; }
    // False while a worker exists. Otherwise releases the gate, sets the running flag and starts
    // `proc(param)` (normal priority, default stack), returning true once the worker holds the
    // gate; false, with the flag cleared and the gate taken back, when no thread could be made.
    bool Start(AFX_THREADPROC proc, void* param);
    // Nothing without a worker. Otherwise clears the running flag, sets the wake event and takes
    // the gate, that is waits until the worker has let go of it (and then for its thread, with
    // Join::GateAndThread); the worker is forgotten, and so is a wake-up it left.
    void Stop();

    // Any thread: the worker goes on while this is true.
    bool IsRunning() const { return m_running; }
    // Any thread: sets the wake event.
    void Wake() { m_hWakeEvent.SetEvent(); }
    // The worker: waits up to `ms` for the wake event; true when it was set (which resets it).
    bool WaitForWake(DWORD ms) { return m_hWakeEvent.Lock(ms); }
    // Forgets a wake-up that nobody waited for.
    void ClearWake() { m_hWakeEvent.ResetEvent(); }

    // The worker's hold on the gate, from the procedure's first step to its return: construction
    // takes the gate and lets Start return. Once destruction has released it, the worker must not
    // touch its owner again: Stop may delete it at once.
    class Hold
    {
    public:
        explicit Hold(CWorkerGate& gate);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CWorkerGate& m_gate;
    };

private:
    const Join m_join;
    // Compared only, with Join::Gate: the thread object deletes itself when the worker returns.
    CWinThread* m_pThread = nullptr;
    CCriticalSection m_threadGate;
    std::atomic<bool> m_running{false};
    CEvent m_hWakeEvent; // auto-reset
    // Set by the worker once it holds the gate: a Stop right after Start must find it held, or
    // it would return while the worker is still starting.
    CEvent m_gateTaken;
};
