// CComboBox: drop-down list, with or without an edit field.
#pragma once

#include "framework/ui/Wnd.h"

// Indexes are row positions; CB_ERR (-1) reports a failure or "no selection".
class CComboBox : public CWnd
{
public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Appends (a sorted box sorts it in); returns the row's position.
    int AddString(const wchar_t* text);
    // Puts the row at `index` (-1: at the end), also in a sorted box.
    int InsertString(int index, const wchar_t* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // -1 clears the selection.
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    // A value of the caller's kept with row `index`; CB_ERR when there is no such row.
    int SetItemData(int index, DWORD_PTR data);
    // The row's value, 0 when none was set; CB_ERR for a row that does not exist.
    DWORD_PTR GetItemData(int index) const;
};
