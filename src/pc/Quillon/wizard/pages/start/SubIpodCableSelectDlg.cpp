// SubIpodCableSelectDlg: listing, rescanning and opening the FTDI cables.
#include "Quillon/wizard/pages/start/SubIpodCableSelectDlg.h"

#include "Quillon/link/win32/FtdiSerialInterface.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/ui/Prompt.h"

namespace {

// Lists the attached cables and opens the chosen one as the application's serial link. Activation
// first takes down what an earlier connection left in theApp, then fills the list. Next opens the
// selected row through the FTDI manager, wraps it in a link object stored in theApp.m_pLink, and
// moves on to the connecting page, which uses that link. Row numbers double as device indexes, so
// the list must keep the manager's order.
const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Select your Talvenex iPod adapter cable/USB cable</font></b><br><br>"
    L"Select your Talvenex iPod adapter cable/USB cable from the list below.  In most cases there "
    L"should only be a single device in the list unless you have multiple cables connected to the "
    L"same PC.<br><br>The refresh button can be used to refresh the list when a Talvenex iPod "
    L"adapter cable/USB cable is connected/disconnected to a USB port.";

} // namespace

SubIpodCableSelectDlg::SubIpodCableSelectDlg()
    : CWizardSubDialog(IDD_SUB_IPOD_CABLE_SELECT, "SubIpodCableSelectDlg")
{}

BOOL SubIpodCableSelectDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    return TRUE;
}

void SubIpodCableSelectDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_CABLE_LIST, m_cables);
}

bool SubIpodCableSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RESCAN_BUTTON) {
        OnRescan();
        return true;
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

int SubIpodCableSelectDlg::FillCableList()
{
    int count = theApp.m_ftdiManager.ListDevices();
    m_cables.ResetContent();
    for (int i = 0; i < count; ++i) {
        // InsertString puts the text at the given row even in a sorted combo box, where AddString
        // would sort it. That keeps row i equal to device i for OnWizardNext.
        m_cables.InsertString(i, theApp.m_ftdiManager.GetDeviceDescription(i).GetString());
    }
    return count;
}

void SubIpodCableSelectDlg::OnSetActive()
{
    theApp.ReplaceLink(nullptr);
    if (theApp.m_ftdiManager.m_openIndex >= 0) {
        theApp.m_ftdiManager.Close();
    }
    m_bNextEnabled = false;
    m_bBackEnabled = true;
    if (FillCableList() > 0) {
        m_cables.SetCurSel(0);
        m_bNextEnabled = true;
        m_pController->UpdateButtons();
    }
}

void SubIpodCableSelectDlg::OnWizardNext()
{
    int row = m_cables.GetCurSel();
    if (row == CB_ERR) {
        return;
    }
    if (!theApp.m_ftdiManager.Open(row)) {
        AfxMessageBox(L"Could not open this device!", MB_OK);
        return;
    }
    theApp.ReplaceLink(new CFtdiSerialInterface(&theApp.m_ftdiManager));
    m_pController->ShowPageByName("SubIpodCableConnectingDlg");
}

void SubIpodCableSelectDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}

void SubIpodCableSelectDlg::OnRescan()
{
    // Next is switched off first and comes back only if the scan finds a cable, so an empty list
    // leaves it off.
    m_bNextEnabled = false;
    if (FillCableList() > 0) {
        m_cables.SetCurSel(0);
        m_bNextEnabled = true;
    }
    m_pController->UpdateButtons();
}
