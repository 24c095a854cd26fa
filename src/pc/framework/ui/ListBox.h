// CListBox: a list of text rows.
#pragma once

#include "framework/ui/Wnd.h"

// Indexes are row positions; LB_ERR (-1) reports a failure or "no selection".
class CListBox : public CWnd
{
public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const wchar_t* text);
    // Puts the row at `index` (-1: at the end).
    int InsertString(int index, const wchar_t* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // -1 clears the selection.
    int SetCurSel(int index);
    void GetText(int index, CString& text) const;
    // A value of the caller's kept with row `index`; LB_ERR when there is no such row.
    int SetItemData(int index, DWORD_PTR data);
    // The row's value, 0 when none was set; LB_ERR for a row that does not exist.
    DWORD_PTR GetItemData(int index) const;
};
