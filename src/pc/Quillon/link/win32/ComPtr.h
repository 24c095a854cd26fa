// TComPtr: a COM interface pointer that holds one reference for as long as it is set.
#pragma once

#include <unknwn.h>

template <class T>
class TComPtr
{
public:
    TComPtr() = default;
    // Takes a reference of its own on `p`.
    TComPtr(T* p) : m_p(p)
    {
        if (m_p != nullptr) {
            m_p->AddRef();
        }
    }
    TComPtr(const TComPtr& other) : TComPtr(other.m_p) {}
    TComPtr(TComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~TComPtr() { Release(); }

    TComPtr& operator=(T* p)
    {
        if (p != nullptr) {
            p->AddRef();
        }
        Release();
        m_p = p;
        return *this;
    }
    TComPtr& operator=(const TComPtr& other) { return *this = other.m_p; }
    TComPtr& operator=(TComPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }

    // Gives back the reference held, if any; the pointer is NULL afterwards.
    void Release()
    {
        T* p = m_p;
        m_p = nullptr;
        if (p != nullptr) {
            p->Release();
        }
    }
    // For an out argument that hands over a reference: drops the one held first.
    T** operator&()
    {
        Release();
        return &m_p;
    }
    // Asks `source` for T; false (and NULL) when it has no such interface.
    bool QueryFrom(IUnknown* source)
    {
        Release();
        return source != nullptr &&
               SUCCEEDED(source->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&m_p))) &&
               m_p != nullptr;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }

private:
    T* m_p = nullptr;
};
