// CSubSdCardSavedDlg: the confirmation at the end of the memory-card road.
#include "Quillon/wizard/pages/card/SubSdCardSavedDlg.h"

#include "Quillon/res/resource.h"

namespace {

// Confirms the saved configuration and tells the user what to do with the card. The text goes to
// CResultPage through the constructor and Next is left to that class, while Back is overridden to
// return to the drive choice, where another card can be prepared.
const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Configuration Saved!</font></b><br><br>The SD-Card can now be inserted "
    L"into a Talvenex device.  The Talvenex device will then automatically reconfigure itself "
    L"based on the settings you have chosen.";

} // namespace

CSubSdCardSavedDlg::CSubSdCardSavedDlg()
    : CResultPage(IDD_SUB_SD_CARD_SAVED, "SubSdCardSavedDlg", kPageText)
{}

void CSubSdCardSavedDlg::OnSetActive()
{
    m_bNextEnabled = true;
    m_bBackEnabled = true;
    m_pController->UpdateButtons();
}

void CSubSdCardSavedDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSdCardConfigDlg");
}
