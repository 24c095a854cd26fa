// CSubSdCardSavedDlg: the confirmation at the end of the memory-card road.
#include "Quillon/wizard/pages/card/SubSdCardSavedDlg.h"

#include "Quillon/res/resource.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Configuration Saved!</font></b><br><br>The SD-Card can now be inserted "
    L"into a Talvenex device.  The Talvenex device will then automatically reconfigure itself "
    L"based on the settings you have chosen.";

} // namespace

CSubSdCardSavedDlg::CSubSdCardSavedDlg()
    : CWizardSubDialog(IDD_SUB_SD_CARD_SAVED, "SubSdCardSavedDlg")
{}

void CSubSdCardSavedDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

BOOL CSubSdCardSavedDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    return TRUE;
}

void CSubSdCardSavedDlg::OnSetActive()
{
    m_bNextEnabled = true;
    m_bBackEnabled = true;
    m_pController->UpdateButtons();
}

void CSubSdCardSavedDlg::OnWizardNext()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}

void CSubSdCardSavedDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSdCardConfigDlg");
}
