// CSubZavConfigureDlg: the device's configuration file in the form, there and back by ZMODEM.
#include "Quillon/wizard/pages/zav/SubZavConfigureDlg.h"

#include <windows.h>

#include <cstdio>

#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

// Brings the device's configuration file into a temporary file, loads it into an editable form,
// and on Next saves the form to that same file, sends it back and resets the device. The driver's
// notifications arrive on another thread, so each only posts WM_CONFIG_STATE with a code, and
// OnConfigState does the work on the window's thread. OnSetActive takes the driver and
// OnKillActive lets go of it; a null m_pDriver in between visits makes late messages and timer
// ticks do nothing. The page leaves for SubZavConnectedDlg on Back, or once the reset is answered
// or times out.
constexpr UINT_PTR kKeepAliveTimer = 1;
constexpr UINT kKeepAliveMs = 2000;
constexpr DWORD kPathChars = 512;

const wchar_t kPageText[] = L"<b><font size=\"+4\">Edit Configuration!</font></b><br><br>From "
                            L"here you may change the various internal settings of the Talvenex  "
                            L"device.";
const wchar_t kLoadingText[] = L"Loading Talvenex  configuration...";
const wchar_t kReadFailedText[] = L"Could not read configuration from the Talvenex  device!";
const wchar_t kSavingText[] = L"Saving Talvenex configuration...";
const wchar_t kSavedText[] = L"Configuration Saved! Resetting the Talvenex  device...";
const wchar_t kWriteFailedText[] = L"Could not write configuration to the Talvenex  device!";

enum Code : int
{
    kReceiveStarted = 0,
    kReceived = 1,
    kReceiveFailed = 2,
    kSendStarted = 3,
    kSent = 4,
    kSendFailed = 5,
    kResetAnswered = 6,
    kResetTimedOut = 7,
    kProductTypeKnown = 8,
};

// Returns an empty string on failure. Passing 0 as the unique number makes GetTempFileNameW create
// the file as well as name it, so the name is reserved and the destructor has a file to delete.
CString MakeTempFile()
{
    wchar_t folder[kPathChars];
    const DWORD length = ::GetTempPathW(kPathChars, folder);
    // GetTempPathW gives 0 on failure and the size it needs when the buffer is too small, so a
    // result above 512 means that folder was not filled in.
    if (length == 0 || length > kPathChars) {
        std::printf("GetTempPath failed with error %d.\n", static_cast<int>(::GetLastError()));
        return CString();
    }
    wchar_t path[kPathChars];
    if (::GetTempFileNameW(folder, L"talvenex", 0, path) == 0) {
        std::printf("GetTempFileName failed with error %d.\n", static_cast<int>(::GetLastError()));
        return CString();
    }
    return CString(path);
}

} // namespace

CSubZavConfigureDlg::CSubZavConfigureDlg()
    : CWizardSubDialog(IDD_SUB_ZAV_CONFIGURE, "SubZavConfigureDlg"), m_tempPath(MakeTempFile())
{}

CSubZavConfigureDlg::~CSubZavConfigureDlg()
{
    // The path is empty when MakeTempFile failed, and then there is no file to remove.
    if (!m_tempPath.IsEmpty()) {
        ::DeleteFileW(m_tempPath.GetString());
    }
}

void CSubZavConfigureDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONFIG_FORM, m_form);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_BUSY_ANIMATION, m_animation);
    DDX_Control(dx, IDC_CONFIG_STATUS, m_statusText);
}

BOOL CSubZavConfigureDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitConfigForm(m_form);
    InitPageText(m_pageText, kPageText);
    StartBusyAnimation(m_animation);
    return TRUE;
}

void CSubZavConfigureDlg::OnSetActive()
{
    m_bBackEnabled = true;
    m_bNextEnabled = false;
    CZavDriver* driver = theApp.GetZavDriver();
    m_pDriver = driver;
    driver->m_pUser = this;
    m_form.DisableForm();
    m_fileWaiting = false;
    m_formBuilt = BuildFormForDevice();
    // No tabs of another product meanwhile.
    m_form.ShowWindow(m_formBuilt ? SW_SHOW : SW_HIDE);
    if (!m_formBuilt) {
        // After a reconnect nothing else asks; the answer comes before the file.
        driver->RequestSoftwareVersion();
    }
    ShowStatus(kLoadingText);
    ShowBusy(true);
    driver->ConfigReceiveFile(m_tempPath.GetString());
    SetTimer(kKeepAliveTimer, kKeepAliveMs);
    m_pController->UpdateButtons();
}

bool CSubZavConfigureDlg::BuildFormForDevice()
{
    WORD type = 0;
    CZavDriver* driver = m_pDriver;
    if (driver == nullptr || !driver->GetDeviceInfo()->GetProductType(&type)) {
        return false;
    }
    RebuildConfigForm(m_form, type);
    return true;
}

void CSubZavConfigureDlg::OnKillActive()
{
    // KillTimer does not remove a WM_TIMER that is already queued; the null test in OnTimer covers
    // such a tick.
    KillTimer(kKeepAliveTimer);
    if (CZavDriver* driver = m_pDriver) {
        driver->Unregister();
    }
    m_pDriver = nullptr;
}

void CSubZavConfigureDlg::OnWizardNext()
{
    CZavDriver* driver = m_pDriver;
    if (driver == nullptr) {
        return;
    }
    // A file that could not be written whole would put a truncated or stale configuration on the
    // device: it is not sent, and the form stays enabled for another try.
    if (!m_form.Save(m_tempPath.GetString())) {
        ShowStatus(kWriteFailedText);
        m_statusText.ShowWindow(SW_SHOW);
        m_animation.ShowWindow(SW_HIDE);
        return;
    }
    // The form is not disabled here but when kSendStarted arrives, so a send that is refused
    // before it starts leaves the form open for editing.
    driver->ConfigSendFile(m_tempPath.GetString());
}

void CSubZavConfigureDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubZavConnectedDlg");
}

void CSubZavConfigureDlg::OnTimer(UINT_PTR id)
{
    if (CZavDriver* driver = m_pDriver) {
        // The keep-alive asks for the product type instead while it is still missing.
        if (m_formBuilt) {
            driver->Authenticate();
        } else {
            driver->RequestSoftwareVersion();
        }
    }
    CWizardSubDialog::OnTimer(id);
}

void CSubZavConfigureDlg::OnProductType(WORD)
{
    PostMessage(WM_CONFIG_STATE, kProductTypeKnown);
}

// This and the notifications below run on the driver's thread. PostMessage returns without waiting
// for the window, so the driver is not held up and the controls are touched on their own thread
// only.
void CSubZavConfigureDlg::OnConfigReceiveStarted(const CString&)
{
    PostMessage(WM_CONFIG_STATE, kReceiveStarted);
}

void CSubZavConfigureDlg::OnConfigReceived(const CString&)
{
    PostMessage(WM_CONFIG_STATE, kReceived);
}

void CSubZavConfigureDlg::OnConfigReceiveFailed(const CString&)
{
    PostMessage(WM_CONFIG_STATE, kReceiveFailed);
}

void CSubZavConfigureDlg::OnConfigSendStarted(const CString&)
{
    PostMessage(WM_CONFIG_STATE, kSendStarted);
}

void CSubZavConfigureDlg::OnConfigSent(const CString&)
{
    PostMessage(WM_CONFIG_STATE, kSent);
}

void CSubZavConfigureDlg::OnConfigSendFailed(const CString&)
{
    PostMessage(WM_CONFIG_STATE, kSendFailed);
}

// The result is ignored: a refused reset leads back to the connected page just as an accepted one
// does.
void CSubZavConfigureDlg::OnReset(bool)
{
    PostMessage(WM_CONFIG_STATE, kResetAnswered);
}

void CSubZavConfigureDlg::OnResetTimeout()
{
    PostMessage(WM_CONFIG_STATE, kResetTimedOut);
}

bool CSubZavConfigureDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_CONFIG_STATE) {
        return CWizardSubDialog::OnMessage(message, wParam, lParam, result);
    }
    *result = 0;
    // A message posted before the page was left changes nothing.
    if (m_pDriver.load() != nullptr) {
        OnConfigState(static_cast<int>(wParam));
    }
    return true;
}

void CSubZavConfigureDlg::OnConfigState(int code)
{
    switch (code) {
    case kProductTypeKnown:
        // A form built for type 0 would drop the device's other keys from the file sent back.
        if (!m_formBuilt && BuildFormForDevice()) {
            m_formBuilt = true;
            m_form.ShowWindow(SW_SHOW);
            if (m_fileWaiting) {
                m_fileWaiting = false;
                LoadReceivedFile();
            }
        }
        break;
    case kReceived:
        if (!m_formBuilt) {
            m_fileWaiting = true; // the loading text stays until the product type comes
            break;
        }
        LoadReceivedFile();
        break;
    case kReceiveFailed:
        ShowStatus(kReadFailedText);
        m_animation.ShowWindow(SW_HIDE);
        break;
    case kSendStarted:
        m_form.DisableForm();
        ShowStatus(kSavingText);
        ShowBusy(true);
        break;
    case kSent:
        ShowStatus(kSavedText);
        if (CZavDriver* driver = m_pDriver) {
            driver->Reset();
        }
        break;
    case kSendFailed:
        // A refusal comes without a send start, while the status text is still hidden.
        ShowStatus(kWriteFailedText);
        m_statusText.ShowWindow(SW_SHOW);
        m_animation.ShowWindow(SW_HIDE);
        break;
    case kResetAnswered:
    case kResetTimedOut:
        m_pController->ShowPageByName("SubZavConnectedDlg");
        break;
    default:
        break;
    }
}

void CSubZavConfigureDlg::LoadReceivedFile()
{
    ShowBusy(false);
    m_form.EnableForm();
    if (!m_form.Load(m_tempPath)) {
        // A file the form cannot read is not offered for editing and sending back.
        m_form.DisableForm();
        ShowStatus(kReadFailedText);
        m_statusText.ShowWindow(SW_SHOW);
        return;
    }
    m_bNextEnabled = true;
    m_pController->UpdateButtons();
}

void CSubZavConfigureDlg::ShowStatus(const wchar_t* text)
{
    SetPageText(m_statusText, text);
}

void CSubZavConfigureDlg::ShowBusy(bool shown)
{
    m_statusText.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    m_animation.ShowWindow(shown ? SW_SHOW : SW_HIDE);
}
