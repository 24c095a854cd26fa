// CSubIpodCableConnectingDlg: the identifier's life on the page and the hand-over it reports.
#include "Quillon/wizard/pages/start/SubIpodCableConnectingDlg.h"

#include "Quillon/protocols/TalvenexIdentifier.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

// Identifies the device on the current link and opens the page that fits it. Activation creates an
// identifier, which probes on its own thread and calls OnIdentified; that picks a page from the
// result and posts it to the window, whose thread makes the change. Leaving the page deletes the
// identifier and so ends the probing. Recovery Mode goes round identification to the file choice.
const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Connecting...</font></b><br><br>Attempting to establish communication "
    L"with the Talvenex .<br><br>Please ensure that Talvenex device has power and is connected to "
    L"the MOST network.";

} // namespace

CSubIpodCableConnectingDlg::CSubIpodCableConnectingDlg()
    : CWizardSubDialog(IDD_SUB_IPOD_CABLE_CONNECTING, "SubIpodCableConnectingDlg")
{}

CSubIpodCableConnectingDlg::~CSubIpodCableConnectingDlg()
{
    // Covers a page destroyed while still current; after OnKillActive the pointer is null and the
    // delete does nothing.
    delete m_pIdentifier;
}

BOOL CSubIpodCableConnectingDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    StartBusyAnimation(m_animation);
    return TRUE;
}

void CSubIpodCableConnectingDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_BUSY_ANIMATION, m_animation);
}

bool CSubIpodCableConnectingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RECOVERY_BUTTON) {
        OnRecoveryMode();
        return true;
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

bool CSubIpodCableConnectingDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                           LRESULT* result)
{
    if (message == WM_IDENTIFIED_PAGE) {
        *result = OnIdentifiedPage(wParam, lParam);
        return true;
    }
    return CWizardSubDialog::OnMessage(message, wParam, lParam, result);
}

void CSubIpodCableConnectingDlg::OnSetActive()
{
    m_bCancelEnabled = false;
    m_bNextEnabled = false;
    m_bBackEnabled = true;
    m_bFinishEnabled = false;
    // An identifier left from an earlier activation must be gone before another one uses the same
    // link.
    delete m_pIdentifier;
    m_pIdentifier = new CTalvenexIdentifier(this, theApp.m_pLink, &theApp.m_identification);
    // Starting is a step of its own, after the pointer is stored, because OnIdentified reads the
    // result through m_pIdentifier.
    m_pIdentifier->Start();
}

void CSubIpodCableConnectingDlg::OnKillActive()
{
    delete m_pIdentifier;
    // The null pointer makes OnIdentifiedPage ignore a message still in the queue, and keeps the
    // destructor from deleting the identifier twice.
    m_pIdentifier = nullptr;
}

void CSubIpodCableConnectingDlg::OnIdentified()
{
    if (m_pIdentifier == nullptr) {
        return;
    }
    const char* name = nullptr;
    switch (m_pIdentifier->m_result) {
    case CTalvenexIdentifier::kLegacy:
    case CTalvenexIdentifier::kLegacyWithVersion:
        name = "SubLegacyConnectedDlg";
        break;
    case CTalvenexIdentifier::kZav:
        name = "SubZavConnectedDlg";
        break;
    default:
        return;
    }
    // The page pointer travels as the message's WPARAM, and a null one arrives as 0 and is
    // ignored. The page is not changed here, because leaving it deletes the identifier, whose
    // destructor waits for the very thread this runs on.
    PostMessage(WM_IDENTIFIED_PAGE, reinterpret_cast<WPARAM>(FindPage(name)), 0);
}

LRESULT CSubIpodCableConnectingDlg::OnIdentifiedPage(WPARAM wParam, LPARAM)
{
    // A report that arrives after the user has left the page turns no page.
    if (wParam != 0 && m_pIdentifier != nullptr) {
        m_pController->ShowPage(reinterpret_cast<CWizardSubDialog*>(wParam));
    }
    return 0;
}

// Needs no answer from the device, so it also serves one that cannot be identified.
void CSubIpodCableConnectingDlg::OnRecoveryMode()
{
    m_pController->ShowPageByName("SubLegacySelectFileDlg");
}

void CSubIpodCableConnectingDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}
