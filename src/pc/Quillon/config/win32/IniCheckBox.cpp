// CIniCheckBox: creation and the "T" / "F" values.
#include "Quillon/config/win32/IniCheckBox.h"

// Measures the caption in the parent's font, then creates the box 16 wider and 4 higher than the
// text: a caption of 80 by 16 gives 96 by 20.
CIniCheckBox::CIniCheckBox(CWnd* parent, const wchar_t* caption, UINT id, const wchar_t* section,
                           const wchar_t* key)
    : IIniControl(section, key)
{
    SIZE size = {};
    HDC dc = parent->GetDC();
    HFONT font = parent->GetFont();
    HGDIOBJ previous = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    ::GetTextExtentPoint32W(dc, caption, static_cast<int>(wcslen(caption)), &size);
    // The parent's font must be out of the device context before it is released; null means none
    // was selected.
    if (previous != nullptr) {
        ::SelectObject(dc, previous);
    }
    parent->ReleaseDC(dc);
    Create(caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
           RECT{0, 0, size.cx + 16, size.cy + 4}, parent, id);
}

void CIniCheckBox::SetValue(const CString& value)
{
    // The match is exact, so "t" or "true" clears the box; a loaded "1" is saved back as "T".
    SetCheck(value == L"T" || value == L"1" ? BST_CHECKED : BST_UNCHECKED);
}

CString CIniCheckBox::GetValue()
{
    return GetCheck() == BST_CHECKED ? L"T" : L"F";
}
