// CSubZavFlashParrotSuccessDlg: its page text.
#include "Quillon/wizard/pages/zav/SubZavFlashParrotSuccessDlg.h"

#include "Quillon/res/resource.h"

// Supplies the text of the page for a successful Parrot Bluetooth upgrade and hands it to
// CResultPage with the dialog resource and the page's name.
const wchar_t CSubZavFlashParrotSuccessDlg::kPageText[] =
    L"<b><font size=\"+4\">Parrot Bluetooth Upgrade Success</font></b><br><br>Press <i>Next</i> "
    L"to attempt to re-establish communication with the Talvenex device.";

CSubZavFlashParrotSuccessDlg::CSubZavFlashParrotSuccessDlg()
    : CResultPage(IDD_SUB_ZAV_FLASH_PARROT_SUCCESS, "SubZavFlashParrotSuccessDlg", kPageText)
{}
