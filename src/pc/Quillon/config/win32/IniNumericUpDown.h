// CIniNumericUpDown: the spin button that steps an integer field of the form within its range.
#pragma once

#include "kits/NumSpinCtrl.h"

class CIniIntegerEdit;

class CIniNumericUpDown : public CNumSpinCtrl
{
public:
    // `edit` (may be null) becomes the buddy; steps of 1, written without decimals.
    CIniNumericUpDown(CIniIntegerEdit* edit, int minimum, int maximum, CWnd* parent, UINT id);
};
