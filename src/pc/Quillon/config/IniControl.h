// IIniControl: the contract of a configuration control bound to one key of a CIniFile.
#pragma once

#include "framework/core/CString.h"

class CIniFile;

// Implemented by window classes beside their window base; the form deletes a control through
// that base, never through this interface. UI thread only.
class IIniControl
{
public:
    IIniControl(const wchar_t* section, const wchar_t* key) : m_section(section), m_key(key) {}
    IIniControl(const IIniControl&) = delete;
    IIniControl& operator=(const IIniControl&) = delete;

    // Shows an INI value in the control.
    virtual void SetValue(const CString& value) = 0;
    // The control's value as INI text.
    virtual CString GetValue() = 0;
    // Back to the starting contents.
    virtual void Reset() = 0;
    // Writes GetValue() under the control's section and key; errors are dropped.
    virtual void Save(CIniFile& ini);

    CString GetSection() const { return m_section; }
    CString GetKey() const { return m_key; }
    // SetValue of the document's value, only when that is not empty; errors are dropped.
    void Load(CIniFile& ini);

    CString m_section;
    CString m_key;

protected:
    ~IIniControl() = default;
};
