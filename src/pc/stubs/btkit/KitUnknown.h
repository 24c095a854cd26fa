// TKitUnknown: reference counting and QueryInterface for the stand-in kit's plain COM helpers
// (class objects, connection points), which answer IUnknown and their one interface `I`.
#pragma once

#include <windows.h>

#include <atomic>

// Made with a count of 1; deleted when the count reaches 0. Any thread.
template <class I>
class TKitUnknown : public I
{
public:
    TKitUnknown() = default;
    TKitUnknown(const TKitUnknown&) = delete;
    TKitUnknown& operator=(const TKitUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(I))) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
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

protected:
    virtual ~TKitUnknown() = default;

private:
    std::atomic<ULONG> m_refs{1};
};
