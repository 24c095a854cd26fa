// CIniIntegerEdit: creation in the integer form of the masked edit.
#include "Quillon/config/win32/IniIntegerEdit.h"

#include "Quillon/config/win32/IniStringEdit.h"

CIniIntegerEdit::CIniIntegerEdit(int minimum, int maximum, CWnd* parent, UINT id,
                                 const wchar_t* section, const wchar_t* key)
    : IIniControl(section, key)
{
    SetIntegerForm(9, true);
    SetRange(minimum, maximum);
    Create(kIniEditStyle, RECT{0, 0, 0, 0}, parent, id);
}
