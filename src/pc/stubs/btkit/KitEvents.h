// How the stand-in kit fires events: the sinks of one events interface, fired on the thread that
// created the source object through a hidden window of that thread.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct KitEvent;

// The sinks advised on one source object for one events interface. Shared with whatever fires
// from another thread (a connection's delivery thread), so that it outlives the source object;
// once closed it fires nothing and drops the arguments of events still queued.
class CKitSinks : public std::enable_shared_from_this<CKitSinks>
{
public:
    // Bound to the hidden window of the calling thread, where every event will fire.
    explicit CKitSinks(REFIID eventsIid);
    ~CKitSinks();

    CKitSinks(const CKitSinks&) = delete;
    CKitSinks& operator=(const CKitSinks&) = delete;

    REFIID EventsIid() const { return m_iid; }
    // The sink must offer the events interface; it is held until Unadvise or Close.
    HRESULT Advise(IUnknown* sink, DWORD* cookie);
    HRESULT Unadvise(DWORD cookie);

    // Queues an event for the creating thread; `args` in dispatch order (last argument first),
    // handed over. `delay` in milliseconds. Any thread.
    void Post(DISPID id, std::vector<VARIANT> args = {}, UINT delay = 0);
    // Releases every sink and every queued argument; nothing fires afterwards.
    void Close();

    // The window's side: fires `event` now (unless closed) and deletes it.
    void Fire(KitEvent* event);

private:
    const IID m_iid;
    HWND m_window;
    std::mutex m_mutex;
    bool m_closed = false;
    DWORD m_nextCookie = 1;
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
    std::set<KitEvent*> m_pending;
};

// The connection-point container part of a kit object that fires events. Its IUnknown is the
// object's own.
class CKitEventSource : public IConnectionPointContainer
{
public:
    CKitEventSource(IUnknown* outer, REFIID eventsIid);
    virtual ~CKitEventSource();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return m_outer->QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_outer->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_outer->Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    const std::shared_ptr<CKitSinks>& Sinks() const { return m_sinks; }

private:
    IUnknown* m_outer;
    std::shared_ptr<CKitSinks> m_sinks;
};

// A VARIANT holding an object (VT_DISPATCH, one reference taken) or a 32-bit value.
VARIANT KitObjectArg(IDispatch* object);
VARIANT KitLongArg(LONG value);
