// CStatic: text, icon or bitmap label.
#pragma once

#include "framework/ui/Wnd.h"

class CStatic : public CWnd
{
public:
    bool Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    // The control shows the image (SS_BITMAP / SS_ICON); the caller keeps owning it. Returns the
    // image shown before.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};
