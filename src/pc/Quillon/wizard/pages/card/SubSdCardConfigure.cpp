// CSubSdCardConfigure: the form for the card's product type, read from and written to the card.
#include "Quillon/wizard/pages/card/SubSdCardConfigure.h"

#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/ui/Prompt.h"

namespace {

// Shows the settings form for the chosen product and saves it to the memory card. On activation it
// takes the product type and the drive root that the drive page left in the application object,
// rebuilds the form and loads it. Next saves to the path worked out at activation and moves on
// only when the save succeeds.
const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Create Configuration File!</font></b><br><br>Modify the settings on the "
    L"right according to your vehicle and requirements.<br><br>Press <i>Next</i> to save the "
    L"settings, or <i>Previous</i> to go back.";

const wchar_t kWriteFailedMessage[] = L"Could not write the configuration to the memory card!";

} // namespace

CSubSdCardConfigure::CSubSdCardConfigure()
    : CWizardSubDialog(IDD_SUB_SD_CARD_CONFIGURE, "SubSdCardConfigure")
{}

void CSubSdCardConfigure::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONFIG_FORM, m_form);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

BOOL CSubSdCardConfigure::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitConfigForm(m_form);
    InitPageText(m_pageText, kPageText);
    return TRUE;
}

bool CSubSdCardConfigure::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_RESET_DEFAULTS_BUTTON && HIWORD(wParam) == BN_CLICKED) {
        OnResetDefaults();
        return true;
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

void CSubSdCardConfigure::OnSetActive()
{
    // The product may have changed since the last visit, so the form is rebuilt on each
    // activation. This comes before Load, which needs the new product's fields in place.
    RebuildConfigForm(m_form, theApp.m_sdCardProductType);
    // The root already ends in a backslash, so drive E: gives E:\talvenex.ini.
    m_iniPath = theApp.m_sdCardRoot + L"talvenex.ini";
    m_form.Load(m_iniPath);
    m_bNextEnabled = true;
    m_bBackEnabled = true;
    m_pController->UpdateButtons();
}

void CSubSdCardConfigure::OnResetDefaults()
{
    m_form.LoadDefaults();
}

void CSubSdCardConfigure::OnWizardNext()
{
    if (m_form.Save(m_iniPath.GetString())) {
        m_pController->ShowPageByName("SubSdCardSavedDlg");
        return;
    }
    // The form shows nothing of a failed save; the user stays with the values to try again.
    AfxMessageBox(kWriteFailedMessage, MB_OK);
}

void CSubSdCardConfigure::OnWizardBack()
{
    m_pController->ShowPageByName("SubSdCardConfigDlg");
}
