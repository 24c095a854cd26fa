// CIniStringEdit: a text field bound to [bluetooth] name.
#pragma once

#include "Quillon/config/IniControl.h"
#include "framework/ui/Edit.h"

// The styles of the form's edit fields.
constexpr DWORD kIniEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

class CIniStringEdit : public CEdit, public IIniControl
{
public:
    CIniStringEdit(CWnd* parent, UINT id);

    void SetValue(const CString& value) override { SetWindowText(value); }
    CString GetValue() override { return GetWindowText(); }
    void Reset() override { SetWindowText(L""); }
};
