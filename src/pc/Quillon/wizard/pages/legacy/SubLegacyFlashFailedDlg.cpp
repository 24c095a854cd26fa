// CSubLegacyFlashFailedDlg: its page text; Next identifies the device anew.
#include "Quillon/wizard/pages/legacy/SubLegacyFlashFailedDlg.h"

#include "Quillon/res/resource.h"

// Supplies the text and the onward page for the end of a failed update; the behaviour itself comes
// from CResultPage.
const wchar_t CSubLegacyFlashFailedDlg::kPageText[] =
    L"<b><font size=\"+4\">Software Upgrade Failed</font></b><br><br>Unfortunately the software "
    L"update has failed.<br><br>This can be caused by a number of things:<br><br>1. The device not "
    L"being connected to permanent power and being powered off midway through the update "
    L"process.<br><br>2. Attempting to upgrade to a software version that is not compatible with "
    L"your device.<br><br>3. Any other communication error, eg disconnection of the developer "
    L"cable during the update process.<br><br><br>If you continue to experience this issue, "
    L"please contact Talvenex Support.<br><br>Press <i>Next</i> to attempt to re-establish "
    L"communication with the device.";

// The last argument names the page Next leads to. It is looked up by name, so it must match the
// name that SubIpodCableConnectingDlg passes to its own base class.
CSubLegacyFlashFailedDlg::CSubLegacyFlashFailedDlg()
    : CResultPage(IDD_SUB_LEGACY_FLASH_FAILED, "SubLegacyFlashFailedDlg", kPageText,
                  "SubIpodCableConnectingDlg")
{}
