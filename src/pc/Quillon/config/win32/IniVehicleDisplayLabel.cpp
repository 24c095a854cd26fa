// CIniVehicleDisplayLabel: creation and the display names.
#include "Quillon/config/win32/IniVehicleDisplayLabel.h"

#include "Quillon/config/IniValueTables.h"
#include "Quillon/config/win32/IniStringEdit.h"

// Shows the display name for a vehicle value in a read-only edit. It is bound to the same key as
// the vehicle list, which alone writes it.
CIniVehicleDisplayLabel::CIniVehicleDisplayLabel(CWnd* parent, UINT id)
    : IIniControl(L"vehicle", L"type")
{
    Create(kIniEditStyle, RECT{0, 0, 10, 10}, parent, id);
    SetReadOnly(true);
}

void CIniVehicleDisplayLabel::SetValue(const CString& value)
{
    // The first matching record wins; a null value ends the table.
    for (const IniValueRecord* record = VehicleDisplayNameTable; record->value != nullptr;
         ++record) {
        if (value == record->value) {
            SetWindowText(record->text);
            return;
        }
    }
    SetWindowText(L"Unknown");
}
