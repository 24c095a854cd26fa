// CSpinButtonCtrl: up-down control, usually beside a buddy edit.
#pragma once

#include "framework/ui/Wnd.h"

class CSpinButtonCtrl : public CWnd
{
public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Returns the buddy before.
    HWND SetBuddy(CWnd* buddy);
    HWND GetBuddy() const;
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    // Returns the position before.
    int SetPos32(int position);
    int GetPos32() const;
};
