// CProgressCtrl: progress bar.
#pragma once

#include "framework/ui/Wnd.h"

// Wraps a progress bar window without adding state: range and position live in the control, so the
// getters ask it.
class CProgressCtrl : public CWnd
{
public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Returns the position before.
    int SetPos(int position);
    int GetPos() const;
};
