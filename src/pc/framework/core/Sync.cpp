// Synchronisation objects over the standard library's mutex and condition variable.
#include "framework/core/Sync.h"

#include <chrono>

namespace {

// Blocks and wakes threads for the locks and events. ReentrantLock and CEvent each keep their
// state under their own m_guard; their Lock passes this helper a test of that state, and the wait
// drops the guard while asleep and repeats the test on each wake, so a spurious wake does no harm.
// Unlock and SetEvent change the state and notify under the same guard. CSingleLock sits on top
// and remembers whether it holds its object.
template <typename Ready>
bool WaitUntilReady(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD timeout,
                    Ready ready)
{
    // Taken as a duration, 0xffffffff ms would run out after about 49.7 days, so INFINITE needs
    // the untimed wait.
    if (timeout == INFINITE) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeout), ready);
}

} // namespace

// Notifications are sent with the guard held: a waiter that wakes may destroy the object at
// once (a joined worker's gate, an event of a deleted driver), so nothing may touch it after the
// guard is released.

bool ReentrantLock::Lock(DWORD timeout)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_guard);
    // The owner counts only while the depth is not 0. Two nested Lock calls give depth 2, so the
    // second Unlock frees the lock.
    if (m_depth != 0 && m_owner == self) {
        ++m_depth;
        return true;
    }
    if (!WaitUntilReady(m_released, lock, timeout, [this] { return m_depth == 0; })) {
        return false;
    }
    m_owner = self;
    m_depth = 1;
    return true;
}

bool ReentrantLock::Unlock()
{
    std::lock_guard<std::mutex> lock(m_guard);
    if (m_depth == 0 || m_owner != std::this_thread::get_id()) {
        return false;
    }
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        m_released.notify_one();
    }
    return true;
}

CMutex::CMutex(bool initiallyOwn)
{
    if (initiallyOwn) {
        m_lock.Lock(INFINITE);
    }
}

CEvent::CEvent(bool initiallyOwn, bool manualReset)
    : m_signalled(initiallyOwn), m_manualReset(manualReset)
{}

bool CEvent::SetEvent()
{
    std::lock_guard<std::mutex> lock(m_guard);
    m_signalled = true;
    if (m_manualReset) {
        m_signal.notify_all();
    } else {
        m_signal.notify_one();
    }
    return true;
}

bool CEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(m_guard);
    m_signalled = false;
    return true;
}

bool CEvent::Lock(DWORD timeout)
{
    std::unique_lock<std::mutex> lock(m_guard);
    if (!WaitUntilReady(m_signal, lock, timeout, [this] { return m_signalled; })) {
        return false;
    }
    // Cleared by the waiter with the guard still held, so one set lets one wait through.
    if (!m_manualReset) {
        m_signalled = false;
    }
    return true;
}

CSingleLock::CSingleLock(CSyncObject* object, bool initialLock) : m_object(object)
{
    if (initialLock) {
        Lock();
    }
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

bool CSingleLock::Lock(DWORD timeout)
{
    if (m_locked) {
        return true;
    }
    if (m_object == nullptr) {
        return false;
    }
    m_locked = m_object->Lock(timeout);
    return m_locked;
}

bool CSingleLock::Unlock()
{
    if (!m_locked) {
        return true;
    }
    // Cleared so that the destructor does not release again after an explicit Unlock.
    m_locked = false;
    return m_object->Unlock();
}
