// CIniStringEdit: creation.
#include "Quillon/config/win32/IniStringEdit.h"

// Ties the field to its fixed key and creates its window.
CIniStringEdit::CIniStringEdit(CWnd* parent, UINT id) : IIniControl(L"bluetooth", L"name")
{
    Create(kIniEditStyle, RECT{0, 0, 10, 10}, parent, id);
}
