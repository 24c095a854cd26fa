// CIniBrowsingComboBox: the iPod browsing mode, bound to [cdc] browsing.
#pragma once

#include "Quillon/config/IniControl.h"
#include "framework/ui/ComboBox.h"

class CIniBrowsingComboBox : public CComboBox, public IIniControl
{
public:
    CIniBrowsingComboBox(CWnd* parent, UINT id);

    // A value no row has leaves the selection as it is.
    void SetValue(const CString& value) override;
    CString GetValue() override;
    void Reset() override;
};
