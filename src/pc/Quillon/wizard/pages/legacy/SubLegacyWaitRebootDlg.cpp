// CSubLegacyWaitRebootDlg: its page text and buttons; Next identifies the rebooted device anew.
#include "Quillon/wizard/pages/legacy/SubLegacyWaitRebootDlg.h"

#include "Quillon/res/resource.h"

// Supplies the success text and sets the buttons for the page after an update, with Next leading
// to a new identification of the device.
const wchar_t CSubLegacyWaitRebootDlg::kPageText[] =
    L"<b><font size=\"+4\">Software Update was Successful</font></b><br><br>Attempting to "
    L"re-establish communication with the Talvenex device.<br><br>Please ensure that the device "
    L"has power and is connected to the MOST network.";

CSubLegacyWaitRebootDlg::CSubLegacyWaitRebootDlg()
    : CResultPage(IDD_SUB_LEGACY_WAIT_REBOOT, "SubLegacyWaitRebootDlg", kPageText,
                  "SubIpodCableConnectingDlg")
{}

void CSubLegacyWaitRebootDlg::OnSetActive()
{
    // All four flags are set, since the flashing page left before this one uses its own values.
    // They come before UpdateButtons so that the call works on the new state.
    m_bNextEnabled = true;
    m_bBackEnabled = false;
    m_bCancelEnabled = true;
    m_bFinishEnabled = false;
    m_pController->UpdateButtons();
}
