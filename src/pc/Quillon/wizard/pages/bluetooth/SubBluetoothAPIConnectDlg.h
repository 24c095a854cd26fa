// CSubBluetoothAPIConnectDlg: waits, with the busy animation, until the Bluetooth stacks have
// loaded.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/PictureEx.h"

class CSubBluetoothAPIConnectDlg : public CWizardSubDialog
{
public:
    CSubBluetoothAPIConnectDlg();

    // Polls the manager once a second (timer 1) while current; Back on, Next off.
    void OnSetActive() override;
    void OnKillActive() override;
    void OnWizardBack() override;
    // Any timer: once the stacks are loaded, the Bluetooth interface page (which kills the timer).
    void OnTimer(UINT_PTR id) override;

    CPictureEx m_animation;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
