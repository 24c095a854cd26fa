// How the stand-in kit fires events: the sinks of one events interface, fired on the thread that
// created the source object through a hidden window of that thread.
#include "stubs/btkit/KitEvents.h"

#include "stubs/btkit/KitUnknown.h"

#include <olectl.h>

#include <atomic>

// Carries events from any thread to the thread that created the CKitSinks, with a hidden window as
// the queue. Post wraps the id and arguments in a KitEvent, lists it as pending and posts its
// address; the window procedure fires it at once or after a timer, and Fire then invokes the
// advised sinks. The event shares ownership of its sinks, so they outlast a message still under
// way. Close empties pending events but leaves their deletion to Fire. The creating thread must
// run a message loop, or nothing is fired.
struct KitEvent
{
    std::shared_ptr<CKitSinks> sinks;
    DISPID id = 0;
    std::vector<VARIANT> args;
};

namespace {

constexpr UINT kFireMessage = WM_APP + 1;  // lParam: the KitEvent, fired now
constexpr UINT kDelayMessage = WM_APP + 2; // wParam: delay; lParam: the KitEvent, fired later
const wchar_t kWindowClass[] = L"QuillonBtKitEvents";

KitEvent* FromTimer(UINT_PTR id)
{
    return reinterpret_cast<KitEvent*>(id);
}

void FireAndDelete(KitEvent* event)
{
    // This copy keeps the sinks alive through the call: Fire deletes the event, whose reference
    // may be the last one, and goes on using its own object.
    std::shared_ptr<CKitSinks> sinks = event->sinks;
    sinks->Fire(event);
}

LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kFireMessage:
        FireAndDelete(reinterpret_cast<KitEvent*>(lParam));
        return 0;
    case kDelayMessage:
        // The timer's id is the event itself; timers belong to the window's own thread.
        if (SetTimer(window, static_cast<UINT_PTR>(lParam), static_cast<UINT>(wParam), nullptr) ==
            0) {
            // Without a timer the event is fired early rather than lost.
            FireAndDelete(reinterpret_cast<KitEvent*>(lParam));
        }
        return 0;
    case WM_TIMER:
        // A timer repeats until it is killed. This has to come before the firing, which frees the
        // event: a sink that runs a message loop could otherwise receive the same id again.
        KillTimer(window, wParam);
        FireAndDelete(FromTimer(wParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    // Looks the module up by the address of a function in it, which gives the kit's own module
    // even when another one is the executable. The reference count is left alone, so there is
    // nothing to release.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&EventWindowProc), &module);
    return module;
}

// The hidden window of the calling thread, made on first use. It lives as long as the thread;
// the kit stays loaded for the whole process, so its procedure is always there.
HWND ThreadWindow()
{
    thread_local HWND window = nullptr;
    if (window != nullptr) {
        return window;
    }
    static std::once_flag registered;
    // The window class serves the whole process while each thread has its own window, so it is
    // registered once, even if several threads arrive together.
    std::call_once(registered, [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &EventWindowProc;
        windowClass.hInstance = ThisModule();
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass);
    });
    // HWND_MESSAGE makes a message-only window, which is not shown and gets no broadcasts. If
    // creation fails, null stays in the variable and the next call tries again.
    window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             ThisModule(), nullptr);
    return window;
}

// A VARIANT has no destructor, so emptying the vector alone would leak the strings and object
// references in it.
void ClearArgs(std::vector<VARIANT>& args)
{
    for (VARIANT& arg : args) {
        VariantClear(&arg);
    }
    args.clear();
}

// The connection point of one source object for its one events interface.
class CKitConnectionPoint final : public TKitUnknown<IConnectionPoint>
{
public:
    CKitConnectionPoint(IConnectionPointContainer* container, std::shared_ptr<CKitSinks> sinks)
        : m_container(container), m_sinks(std::move(sinks))
    {
        // Keeps the source object alive while a client holds only its connection point; the
        // destructor gives the reference back.
        m_container->AddRef();
    }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        if (iid == nullptr) {
            return E_POINTER;
        }
        *iid = m_sinks->EventsIid();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        if (container == nullptr) {
            return E_POINTER;
        }
        *container = m_container;
        m_container->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        return m_sinks->Advise(sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return m_sinks->Unadvise(cookie); }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
    ~CKitConnectionPoint() { m_container->Release(); }

    IConnectionPointContainer* m_container;
    std::shared_ptr<CKitSinks> m_sinks;
};

} // namespace

// The thread that runs this constructor is the one on which the events will fire.
CKitSinks::CKitSinks(REFIID eventsIid) : m_iid(eventsIid), m_window(ThreadWindow()) {}

CKitSinks::~CKitSinks()
{
    Close();
}

HRESULT CKitSinks::Advise(IUnknown* sink, DWORD* cookie)
{
    if (sink == nullptr || cookie == nullptr) {
        return E_POINTER;
    }
    *cookie = 0;
    // As a real connection point does: the sink must speak the events interface.
    IDispatch* dispatch = nullptr;
    // Success brings a counted reference, which the list owns until Unadvise or Close releases it.
    // The call runs the sink's code, so it is made before the lock is taken.
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&dispatch))) ||
        dispatch == nullptr) {
        return CONNECT_E_CANNOTCONNECT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        dispatch->Release();
        return CONNECT_E_ADVISELIMIT;
    }
    *cookie = m_nextCookie++;
    m_sinks.emplace_back(*cookie, dispatch);
    return S_OK;
}

HRESULT CKitSinks::Unadvise(DWORD cookie)
{
    IDispatch* sink = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
            if (it->first == cookie) {
                sink = it->second;
                m_sinks.erase(it);
                break;
            }
        }
    }
    if (sink == nullptr) {
        return CONNECT_E_NOCONNECTION;
    }
    // Outside the lock, because the last release may run code that calls back into these sinks.
    sink->Release();
    return S_OK;
}

// Takes over the arguments whatever happens: Fire, Close or the end of this method clears them, so
// the caller must not. The delay is in milliseconds, and 0 does without a timer.
void CKitSinks::Post(DISPID id, std::vector<VARIANT> args, UINT delay)
{
    KitEvent* event = new KitEvent();
    event->id = id;
    event->args = std::move(args);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_closed && m_window != nullptr) {
            // The event keeps the sinks alive until it has fired.
            event->sinks = shared_from_this();
            // Listed before it is posted, since the window's thread may fire and delete the event
            // the moment it is in the queue.
            m_pending.insert(event);
        }
    }
    // Null sinks mean closed or without a window; such events, and those that cannot be queued,
    // are discarded below. After a successful post the event belongs to the window's thread and
    // must not be touched here.
    if (event->sinks != nullptr && PostMessageW(m_window, delay == 0 ? kFireMessage : kDelayMessage,
                                                delay, reinterpret_cast<LPARAM>(event))) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken off the list before the delete, so that Close cannot reach a freed event. An event
        // that was never listed is simply not found.
        m_pending.erase(event);
    }
    ClearArgs(event->args);
    delete event;
}

// Pending events are emptied but not deleted, because their addresses are still in the message
// queue or in a timer. A second call finds nothing left to release. A Fire that has already copied
// its sinks still finishes its calls.
void CKitSinks::Close()
{
    std::vector<std::pair<DWORD, IDispatch*>> sinks;
    std::vector<VARIANT> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        sinks.swap(m_sinks);
        for (KitEvent* event : m_pending) {
            // The plain copies take over ownership: clearing the event's vector releases nothing,
            // and each value is cleared once, from dropped.
            dropped.insert(dropped.end(), event->args.begin(), event->args.end());
            event->args.clear();
        }
    }
    // Outside the lock: releasing an argument may end another kit object.
    ClearArgs(dropped);
    for (auto& sink : sinks) {
        sink.second->Release();
    }
}

// Copies the sinks under the lock, with a reference on each, and calls them without it, so a sink
// may advise, unadvise or close from inside its handler. A sink removed in the meantime can still
// get this event. After Close there are neither sinks nor arguments, and the event just
// disappears.
void CKitSinks::Fire(KitEvent* event)
{
    std::vector<IDispatch*> sinks;
    std::vector<VARIANT> args;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.erase(event);
        args.swap(event->args);
        if (!m_closed) {
            for (auto& sink : m_sinks) {
                sink.second->AddRef();
                sinks.push_back(sink.second);
            }
        }
    }
    const DISPID id = event->id;
    delete event; // holds the last reference on these sinks only when they are closed
    DISPPARAMS params = {};
    // Invoke expects the last parameter first, and args is passed on as it stands: for an event
    // (a, b), Post has to be given {b, a}.
    params.rgvarg = args.empty() ? nullptr : args.data();
    params.cArgs = static_cast<UINT>(args.size());
    for (IDispatch* sink : sinks) {
        // The result is ignored, so one failing sink does not keep the event from the others.
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr);
        sink->Release();
    }
    ClearArgs(args);
}

CKitEventSource::CKitEventSource(IUnknown* outer, REFIID eventsIid)
    : m_outer(outer), m_sinks(std::make_shared<CKitSinks>(eventsIid))
{}

CKitEventSource::~CKitEventSource()
{
    // Queued events may hold the sinks longer than the source lives; closing makes sure they no
    // longer fire.
    m_sinks->Close();
}

HRESULT CKitEventSource::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    if (point == nullptr) {
        return E_POINTER;
    }
    *point = nullptr;
    // There is one events interface per source. Each call makes a new connection point, but all of
    // them share m_sinks, so a cookie from one is valid in another.
    if (!IsEqualIID(riid, m_sinks->EventsIid())) {
        return CONNECT_E_NOCONNECTION;
    }
    *point = new CKitConnectionPoint(this, m_sinks);
    return S_OK;
}

// The result owns a reference to the object, which VariantClear gives up. A null object gives an
// empty VARIANT, not a VT_DISPATCH with a null pointer.
VARIANT KitObjectArg(IDispatch* object)
{
    VARIANT arg;
    VariantInit(&arg);
    if (object != nullptr) {
        arg.vt = VT_DISPATCH;
        arg.pdispVal = object;
        object->AddRef();
    }
    return arg;
}

VARIANT KitLongArg(LONG value)
{
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = value;
    return arg;
}
