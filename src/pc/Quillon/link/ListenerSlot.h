// The listener pointer of a link or cable manager, guarded against a notification under way.
#pragma once

#include <atomic>
#include <mutex>

// Reads like a plain `T*` (`slot = this`, `slot = NULL`, `if (slot == this)`, `slot->...`).
//
// A link that notifies from a thread of its own gives the slot a guard: every assignment then takes
// the guard, and the notifying thread holds the same guard from reading the pointer until the call
// through it has returned (`Notify`). Clearing the pointer therefore waits for a notification
// under way, so the old listener can be deleted right after. The guard is re-entrant: a listener
// may change the slot from inside a notification. Listeners must not wait in a notification for a
// thread that is changing the slot.
template <class T>
class CListenerSlot
{
public:
    CListenerSlot() = default;
    CListenerSlot(const CListenerSlot&) = delete;
    CListenerSlot& operator=(const CListenerSlot&) = delete;

    CListenerSlot& operator=(T* listener)
    {
        if (std::recursive_mutex* guard = m_guard.load()) {
            std::lock_guard<std::recursive_mutex> lock(*guard);
            m_listener.store(listener);
        } else {
            m_listener.store(listener);
        }
        return *this;
    }

    operator T*() const { return m_listener.load(); }
    T* operator->() const { return m_listener.load(); }

    // Set once by the slot's owner before any other thread can see the slot; the guard outlives it.
    void SetGuard(std::recursive_mutex* guard) { m_guard.store(guard); }
    std::recursive_mutex* Guard() const { return m_guard.load(); }

    // Calls `call(listener)` when a listener is set, holding the guard throughout.
    template <class Call>
    void Notify(Call&& call)
    {
        std::recursive_mutex* guard = m_guard.load();
        std::unique_lock<std::recursive_mutex> lock;
        if (guard != nullptr) {
            lock = std::unique_lock<std::recursive_mutex>(*guard);
        }
        if (T* listener = m_listener.load()) {
            call(listener);
        }
    }

private:
    std::atomic<T*> m_listener{nullptr};
    std::atomic<std::recursive_mutex*> m_guard{nullptr};
};
