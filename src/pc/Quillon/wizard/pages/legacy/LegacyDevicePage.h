// CLegacyDevicePage: what the legacy connected and settings pages share: a legacy driver of their
// own on the current link while they are current, and the periodic poll that notices a lost link.
#pragma once

#include "Quillon/protocols/IpodLegacyDriver.h"
#include "Quillon/protocols/IpodLegacyDriverUser.h"
#include "Quillon/wizard/WizardSubDialog.h"

// The driver's notifications arrive on its worker thread: the pages post themselves a message
// there and touch their windows only in its handler.
class CLegacyDevicePage : public CWizardSubDialog, public IIpodLegacyDriverUser
{
public:
    // The poll's period.
    static constexpr UINT kPollPeriodMs = 2000;

    CLegacyDevicePage(UINT templateId, const char* name);

    // Stops the poll, then the driver, which waits for its worker: no notification comes after.
    void OnKillActive() override;

    CIpodLegacyDriver m_driver{this};

protected:
    // The driver on the application's current link.
    void StartDriver();
    // Timer 1, the poll, every kPollPeriodMs.
    void StartPoll();
    // Any timer: a vehicle-settings read queued as the poll, then the default handling.
    void OnTimer(UINT_PTR id) override;
};
