// CListCtrl: list view (the pages use the report style with columns).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "framework/ui/Wnd.h"

// Rows and columns are positions; -1 reports a failure or "none".
class CListCtrl : public CWnd
{
public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertColumn(int column, const wchar_t* heading, int format = LVCFMT_LEFT, int width = -1);
    // A row with the text of column 0 at `item`; returns its position.
    int InsertItem(int item, const wchar_t* text);
    bool SetItemText(int item, int subItem, const wchar_t* text);
    CString GetItemText(int item, int subItem) const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    int GetItemCount() const;
    int GetSelectedCount() const;
    // The next row after `start` (-1: from the top) with the LVNI_* state in `flags`.
    int GetNextItem(int start, int flags) const;
    bool SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    DWORD SetExtendedStyle(DWORD style);
    // A value of the caller's kept with the row; false when there is no such row.
    bool SetItemData(int item, DWORD_PTR data);
    // The row's value, 0 when none was set or there is no such row.
    DWORD_PTR GetItemData(int item) const;
};
