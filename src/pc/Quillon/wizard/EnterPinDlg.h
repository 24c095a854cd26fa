// CEnterPinDlg: asks for the Bluetooth PIN before pairing with a device.
#pragma once

#include "framework/core/CString.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/Edit.h"

// Runs modally: IDOK with m_pin as typed (not checked), or IDCANCEL with m_pin left empty.
class CEnterPinDlg : public CDialog
{
public:
    CEnterPinDlg();

    CEdit m_pinEdit;
    CString m_pin;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
};
