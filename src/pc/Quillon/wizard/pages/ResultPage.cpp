// CResultPage: the text, the buttons and the way on of the pages that end an update.
#include "Quillon/wizard/pages/ResultPage.h"

#include "Quillon/res/resource.h"
#include "Quillon/wizard/pages/PageControls.h"

CResultPage::CResultPage(UINT templateId, const char* name, const wchar_t* html)
    : CWizardSubDialog(templateId, name), m_html(html)
{}

BOOL CResultPage::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, m_html);
    return TRUE;
}

void CResultPage::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

void CResultPage::OnSetActive()
{
    m_bBackEnabled = false;
    m_bNextEnabled = true;
    m_pController->UpdateButtons();
}

void CResultPage::OnWizardNext()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}
