// CIniLabel: creation.
#include "Quillon/config/win32/IniLabel.h"

// Measures the text on the parent's device context and creates the label 4 higher: 60 by 16
// becomes 60 by 20.
CIniLabel::CIniLabel(CWnd* parent, const wchar_t* text, UINT id)
{
    SIZE size = {};
    HDC dc = parent->GetDC();
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    parent->ReleaseDC(dc);
    Create(text, WS_CHILD | WS_VISIBLE | SS_LEFT, RECT{0, 0, size.cx, size.cy + 4}, parent, id);
}
