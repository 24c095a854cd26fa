// CSubLegacyConnectedDlg: the versions the driver reports, and the page's ways on.
#include "Quillon/wizard/pages/legacy/SubLegacyConnectedDlg.h"

#include "Quillon/res/resource.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

// Asks a legacy device's driver for its version numbers and shows them while a poll watches the
// connection. Activation starts the driver, makes the requests and starts the poll. The answers
// come in on the driver's thread, which changes m_versions under m_lock and posts a message; the
// handlers behind OnMessage then update the controls on the window's own thread. A failed poll is
// posted the same way and sends the wizard back to identification, while the two buttons lead to
// the settings page or the file choice.
CString PageText()
{
    return CString(L"<b><font size=\"+4\">Connected!</font></b><br><br>You are now connected to "
                   L"your Talvenex  device, and can now change its configuration or upgrade the "
                   L"software.<br><br>The current software version information is show in the "
                   L"box to the right. This can be checked against the ") +
           WebsiteLink(L"Talvenex website") +
           L" to see if you have the latest version.<br><br>Press the <i>Configure</i> button "
           L"to change the settings of the Talvenex device, such as changing the vehicle "
           L"type.<br><br>Press the <i>Update</i> button to start a software update.";
}

// The controls of components 0, 1 and 2.
const int kVersionControls[3] = {IDC_LEGACY_SOFTWARE_VERSION, IDC_LEGACY_BOOTLOADER_VERSION,
                                 IDC_LEGACY_MODULE_VERSION};

} // namespace

CSubLegacyConnectedDlg::CSubLegacyConnectedDlg()
    : CLegacyDevicePage(IDD_SUB_LEGACY_CONNECTED, "SubLegacyConnectedDlg")
{}

BOOL CSubLegacyConnectedDlg::OnInitDialog()
{
    CLegacyDevicePage::OnInitDialog();
    InitPageText(m_pageText, PageText().GetString());
    return TRUE;
}

void CSubLegacyConnectedDlg::DoDataExchange(CDataExchange* dx)
{
    CLegacyDevicePage::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

bool CSubLegacyConnectedDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // For a control's notification the high word is the event and the low word the control's id.
    // Clicks on other controls, and other events, go on to the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_CONFIGURE_BUTTON:
            OnConfigure();
            return true;
        case IDC_UPDATE_BUTTON:
            OnUpdate();
            return true;
        default:
            break;
        }
    }
    return CLegacyDevicePage::OnCommand(wParam, lParam);
}

bool CSubLegacyConnectedDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_VERSIONS_CHANGED:
        *result = OnVersionsChanged(wParam, lParam);
        return true;
    case WM_LINK_LOST:
        *result = OnLinkLost(wParam, lParam);
        return true;
    default:
        return CLegacyDevicePage::OnMessage(message, wParam, lParam, result);
    }
}

void CSubLegacyConnectedDlg::OnSetActive()
{
    m_bBackEnabled = true;
    m_pController->UpdateButtons();
    StartDriver();
    // The component number is also the index into m_versions and kVersionControls, so the order
    // and length of all three must stay in step. The driver has to be started before it is asked.
    for (BYTE component = 0; component < 3; ++component) {
        m_driver.RequestVersion(component);
    }
    StartPoll();
}

// The parts are written without padding, so 2, 5 and 13 become "2.5.13". A component of 3 or more
// is not stored, which keeps the write inside the array. The inner block releases m_lock before
// the message is posted.
void CSubLegacyConnectedDlg::OnVersion(BYTE component, BYTE major, BYTE minor, BYTE build)
{
    {
        CSingleLock hold(&m_lock, true);
        if (component < 3) {
            m_versions[component].Format(L"%d.%d.%d", major, minor, build);
        }
    }
    PostMessage(WM_VERSIONS_CHANGED, 0, 0);
}

// Emptying the slot blanks the control at the next update, so a version from an earlier answer
// does not stay on show after a failed request.
void CSubLegacyConnectedDlg::OnVersionFailed(BYTE component)
{
    {
        CSingleLock hold(&m_lock, true);
        if (component < 3) {
            m_versions[component].Empty();
        }
    }
    PostMessage(WM_VERSIONS_CHANGED, 0, 0);
}

void CSubLegacyConnectedDlg::OnPollFailed()
{
    PostMessage(WM_LINK_LOST, 0, 0);
}

LRESULT CSubLegacyConnectedDlg::OnVersionsChanged(WPARAM, LPARAM)
{
    // The message carries no data, so each one rewrites all three controls from the current texts.
    // The lock keeps the driver's thread from changing a CString while it is read here.
    CSingleLock hold(&m_lock, true);
    for (int i = 0; i < 3; ++i) {
        SetDlgItemText(kVersionControls[i], m_versions[i]);
    }
    return 0;
}

LRESULT CSubLegacyConnectedDlg::OnLinkLost(WPARAM, LPARAM)
{
    m_pController->ShowPageByName("SubIpodCableConnectingDlg");
    return 0;
}

void CSubLegacyConnectedDlg::OnConfigure()
{
    m_pController->ShowPageByName("SubLegacyConfigureDlg");
}

void CSubLegacyConnectedDlg::OnUpdate()
{
    m_pController->ShowPageByName("SubLegacySelectFileDlg");
}

void CSubLegacyConnectedDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}
