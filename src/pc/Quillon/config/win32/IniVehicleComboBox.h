// CIniVehicleComboBox: the vehicle list, bound to [vehicle] type, always control 0.
#pragma once

#include "Quillon/config/win32/IniTableList.h"

// Rows from the vehicle table.
class CIniVehicleComboBox : public CIniTableComboBox
{
public:
    explicit CIniVehicleComboBox(CWnd* parent);
};
