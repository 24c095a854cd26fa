// CButton: push button, check box, radio button or group box.
#pragma once

#include "framework/ui/Wnd.h"

class CButton : public CWnd
{
public:
    bool Create(const wchar_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const;
    void SetCheck(int check);
};
