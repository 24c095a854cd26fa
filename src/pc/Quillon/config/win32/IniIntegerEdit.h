// CIniIntegerEdit: an integer field bound to a key; its range is for the spin button only.
#pragma once

#include "Quillon/config/IniControl.h"
#include "kits/MaskedNumericEdit.h"

// A value outside the range is kept, shown and saved as it is: nothing checks it.
class CIniIntegerEdit : public CMaskedNumericEdit, public IIniControl
{
public:
    CIniIntegerEdit(int minimum, int maximum, CWnd* parent, UINT id, const wchar_t* section,
                    const wchar_t* key);

    // The field reduces `value` to its digits and a leading minus.
    void SetValue(const CString& value) override { SetWindowText(value); }
    CString GetValue() override { return GetWindowText(); }
    void Reset() override { SetWindowText(L""); }
};
