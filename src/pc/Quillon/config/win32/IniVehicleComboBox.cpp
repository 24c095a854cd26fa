// CIniVehicleComboBox: rows from the vehicle table.
#include "Quillon/config/win32/IniVehicleComboBox.h"

CIniVehicleComboBox::CIniVehicleComboBox(CWnd* parent)
    : CIniTableComboBox(parent, 0, L"vehicle", L"type", VehicleTypeTable)
{}
