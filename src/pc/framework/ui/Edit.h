// CEdit: single- or multi-line text field.
#pragma once

#include "framework/ui/Wnd.h"

class CEdit : public CWnd
{
public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    bool SetReadOnly(bool readOnly = true);
    // At most `count` characters may be typed (0: the system's maximum).
    void SetLimitText(UINT count);
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
};
