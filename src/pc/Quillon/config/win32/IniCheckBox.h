// CIniCheckBox: a check box bound to a key as "T" or "F".
#pragma once

#include "Quillon/config/IniControl.h"
#include "framework/ui/Button.h"

class CIniCheckBox : public CButton, public IIniControl
{
public:
    // Sized to the caption as the parent's font measures it.
    CIniCheckBox(CWnd* parent, const wchar_t* caption, UINT id, const wchar_t* section,
                 const wchar_t* key);

    // Checked by exactly "T" or "1".
    void SetValue(const CString& value) override;
    CString GetValue() override;
    // Leaves the check as it is.
    void Reset() override {}
};
