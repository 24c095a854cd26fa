// CIniVehicleDisplayLabel: a read-only field that names the loaded vehicle; never saved.
#pragma once

#include "Quillon/config/IniControl.h"
#include "framework/ui/Edit.h"

class CIniVehicleDisplayLabel : public CEdit, public IIniControl
{
public:
    CIniVehicleDisplayLabel(CWnd* parent, UINT id);

    // The vehicle's display name; "Unknown" for a value the table lacks.
    void SetValue(const CString& value) override;
    CString GetValue() override { return CString(); }
    void Reset() override { SetWindowText(L""); }
    // The display writes nothing.
    void Save(CIniFile&) override {}
};
