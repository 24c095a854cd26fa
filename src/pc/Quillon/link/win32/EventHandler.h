// TEventHandler: the COM event sink through which the Bluetooth links and manager hear the kit.
#pragma once

#include <windows.h>

#include <ocidl.h>

// Receives the events of one `Source` object (its `Events` dispinterface) and hands each, with
// the arguments of Invoke unchanged, to a member function of its owner. The owner creates the
// sink, advises it and ends it with Unadvise followed by Release: the kit's connection point may
// still hold a reference, so the sink lives until the last one is given back and is never deleted
// directly. Unadvise also lets go of the owner, so an event that the kit fires later through a
// reference it still holds reaches nobody. Calls arrive on the thread that created the source
// object.
template <class Owner, class Source, class Events>
class TEventHandler final : public IDispatch
{
public:
    typedef HRESULT (Owner::*Handler)(TEventHandler* sink, DISPID dispId, REFIID riid, LCID lcid,
                                      WORD flags, DISPPARAMS* params, VARIANT* result,
                                      EXCEPINFO* exceptionInfo, UINT* argumentError);

    TEventHandler(Owner* owner, Handler handler) : m_pOwner(owner), m_handler(handler) {}

    TEventHandler(const TEventHandler&) = delete;
    TEventHandler& operator=(const TEventHandler&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, __uuidof(Events))) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
    }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0) {
            Unadvise();
            delete this;
        }
        return static_cast<ULONG>(count);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }

    // Arguments come in the reversed order of dispatch parameters: the last declared first.
    // After Unadvise the event is dropped (S_OK): the owner may be gone.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispId, REFIID riid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exceptionInfo,
                                     UINT* argumentError) override
    {
        if (m_pOwner == nullptr) {
            return S_OK;
        }
        return (m_pOwner->*m_handler)(this, dispId, riid, lcid, flags, params, result,
                                      exceptionInfo, argumentError);
    }

    // Connects the sink to `source`'s connection point for Events. Reports nothing: a sink whose
    // advising failed simply receives no events.
    void Advise(Source* source)
    {
        if (source == nullptr) {
            return;
        }
        IUnknown* self = nullptr;
        if (FAILED(QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self)))) {
            return;
        }
        IConnectionPointContainer* container = nullptr;
        if (SUCCEEDED(source->QueryInterface(IID_IConnectionPointContainer,
                                             reinterpret_cast<void**>(&container))) &&
            container != nullptr) {
            if (FAILED(container->FindConnectionPoint(__uuidof(Events), &m_pConnectionPoint))) {
                m_pConnectionPoint = nullptr;
            }
            container->Release();
        }
        if (m_pConnectionPoint != nullptr && FAILED(m_pConnectionPoint->Advise(self, &m_cookie))) {
            m_cookie = 0;
            m_pConnectionPoint->Release();
            m_pConnectionPoint = nullptr;
        }
        self->Release();
    }

    // Disconnects from the connection point and forgets the owner (also when not advised). The
    // fields are cleared before the call, which gives back the point's reference on this sink.
    void Unadvise()
    {
        m_pOwner = nullptr;
        if (m_pConnectionPoint == nullptr) {
            return;
        }
        IConnectionPoint* point = m_pConnectionPoint;
        const DWORD cookie = m_cookie;
        m_pConnectionPoint = nullptr;
        m_cookie = 0;
        point->Unadvise(cookie);
        point->Release();
    }

    LONG m_refCount = 1;
    Owner* m_pOwner; // NULL after Unadvise
    IConnectionPoint* m_pConnectionPoint = nullptr;
    DWORD m_cookie = 0;
    Handler m_handler;

private:
    // Only Release deletes a sink.
    ~TEventHandler() = default;
};
