// CTabCtrl: tab strip with a body.
#pragma once

#include "framework/ui/Wnd.h"

// Tabs are positions; -1 reports a failure or "none".
class CTabCtrl : public CWnd
{
public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // A tab with a text caption at `item`; returns its position.
    int InsertItem(int item, const wchar_t* text);
    bool DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    // Selects without notifying the parent; returns the selection before.
    int SetCurSel(int item);
    int GetCurFocus() const;
    // larger: the window rectangle for a body `rect`; else the body of a window `rect`.
    void AdjustRect(bool larger, RECT* rect) const;
};
