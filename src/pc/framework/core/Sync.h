// The class library's synchronisation objects: critical section, mutex, event and scoped lock.
#pragma once

#include "framework/core/Types.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// Time-outs are in milliseconds; INFINITE waits for ever.
class CSyncObject
{
public:
    CSyncObject() = default;
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
    virtual ~CSyncObject() = default;

    // Acquires the object (for an event: waits until it is signalled); false on time-out.
    virtual bool Lock(DWORD timeout = INFINITE) = 0;
    // Releases it; false when the calling thread may not (it does not own a lock).
    virtual bool Unlock() = 0;
};

// The re-entrant lock under CCriticalSection and CMutex: the owner may take it again and must
// release it as often. It may be destroyed while its owner still holds it (a worker's thread
// gate ends its life held by the thread that waited for the worker).
class ReentrantLock
{
public:
    bool Lock(DWORD timeout);
    bool Unlock();

private:
    std::mutex m_guard;
    std::condition_variable m_released;
    std::thread::id m_owner;
    unsigned m_depth = 0;
};

// Like a Windows critical section: re-entrant, released by its owner only.
class CCriticalSection : public CSyncObject
{
public:
    bool Lock(DWORD timeout = INFINITE) override { return m_lock.Lock(timeout); }
    bool Unlock() override { return m_lock.Unlock(); }

private:
    ReentrantLock m_lock;
};

// Like an unnamed Windows mutex: re-entrant, not owned at creation unless asked.
class CMutex : public CSyncObject
{
public:
    explicit CMutex(bool initiallyOwn = false);
    bool Lock(DWORD timeout = INFINITE) override { return m_lock.Lock(timeout); }
    bool Unlock() override { return m_lock.Unlock(); }

private:
    ReentrantLock m_lock;
};

// Like an unnamed Windows event. Auto-reset (the default): a set releases one wait, which resets
// it; a set with no one waiting stays until the next wait. Manual reset: a set releases every
// wait until ResetEvent.
class CEvent : public CSyncObject
{
public:
    explicit CEvent(bool initiallyOwn = false, bool manualReset = false);

    bool SetEvent();
    bool ResetEvent();
    // Waits until the event is signalled; false on time-out.
    bool Lock(DWORD timeout = INFINITE) override;
    bool Unlock() override { return true; }

private:
    std::mutex m_guard;
    std::condition_variable m_signal;
    bool m_signalled;
    const bool m_manualReset;
};

// Holds one lock of a synchronisation object for a scope; the destructor releases it.
class CSingleLock
{
public:
    explicit CSingleLock(CSyncObject* object, bool initialLock = false);
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    ~CSingleLock();

    // Takes the lock (true at once when this object already holds it); false on time-out.
    bool Lock(DWORD timeout = INFINITE);
    bool Unlock();
    bool IsLocked() const { return m_locked; }

private:
    CSyncObject* m_object;
    bool m_locked = false;
};
