// CSubZavSelectFileDlg: the update image's header against the device's product and versions.
#include "Quillon/wizard/pages/zav/SubZavSelectFileDlg.h"

#include "Quillon/protocols/ProductTypes.h"
#include "Quillon/protocols/UpdateImage.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "framework/core/Thread.h"
#include "framework/ui/WinApp.h"

namespace {

// While the page is active, OnTimer calls Authenticate at this interval, every two seconds.
constexpr UINT_PTR kKeepAliveTimer = 1;
constexpr UINT kKeepAliveMs = 2000;
// An application of this software type is updated through its bootloader console.
constexpr WORD kBootloaderConsoleType = 62;

const wchar_t kNewerWarning[] = L"Current version of software is newer than the one selected";
// OnOpenFile compares the shown text with this constant to recognise the case, so CheckUpdateFile
// must show exactly this string.
const wchar_t kModuleMismatch[] = L"Selected Bluetooth Software not compatible with device!";

} // namespace

CSubZavSelectFileDlg::CSubZavSelectFileDlg()
    : CSelectFilePage(IDD_SUB_ZAV_SELECT_FILE, "SubZavSelectFileDlg")
{}

void CSubZavSelectFileDlg::DoDataExchange(CDataExchange* dx)
{
    CSelectFilePage::DoDataExchange(dx);
    DDX_Control(dx, IDC_FILE_WARNING_TEXT, m_warningText);
    DDX_Control(dx, IDC_FILE_WARNING_ICON, m_warningIcon);
}

void CSubZavSelectFileDlg::OnSetActive()
{
    ClearFileChoice();
    m_bBackEnabled = true;
    // An image checked on an earlier visit may have been checked against another device.
    m_bNextEnabled = false;
    {
        CSingleLock lock(&m_lock, true);
        m_bootstrapVersion.known = false;
        m_softwareVersion.known = false;
        m_moduleVersion.known = false;
    }
    CZavDriver* driver = theApp.GetZavDriver();
    m_pDriver = driver;
    driver->m_pUser = this;
    driver->RequestSoftwareVersion();
    driver->RequestCodingVersion();
    m_warningText.ShowWindow(SW_HIDE);
    m_warningIcon.ShowWindow(SW_HIDE);
    SetTimer(kKeepAliveTimer, kKeepAliveMs);
    m_pController->UpdateButtons();
}

// The application's own pointer is tested, so nothing is unregistered when there is no driver.
// m_pDriver is cleared before the timer is stopped, and a tick that still comes finds null and
// sends nothing.
void CSubZavSelectFileDlg::OnKillActive()
{
    if (theApp.m_pZavDriver != nullptr) {
        theApp.m_pZavDriver->Unregister();
    }
    m_pDriver = nullptr;
    KillTimer(kKeepAliveTimer);
}

void CSubZavSelectFileDlg::OnTimer(UINT_PTR id)
{
    if (CZavDriver* driver = m_pDriver) {
        driver->Authenticate();
    }
    CWizardSubDialog::OnTimer(id);
}

void CSubZavSelectFileDlg::OnBootstrapVersion(WORD type, BYTE major, BYTE minor, BYTE build)
{
    CSingleLock lock(&m_lock, true);
    m_bootstrapVersion = {true, {type, 0, major, minor, build}};
    PostRecordsChanged();
}

void CSubZavSelectFileDlg::OnSoftwareVersion(WORD type, BYTE major, BYTE minor, BYTE build)
{
    CSingleLock lock(&m_lock, true);
    KnownVersion& record = IsModuleFirmware(type) ? m_moduleVersion : m_softwareVersion;
    record = {true, {type, 0, major, minor, build}};
    PostRecordsChanged();
}

void CSubZavSelectFileDlg::PostRecordsChanged()
{
    // One message for the records of one reply.
    if (!m_recheckQueued.exchange(true)) {
        PostMessage(WM_RECORDS_CHANGED);
    }
}

bool CSubZavSelectFileDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_RECORDS_CHANGED) {
        return CSelectFilePage::OnMessage(message, wParam, lParam, result);
    }
    *result = 0;
    m_recheckQueued = false;
    // An image taken before these records came skipped the checks they allow. Records that
    // arrive after the page was left find no image of this visit.
    if (m_pDriver.load() != nullptr && m_bNextEnabled) {
        CheckAndShow(theApp.m_imagePath, false);
    }
    return true;
}

void CSubZavSelectFileDlg::OnOpenFile()
{
    CString path;
    if (!AskForImageFile(this, &path)) {
        return;
    }
    CheckAndShow(path, true);
}

void CSubZavSelectFileDlg::CheckAndShow(const CString& path, bool take)
{
    m_warningText.ShowWindow(SW_HIDE);
    m_warningIcon.ShowWindow(SW_HIDE);
    bool isModule = false;
    if (CheckUpdateFile(path, &isModule)) {
        if (take) {
            TakeImageFile(path);
        }
        theApp.m_isModuleImage = isModule;
        m_bNextEnabled = true;
    } else {
        // A module image for another module keeps its own, more telling warning.
        if (!m_warningText.IsWindowVisible() || m_warningText.GetWindowText() != kModuleMismatch) {
            ShowInvalidFile();
        } else {
            SetWarningIcon(IDI_INVALID_FILE);
        }
        m_bNextEnabled = false;
    }
    m_pController->UpdateButtons();
}

// Runs on the page's thread while the driver's thread may be storing records, so it works on
// copies. An older version is still accepted with a warning, whereas a product that does not match
// the device is refused.
bool CSubZavSelectFileDlg::CheckUpdateFile(const CString& path, bool* isModule)
{
    *isModule = false;
    UpdateImage image;
    if (UpdateImageOpen(&image, path.GetString()) < 0) {
        // Closed on this path too, so each open is paired with a close. The product and version
        // texts are left as they were.
        UpdateImageClose(&image);
        return false;
    }
    const WORD product = image.productType;
    const VersionRecord offered{product, 0, image.versionMajor, image.versionMinor,
                                image.versionBuild};
    KnownVersion bootstrap;
    KnownVersion software;
    KnownVersion module;
    {
        // The lock covers just the three copies and is not held during the window calls that
        // follow.
        CSingleLock lock(&m_lock, true);
        bootstrap = m_bootstrapVersion;
        software = m_softwareVersion;
        module = m_moduleVersion;
    }
    bool valid = true;
    CString version;
    if (IsKnownProductType(product)) {
        // The product can be compared only once the bootstrap record has come in. The software
        // version is compared only when this test has found no mismatch.
        if (bootstrap.known && bootstrap.version.productType != product) {
            valid = false;
        } else if (software.known && IsOlderVersion(offered, software.version)) {
            ShowFileWarning(kNewerWarning);
        }
        CString productText;
        productText.Format(L"%s Update", GetProductName(product));
        m_productText.SetWindowText(productText.GetString());
        // Two digits for each part: 2, 1, 7 is shown as "02.01.07".
        version.Format(L"%02d.%02d.%02d", offered.major, offered.minor, offered.build);
    } else if (IsModuleFirmware(product)) {
        // Refused until proven fit: the device must be of a product with a Bluetooth module, its
        // module must have reported its version, and the types must be equal.
        valid = false;
        if (bootstrap.known && HasBluetoothModule(bootstrap.version.productType) && module.known) {
            if (module.version.productType == product) {
                if (IsOlderVersion(offered, module.version)) {
                    ShowFileWarning(kNewerWarning);
                }
                m_productText.SetWindowText(L"Parrot Bluetooth Update");
                // Minor and build are joined without a dot: 2, 1, 7 is shown as "2.17".
                version.Format(L"%d.%d%d", offered.major, offered.minor, offered.build);
                *isModule = true;
                valid = true;
            } else {
                ShowFileWarning(kModuleMismatch);
            }
        }
    }
    // A refused module image leaves the version empty, which removes the version of an earlier
    // file from the page.
    m_versionText.SetWindowText(version.GetString());
    UpdateImageClose(&image);
    return valid;
}

// LoadIconW returns a shared icon, so neither the new icon nor the one it replaces is destroyed
// here.
void CSubZavSelectFileDlg::SetWarningIcon(int iconId)
{
    HICON icon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(iconId));
    m_warningIcon.SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    m_warningIcon.ShowWindow(SW_SHOW);
}

void CSubZavSelectFileDlg::ShowFileWarning(const wchar_t* text)
{
    m_warningText.SetWindowText(text);
    m_warningText.ShowWindow(SW_SHOW);
    SetWarningIcon(IDI_FILE_WARNING);
}

void CSubZavSelectFileDlg::ShowInvalidFile()
{
    m_warningText.SetWindowText(L"Invalid Update File");
    m_warningText.ShowWindow(SW_SHOW);
    SetWarningIcon(IDI_INVALID_FILE);
}

void CSubZavSelectFileDlg::OnWizardNext()
{
    bool console = false;
    {
        // Held for the test alone. Kept through the pauses below, it would block the driver's
        // thread in OnSoftwareVersion.
        CSingleLock lock(&m_lock, true);
        console = m_softwareVersion.known &&
                  m_softwareVersion.version.productType == kBootloaderConsoleType;
    }
    if (!console) {
        m_pController->ShowPageByName("SubZavFlashingDlg");
        return;
    }
    // The worker sends the queued reset during the first pause.
    if (CZavDriver* driver = m_pDriver) {
        driver->Reset();
    }
    ::Sleep(5000);
    // Unregistered before the driver is deleted, so that it has let go of this page by then.
    if (theApp.m_pZavDriver != nullptr) {
        theApp.m_pZavDriver->Unregister();
    }
    theApp.DeleteZavDriver();
    // The driver behind this pointer is gone, and OnTimer would call it if the pointer were not
    // cleared.
    m_pDriver = nullptr;
    ::Sleep(1000);
    m_pController->ShowPageByName("SubLegacyFlashingDlg");
}

void CSubZavSelectFileDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubZavConnectedDlg");
}
