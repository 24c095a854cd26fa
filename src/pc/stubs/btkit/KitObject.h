// TKitObject: reference counting, QueryInterface and the empty IDispatch part of every object of
// the stand-in kit.
#pragma once

#include "stubs/btkit/KitWorld.h"

#include <windows.h>

#include <atomic>
#include <memory>

// `I` is the object's kit interface. Objects are made with a count of 1 and may be called from any
// thread; each holds the world it belongs to.
template <class I>
class TKitObject : public I
{
public:
    TKitObject() : m_world(CKitWorld::Acquire()) {}
    TKitObject(const TKitObject&) = delete;
    TKitObject& operator=(const TKitObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, __uuidof(I))) {
            *object = static_cast<I*>(this);
        } else {
            *object = QueryOther(riid);
        }
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG refs = --m_refs;
        if (refs == 0) {
            delete this;
        }
        return refs;
    }

    // Called through the vtable only: no type information, no names.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count != nullptr) {
            *count = 0;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }

    IUnknown* Unknown() { return static_cast<I*>(this); }

protected:
    virtual ~TKitObject() = default;
    // Further interfaces (the connection-point container); nullptr for none.
    virtual void* QueryOther(REFIID) { return nullptr; }

    const std::shared_ptr<CKitWorld> m_world;

private:
    std::atomic<ULONG> m_refs{1};
};

// A BSTR for an out argument; E_OUTOFMEMORY when it cannot be made.
inline HRESULT KitText(const std::wstring& text, BSTR* out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The text of a BSTR argument (NULL is the empty text).
inline std::wstring KitArgText(BSTR text)
{
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}
