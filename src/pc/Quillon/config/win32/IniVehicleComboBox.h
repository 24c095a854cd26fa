// CIniVehicleComboBox: the vehicle list, bound to [vehicle] type, always control 0.
#pragma once

#include "Quillon/config/IniControl.h"
#include "framework/ui/ComboBox.h"

class CIniVehicleComboBox : public CComboBox, public IIniControl
{
public:
    explicit CIniVehicleComboBox(CWnd* parent);

    // A value no row has leaves the selection as it is.
    void SetValue(const CString& value) override;
    CString GetValue() override;
    // Every vehicle, the first selected.
    void Reset() override;
};
