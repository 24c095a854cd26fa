// CIniNumericUpDown: creation.
#include "Quillon/config/win32/IniNumericUpDown.h"

#include "Quillon/config/win32/IniIntegerEdit.h"

// Creates the spin button with an empty rectangle, then attaches the edit and sets the range; the
// window has to exist before it can take a buddy.
CIniNumericUpDown::CIniNumericUpDown(CIniIntegerEdit* edit, int minimum, int maximum, CWnd* parent,
                                     UINT id)
{
    Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, parent, id);
    if (edit != nullptr) {
        SetBuddy(edit);
    }
    SetRangeAndDelta(minimum, maximum, 1);
    SetDecimalPlaces(0);
    SetTrimTrailingZeros(false);
    InitRange();
}
