// CSubZavFlashSuccessDlg: its page text.
#include "Quillon/wizard/pages/zav/SubZavFlashSuccessDlg.h"

#include "Quillon/res/resource.h"

// Supplies the text of the page for a successful software upgrade and hands it to CResultPage,
// which provides the rest of the page.
const wchar_t CSubZavFlashSuccessDlg::kPageText[] =
    L"<b><font size=\"+4\">Software Upgrade Success</font></b><br><br><br><br>Press <i>Next</i> "
    L"to attempt to re-establish communication with the Talvenex device.";

CSubZavFlashSuccessDlg::CSubZavFlashSuccessDlg()
    : CResultPage(IDD_SUB_ZAV_FLASH_SUCCESS, "SubZavFlashSuccessDlg", kPageText)
{}
