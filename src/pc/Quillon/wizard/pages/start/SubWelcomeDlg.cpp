// CSubWelcomeDlg: the welcome text and the start of the Bluetooth stack loader.
#include "Quillon/wizard/pages/start/SubWelcomeDlg.h"

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/ui/WinApp.h"

// Greets the user and uses the time on the page to begin loading the Bluetooth API in the
// background.
CSubWelcomeDlg::CSubWelcomeDlg() : CWizardSubDialog(IDD_SUB_WELCOME, "SubWelcomeDlg") {}

CString CSubWelcomeDlg::PageText()
{
    // The first literal is wrapped in a CString so that + joins text; two plain wide literals
    // cannot be added in C++.
    return CString(L"<b><font size=\"+4\">Talvenex Update Wizard</font></b><br><br>This "
                   L"application will allow you to update the software of your Talvenex device "
                   L"and configure it to your requirements.<br><br>From time to time Talvenex "
                   L"will release software updates for the product range via the ") +
           WebsiteLink(L"website") +
           L".<br><br>The update and configuration procedure should only "
           L"take a few minutes to complete.<br><br>Press Next to continue.";
}

BOOL CSubWelcomeDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, PageText().GetString());
    return TRUE;
}

void CSubWelcomeDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

void CSubWelcomeDlg::OnSetActive()
{
    // A frame opened without InitInstance (the windowed tests) may have no manager.
    if (theApp.m_pBluetooth != nullptr) {
        // Started this early because CSubSelectInterfaceDlg asks IsApiLoaded when Bluetooth is
        // chosen, and a load that has finished by then leads straight to the selection page. The
        // call is made at each activation, so also when the user comes back here.
        theApp.m_pBluetooth->LoadApiAsync();
    }
    m_bNextEnabled = true;
    RedrawPageText(m_pageText);
}

void CSubWelcomeDlg::OnWizardNext()
{
    // The load is not waited for; the next page copes with an API that is not ready yet.
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}
