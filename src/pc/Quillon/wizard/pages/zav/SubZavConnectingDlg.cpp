// CSubZavConnectingDlg: authentication retries on a new link and the hand-over to the connected
// page.
#include "Quillon/wizard/pages/zav/SubZavConnectingDlg.h"

#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

// Asks the device to authenticate over a link that is being opened, and moves to
// SubZavConnectedDlg when it answers. OnSetActive sends the first request, OnAuthenticateTimeout
// repeats it, and a connected message from the link sends one more. The answer and the link's
// state are posted as messages, so page changes and text updates happen on the window's thread.
// m_active marks the visit, and messages handled outside it do nothing.
const wchar_t kEstablishingText[] =
    L"<b><font size=\"+4\">Establishing Bluetooth Connection...</font></b><br><br>The wizard is "
    L"attempting to connect to the Talvenex device.";
const wchar_t kOpeningText[] =
    L"<b><font size=\"+4\">Opening connection...</font></b><br><br>The wizard is attempting to "
    L"connect to the Talvenex device.";
const wchar_t kFailedText[] =
    L"<b><font size=\"+4\">Connection Failed!</font></b><br><br>The connection to the Talvenex "
    L"device has failed.";

} // namespace

CSubZavConnectingDlg::CSubZavConnectingDlg()
    : CWizardSubDialog(IDD_SUB_ZAV_CONNECTING, "SubZavConnectingDlg")
{}

BOOL CSubZavConnectingDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kEstablishingText);
    return TRUE;
}

void CSubZavConnectingDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

bool CSubZavConnectingDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_CONNECTION_STATE:
        *result = OnConnectionState(wParam, lParam);
        return true;
    case WM_AUTHENTICATED:
        // A second answer, or one that comes after the page was left, turns no page.
        if (m_active) {
            m_pController->ShowPageByName("SubZavConnectedDlg");
        }
        *result = 0;
        return true;
    default:
        return CWizardSubDialog::OnMessage(message, wParam, lParam, result);
    }
}

void CSubZavConnectingDlg::SetPageText(const wchar_t* html)
{
    ::SetPageText(m_pageText, html);
}

void CSubZavConnectingDlg::OnSetActive()
{
    m_pDriver = theApp.GetZavDriver();
    m_active = true;
    // Registered last of the three, because OnAuthenticateTimeout tests m_active and m_pDriver on
    // another thread and would drop the retry if either were not yet set. The application must
    // already hold a driver when this page is shown.
    m_pDriver.load()->m_pUser = this;
    m_bBackEnabled = true;
    SetPageText(kOpeningText);
    m_pDriver.load()->Authenticate();
    m_pController->UpdateButtons();
}

void CSubZavConnectingDlg::OnKillActive()
{
    // m_pDriver keeps its value here, so it is m_active that silences later messages and ends the
    // retries.
    m_active = false;
    if (m_pDriver != nullptr) {
        m_pDriver.load()->Unregister();
    }
}

void CSubZavConnectingDlg::OnWizardBack()
{
    if (m_pDriver != nullptr) {
        m_pDriver.load()->Stop();
        m_pDriver.load()->ResetLinkMode();
    }
    theApp.DeleteZavDriver();
    m_pDriver = nullptr;
    m_pController->ShowPageByName("SubBluetoothSelectInterfaceDlg");
}

void CSubZavConnectingDlg::OnAuthenticated(WORD)
{
    PostMessage(WM_AUTHENTICATED);
}

void CSubZavConnectingDlg::OnAuthenticateTimeout()
{
    // Each timeout leads to a new request without a limit on the number of tries; the chain ends
    // when the device answers or the page is left.
    if (m_active && m_pDriver != nullptr) {
        m_pDriver.load()->Authenticate();
    }
}

void CSubZavConnectingDlg::OnLinkConnected()
{
    PostMessage(WM_CONNECTION_STATE, 1);
}

void CSubZavConnectingDlg::OnLinkDisconnected()
{
    PostMessage(WM_CONNECTION_STATE, 0);
}

LRESULT CSubZavConnectingDlg::OnConnectionState(WPARAM wParam, LPARAM)
{
    if (!m_active) {
        return 0;
    }
    if (wParam != 0) {
        SetPageText(kOpeningText);
        m_pDriver.load()->Authenticate();
    } else {
        // The page stays open after a loss. If the link comes back, the branch above restores the
        // opening text and asks again.
        SetPageText(kFailedText);
    }
    return 0;
}
