// CSubBluetoothDisconnectedDlg: tells the user that the Bluetooth link was lost; Next reconnects.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/XHTMLStatic.h"

class CSubBluetoothDisconnectedDlg : public CWizardSubDialog
{
public:
    CSubBluetoothDisconnectedDlg();

    // Next on, Back off.
    void OnSetActive() override;
    void OnKillActive() override {}
    // The Bluetooth interface page, which lists radios and ports afresh.
    void OnWizardNext() override;

    CXHTMLStatic m_pageText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
