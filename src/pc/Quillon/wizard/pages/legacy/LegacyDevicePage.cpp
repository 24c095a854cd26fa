// CLegacyDevicePage: the driver's span and the poll of the legacy pages.
#include "Quillon/wizard/pages/legacy/LegacyDevicePage.h"

#include "Quillon/protocols/IpodPacket.h"
#include "Quillon/wizard/QuillonApp.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;

} // namespace

CLegacyDevicePage::CLegacyDevicePage(UINT templateId, const char* name)
    : CWizardSubDialog(templateId, name)
{}

void CLegacyDevicePage::StartDriver()
{
    m_driver.Start(theApp.m_pLink);
}

void CLegacyDevicePage::StartPoll()
{
    SetTimer(kPollTimer, kPollPeriodMs);
}

void CLegacyDevicePage::OnKillActive()
{
    KillTimer(kPollTimer);
    m_driver.Stop();
}

void CLegacyDevicePage::OnTimer(UINT_PTR)
{
    m_driver.Send(ReadVehicleSettingsRequest(new CIpodPacket), kLegacyPoll);
    Default();
}
