// CIniVehicleComboBox: rows from the vehicle table.
#include "Quillon/config/win32/IniVehicleComboBox.h"

#include "Quillon/config/win32/IniTableList.h"

CIniVehicleComboBox::CIniVehicleComboBox(CWnd* parent) : IIniControl(L"vehicle", L"type")
{
    Create(kIniListStyle, kIniListRect, parent, 0);
    Reset();
}

void CIniVehicleComboBox::SetValue(const CString& value)
{
    SelectLastRowOf(*this, VehicleTypeTable, value);
}

CString CIniVehicleComboBox::GetValue()
{
    return SelectedValue(*this, VehicleTypeTable);
}

void CIniVehicleComboBox::Reset()
{
    FillFromTable(*this, VehicleTypeTable);
}
