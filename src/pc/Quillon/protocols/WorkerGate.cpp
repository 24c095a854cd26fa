// CWorkerGate: the start/stop gate of one worker thread.
#include "Quillon/protocols/WorkerGate.h"

CWorkerGate::CWorkerGate(Join join) : m_join(join)
{
    m_threadGate.Lock();
}

bool CWorkerGate::Start(AFX_THREADPROC proc, void* param)
{
    if (m_pThread != nullptr) {
        return false;
    }
    m_threadGate.Unlock();
    m_running = true;
    m_gateTaken.ResetEvent();
    const bool keep = m_join == Join::GateAndThread;
    m_pThread = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, keep ? CREATE_SUSPENDED : 0);
    if (m_pThread == nullptr) {
        m_running = false;
        m_threadGate.Lock();
        return false;
    }
    if (keep) {
        m_pThread->m_bAutoDelete = false;
        m_pThread->ResumeThread();
    }
    m_gateTaken.Lock();
    return true;
}

void CWorkerGate::Stop()
{
    if (m_pThread == nullptr) {
        return;
    }
    m_running = false;
    m_hWakeEvent.SetEvent();
    m_threadGate.Lock(); // the worker has ended once it lets go
    if (m_join == Join::GateAndThread) {
        m_pThread->Wait();
        delete m_pThread;
    }
    m_pThread = nullptr;
    m_hWakeEvent.ResetEvent(); // the ended worker's wake-up is not the next one's
}

CWorkerGate::Hold::Hold(CWorkerGate& gate) : m_gate(gate)
{
    m_gate.m_threadGate.Lock();
    m_gate.m_gateTaken.SetEvent();
}

CWorkerGate::Hold::~Hold()
{
    m_gate.m_threadGate.Unlock();
}
