// CSubZavFlashFailedDlg: its page text.
#include "Quillon/wizard/pages/zav/SubZavFlashFailedDlg.h"

#include "Quillon/res/resource.h"

// Supplies the text of the page for a failed software update, which lists likely causes and asks
// the user to press Next to reconnect; the rest of the page comes from CResultPage.
const wchar_t CSubZavFlashFailedDlg::kPageText[] =
    L"<b><font size=\"+4\">Software Upgrade Failed</font></b><br><br>Unfortunately the software "
    L"update has failed.<br><br>This can be caused by a number of things:<br><br>1. The Talvenex "
    L"device not being connected to permanent power and being powered off midway through the "
    L"update process.<br><br>2. Attempting to upgrade to a software version that is not "
    L"compatible with your Talvenex device.<br><br>3. Any other communication error, eg "
    L"disconnection of the developer cable during the update process.<br><br><br>If you "
    L"continue to experience this issue, please contact Talvenex Support.<br><br>Press "
    L"<i>Next</i> to attempt to re-establish communication with the Talvenex device.";

// The text is a static array, so the pointer given to the base class stays valid for the whole
// run.
CSubZavFlashFailedDlg::CSubZavFlashFailedDlg()
    : CResultPage(IDD_SUB_ZAV_FLASH_FAILED, "SubZavFlashFailedDlg", kPageText)
{}
