// CIniVariantComboBox: the variants the chosen vehicle offers, bound to [vehicle] variant,
// always control 1.
#pragma once

#include "Quillon/config/IniControl.h"
#include "framework/ui/ComboBox.h"

// m_currentIndex names the variant last set or read back; a refilter selects it again when the
// new vehicle offers it, so a variant survives a detour through a vehicle that lacks it. A row
// the user picks counts only once GetValue has read it.
class CIniVariantComboBox : public CComboBox, public IIniControl
{
public:
    explicit CIniVariantComboBox(CWnd* parent);

    void SetValue(const CString& value) override;
    CString GetValue() override;
    // Refills the rows for m_vehicleFilter and selects the remembered variant, else row 0.
    void Reset() override;

    CString m_vehicleFilter; // set by the form before Reset
    int m_currentIndex = 0;  // into VariantTable
};
