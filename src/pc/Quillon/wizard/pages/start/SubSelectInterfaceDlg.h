// CSubSelectInterfaceDlg: the choice of how to reach the device: cable, Bluetooth or memory card.
#pragma once

#include "Quillon/wizard/WizardSubDialog.h"

class CSubSelectInterfaceDlg : public CWizardSubDialog
{
public:
    CSubSelectInterfaceDlg();

    // Deletes the Zav driver (the current link stays); Next and Back on.
    void OnSetActive() override;
    void OnKillActive() override {}
    // To the cable list, the memory-card page or a Bluetooth page, by the radio button checked.
    void OnWizardNext() override;
    void OnWizardBack() override;

protected:
    // The FTDI probe: the cable choice is checked, or hidden and Bluetooth checked when there is
    // no usable cable library.
    BOOL OnInitDialog() override;
};
