// CSubZavConnectedDlg: the device's versions, serial number and bypass state, and link loss.
#include "Quillon/wizard/pages/zav/SubZavConnectedDlg.h"

#include "Quillon/protocols/ProductTypes.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/ui/WinApp.h"

namespace {

// Shows the versions, serial number and bypass state that the device reports, and leads on to the
// update and configuration pages. Requests go out on activation and on each timer tick; the
// answers come on other threads, which store a text or flag under m_lock and post a message, and
// OnMessage copies it out and updates the control. m_pDriver is non-null only while the page holds
// a driver, and the handlers test it so that late messages change nothing. When the link is lost,
// OnLinkLoss deletes the driver and picks the next page by the kind of link.
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 2000;
constexpr DWORD kBypassId = 2;

// Product types whose coding version means nothing to the user.
bool ShowsCodingVersion(WORD type)
{
    // Unknown types are left out too, so the default case below only decides about known ones.
    if (!IsKnownProductType(type)) {
        return false;
    }
    switch (type) {
    case 8:
    case 16:
    case 22:
    case 24:
        return false;
    default:
        // Both ranges include their ends: 32 and 37 are hidden, while 38 is shown if it is a known
        // type.
        return !(type >= 32 && type <= 37) && !(type >= 64 && type <= 68);
    }
}

} // namespace

CSubZavConnectedDlg::CSubZavConnectedDlg()
    : CWizardSubDialog(IDD_SUB_ZAV_CONNECTED, "SubZavConnectedDlg")
{}

CString CSubZavConnectedDlg::PageText()
{
    return CString(L"<b><font size=\"+4\">Connected!</font></b><br><br>You are now connected to "
                   L"your Talvenex  unit, and can now change its configuration or upgrade the "
                   L"software.<br><br>The current software version information is show in the "
                   L"box to the right. This can be checked against the ") +
           WebsiteLink(L"Talvenex website") +
           L" to see if you have the latest version.<br><br>Press "
           L"the <i>Configure</i> button to change the settings of the Talvenex  , such as "
           L"changing the vehicle type.<br><br>Press the <i>Update</i> button to start a "
           L"software update.";
}

BOOL CSubZavConnectedDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, PageText().GetString());
    return TRUE;
}

void CSubZavConnectedDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_PRODUCT_VERSION, m_productVersion);
    DDX_Control(dx, IDC_BOOTSTRAP_VERSION, m_bootstrapVersion);
    DDX_Control(dx, IDC_SOFTWARE_VERSION, m_softwareVersion);
    DDX_Control(dx, IDC_BLUETOOTH_VERSION, m_bluetoothVersion);
    DDX_Control(dx, IDC_CODING_VERSION, m_codingVersion);
    DDX_Control(dx, IDC_SERIAL_NUMBER, m_serialNumber);
    DDX_Control(dx, IDC_BYPASS_TEXT, m_bypassText);
}

bool CSubZavConnectedDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word of wParam is the notification code. Anything but a click, and clicks on other
    // controls, go to the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_UPDATE_BUTTON:
            OnUpdate();
            return true;
        case IDC_CONFIGURE_BUTTON:
            OnConfigure();
            return true;
        default:
            break;
        }
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

// The WM_SHOW_ messages for texts share one ending: the switch picks the control and the stored
// text, and the code after it copies and shows them. Link state and bypass return from their own
// cases.
bool CSubZavConnectedDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CStatic* control = nullptr;
    const CString* text = nullptr;
    switch (message) {
    case WM_LINK_STATE:
        // A wParam of 0 comes from a disconnect and also from a software version request that
        // timed out. With 1 the link is up again, and the device is asked to authenticate anew.
        if (wParam == 0) {
            OnLinkLoss();
        } else if (m_pDriver != nullptr) {
            m_pDriver.load()->Authenticate();
        }
        *result = 0;
        return true;
    case WM_SHOW_PRODUCT:
        control = &m_productVersion;
        text = &m_productText;
        break;
    case WM_SHOW_BOOTSTRAP:
        control = &m_bootstrapVersion;
        text = &m_bootstrapText;
        break;
    case WM_SHOW_APPLICATION:
        control = &m_softwareVersion;
        text = &m_applicationText;
        break;
    case WM_SHOW_BLUETOOTH:
        control = &m_bluetoothVersion;
        text = &m_bluetoothText;
        break;
    case WM_SHOW_SYSTEM:
        control = &m_codingVersion;
        text = &m_systemText;
        break;
    case WM_SHOW_SERIAL:
        control = &m_serialNumber;
        text = &m_serialText;
        break;
    case WM_SHOW_BYPASS: {
        bool bypass = false;
        {
            // The lock covers the copy only, not the window calls, so a notification that wants to
            // store a value does not wait for the control to be updated.
            CSingleLock lock(&m_lock, true);
            bypass = m_bypass;
        }
        if (m_pDriver != nullptr) {
            if (bypass) {
                ShowText(m_bypassText, L"DEVICE IS IN BYPASS MODE!");
            } else {
                m_bypassText.ShowWindow(SW_HIDE);
            }
        }
        *result = 0;
        return true;
    }
    default:
        return CWizardSubDialog::OnMessage(message, wParam, lParam, result);
    }
    // The text pointer refers to a member that the driver's thread may be writing, so it is read
    // only under the lock and the control gets the copy.
    CString copy;
    {
        CSingleLock lock(&m_lock, true);
        copy = *text;
    }
    if (m_pDriver != nullptr) {
        ShowText(*control, copy);
    }
    *result = 0;
    return true;
}

void CSubZavConnectedDlg::ShowText(CStatic& control, const CString& text)
{
    control.SetWindowText(text.GetString());
    control.ShowWindow(SW_SHOW);
}

void CSubZavConnectedDlg::OnSetActive()
{
    // The driver may be null here. The page then appears with its values hidden, and the timer
    // ticks request nothing.
    m_pDriver = theApp.GetZavDriver();
    if (m_pDriver != nullptr) {
        m_pDriver.load()->m_pUser = this;
    }
    // Hides the values of an earlier visit or another device; each control comes back when its own
    // message arrives.
    for (CStatic* control :
         {&m_productVersion, &m_bootstrapVersion, &m_softwareVersion, &m_bluetoothVersion,
          &m_codingVersion, &m_serialNumber, &m_bypassText}) {
        control->ShowWindow(SW_HIDE);
    }
    {
        CSingleLock lock(&m_lock, true);
        m_bypass = false;
    }
    if (CZavDriver* driver = m_pDriver) {
        // Authentication is requested ahead of the records. The timer later repeats the records
        // only.
        driver->Authenticate();
        RequestRecords(*driver);
    }
    m_bBackEnabled = true;
    SetTimer(kRefreshTimer, kRefreshMs);
    m_pController->UpdateButtons();
}

void CSubZavConnectedDlg::OnKillActive()
{
    KillTimer(kRefreshTimer);
    if (m_pDriver != nullptr) {
        m_pDriver.load()->Unregister();
    }
    m_pDriver = nullptr;
}

void CSubZavConnectedDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}

void CSubZavConnectedDlg::OnUpdate()
{
    m_pController->ShowPageByName("SubZavSelectFileDlg");
}

void CSubZavConnectedDlg::OnConfigure()
{
    m_pController->ShowPageByName("SubZavConfigureDlg");
}

// Besides refreshing the values, the repeated requests reveal a dead link: a software version
// request without an answer ends in OnSoftwareVersionTimeout, which reports the link as lost.
void CSubZavConnectedDlg::OnTimer(UINT_PTR id)
{
    if (CZavDriver* driver = m_pDriver) {
        RequestRecords(*driver);
    }
    CWizardSubDialog::OnTimer(id);
}

void CSubZavConnectedDlg::RequestRecords(CZavDriver& driver)
{
    driver.RequestSoftwareVersion();
    driver.RequestCodingVersion();
    driver.RequestSerialNumber();
    driver.RequestLocalId();
}

void CSubZavConnectedDlg::OnLinkLoss()
{
    // A disconnect and a timeout can both post a loss. The first one handled clears m_pDriver, so
    // the second stops here.
    if (m_pDriver == nullptr) {
        return;
    }
    const char* target = nullptr;
    // The link is reached through the driver, so the target page is chosen before the driver is
    // deleted. Without a link the value is -1, and the page and the driver stay as they are.
    switch (m_pDriver.load()->m_pLink != nullptr ? m_pDriver.load()->m_pLink->IsBluetooth() : -1) {
    case 0:
        target = "SubIpodCableConnectingDlg";
        break;
    case 1:
        target = "SubBluetoothDisconnectedDlg";
        break;
    default:
        return;
    }
    // The destructor stops the worker; its notifications only post, so the wait ends.
    theApp.DeleteZavDriver();
    // Cleared before the page changes, so that OnKillActive does not call Unregister on the
    // deleted driver.
    m_pDriver = nullptr;
    m_pController->ShowPageByName(target);
}

// The text is stored before the message is posted, so the handler finds this text or a newer one.
// If two answers arrive before the first message is handled, both messages show the newer text.
void CSubZavConnectedDlg::Store(CString& field, const CString& text, UINT message)
{
    {
        CSingleLock lock(&m_lock, true);
        field = text;
    }
    PostMessage(message);
}

void CSubZavConnectedDlg::OnAuthenticateTimeout()
{
    // Asks again after each timeout for as long as the page holds the driver.
    if (m_pDriver != nullptr) {
        m_pDriver.load()->Authenticate();
    }
}

void CSubZavConnectedDlg::OnProductType(WORD productType)
{
    CString text;
    text.Format(L"Product:\t%s", GetProductName(productType));
    Store(m_productText, text, WM_SHOW_PRODUCT);
}

void CSubZavConnectedDlg::OnBootstrapVersion(WORD, BYTE major, BYTE minor, BYTE build)
{
    CString text;
    text.Format(L"Bootstrap:\t%d.%d.%d", major, minor, build);
    Store(m_bootstrapText, text, WM_SHOW_BOOTSTRAP);
}

void CSubZavConnectedDlg::OnSoftwareVersion(WORD type, BYTE major, BYTE minor, BYTE build)
{
    CString text;
    // Module firmware reports through the same notification as the application but has its own
    // line. It prints no dot between minor and build: type 4097 with 2, 1, 5 gives "Bluetooth
    // (G2):" and 2.15, where the application line would give 2.1.5. A version of all zeros is
    // shown as starting up.
    if (IsModuleFirmware(type)) {
        const wchar_t* tag = type == 4097 ? L"(G2)" : L"";
        if (major != 0 || minor != 0 || build != 0) {
            text.Format(L"Bluetooth %s:\t%d.%d%d", tag, major, minor, build);
        } else {
            text.Format(L"Bluetooth %s:\t<starting up...>", tag);
        }
        Store(m_bluetoothText, text, WM_SHOW_BLUETOOTH);
        return;
    }
    text.Format(L"Application:\t%d.%d.%d", major, minor, build);
    Store(m_applicationText, text, WM_SHOW_APPLICATION);
}

void CSubZavConnectedDlg::OnCodingVersion(WORD type, WORD system, BYTE a, WORD b)
{
    if (!ShowsCodingVersion(type)) {
        return;
    }
    CString text;
    // The fields are hexadecimal and padded with zeros: system 0x12, a 3 and b 0x4a give
    // 0012.03.004a.
    text.Format(L"System:\t\t%04x.%02x.%04x", system, a, b);
    Store(m_systemText, text, WM_SHOW_SYSTEM);
}

void CSubZavConnectedDlg::OnSerialNumber(const BYTE serial[8])
{
    CString text;
    // Prints the eight bytes in the order received as 16 hex digits; a byte of 0x0a appears as 0a,
    // so the length stays fixed.
    text.Format(L"Serial Number:\t%02x%02x%02x%02x%02x%02x%02x%02x", serial[0], serial[1],
                serial[2], serial[3], serial[4], serial[5], serial[6], serial[7]);
    Store(m_serialText, text, WM_SHOW_SERIAL);
}

void CSubZavConnectedDlg::OnLocalId(DWORD id, DWORD value)
{
    // Answers for other ids are dropped. For this one, any value but 0 means bypass.
    if (id != kBypassId) {
        return;
    }
    {
        CSingleLock lock(&m_lock, true);
        m_bypass = value != 0;
    }
    PostMessage(WM_SHOW_BYPASS);
}

void CSubZavConnectedDlg::OnLinkConnected()
{
    PostMessage(WM_LINK_STATE, 1);
}

void CSubZavConnectedDlg::OnSoftwareVersionTimeout()
{
    // A missing version answer is treated exactly like a disconnect.
    PostMessage(WM_LINK_STATE, 0);
}

void CSubZavConnectedDlg::OnLinkDisconnected()
{
    PostMessage(WM_LINK_STATE, 0);
}
