// CSubZavFlashingDlg: the image's transfer and the device's programming, on two bars.
#include "Quillon/wizard/pages/zav/SubZavFlashingDlg.h"

#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/ui/Prompt.h"

namespace {

// OnSetActive starts this timer and OnKillActive stops it. It ticks for as long as the page is
// active, but a tick moves the bar only while m_creeping is set.
constexpr UINT_PTR kCreepTimer = 1;
constexpr UINT kCreepMs = 1000;

const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Updating Software!</font></b><br><br>The new software is now being "
    L"copied to the Talvenex  device.<br><br>Do not disconnect from power until the operation "
    L"completes.";
// Shown when the transfer of a module image over a Bluetooth link has finished; ShowSendState then
// ends the update without waiting for a programming stage.
const wchar_t kBluetoothNotice[] =
    L"Bluetooth will now disconnect for the update to proceed.  Please leave the Talvenex device "
    L"powered on, and connect again in several minutes time to check that the software has been "
    L"updated.";

// Both bars keep their total as the top of their range, so no separate size field is needed for
// the kB texts or for filling a bar.
int UpperBound(const CProgressCtrl& bar)
{
    int lower = 0;
    int upper = 0;
    bar.GetRange(lower, upper);
    return upper;
}

// Whole kilobytes, rounded down: 5000 of 20480 bytes gives "4kB/20kB".
CString KbText(int value, int upper)
{
    CString text;
    text.Format(L"%dkB/%dkB", value / 1024, upper / 1024);
    return text;
}

} // namespace

CSubZavFlashingDlg::CSubZavFlashingDlg()
    : CWizardSubDialog(IDD_SUB_ZAV_FLASHING, "SubZavFlashingDlg")
{}

BOOL CSubZavFlashingDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    return TRUE;
}

void CSubZavFlashingDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_UPLOAD_BAR, m_uploadBar);
    DDX_Control(dx, IDC_PROGRAMMING_BAR, m_programmingBar);
    DDX_Control(dx, IDC_TRANSFER_STATE, m_transferState);
    DDX_Control(dx, IDC_PROGRAMMING_STAGE, m_programmingStage);
    DDX_Control(dx, IDC_TRANSFERRED_KB, m_transferredKb);
    DDX_Control(dx, IDC_PROGRAMMED_KB, m_programmedKb);
}

// Results are cleared after the send has started. This works because notifications arrive as
// posted messages, which are handled only after this method has returned to the message loop.
void CSubZavFlashingDlg::OnSetActive()
{
    CZavDriver* driver = theApp.GetZavDriver();
    m_pDriver = driver;
    // Registered before FlashSendFile, so that the replies to this send reach this page.
    driver->m_pUser = this;
    m_transferState.SetWindowText(L"");
    m_programmingStage.SetWindowText(L"");
    m_transferredKb.SetWindowText(L"");
    m_programmedKb.SetWindowText(L"");
    driver->FlashSendFile(theApp.m_imagePath.GetString());
    m_uploadBar.SetPos(0);
    m_programmingBar.SetPos(0);
    // A provisional range until WM_FLASH_SIZE brings the real one; the creep needs a range to work
    // in even if no size is reported.
    m_programmingBar.SetRange32(0, 100);
    // Back and Next stay off while the update runs. EndState turns Next on again; Back stays off.
    m_bBackEnabled = false;
    m_bNextEnabled = false;
    m_success = false;
    m_moduleUpdate = false;
    m_creeping = false;
    SetTimer(kCreepTimer, kCreepMs);
    m_pController->UpdateButtons();
}

// After this, m_pDriver is null, and OnMessage uses that to drop notifications still waiting in
// the queue.
void CSubZavFlashingDlg::OnKillActive()
{
    KillTimer(kCreepTimer);
    if (CZavDriver* driver = m_pDriver) {
        driver->Unregister();
    }
    m_pDriver = nullptr;
}

// The module case is tested first because it is also a success: it has its own result page and the
// device is not reset. A failure, whatever its cause, leads to the failed page.
void CSubZavFlashingDlg::OnWizardNext()
{
    if (m_success && m_moduleUpdate) {
        m_pController->ShowPageByName("SubZavFlashParrotSuccessDlg");
    } else if (m_success) {
        if (CZavDriver* driver = m_pDriver) {
            driver->Reset();
        }
        m_pController->ShowPageByName("SubZavFlashSuccessDlg");
    } else {
        m_pController->ShowPageByName("SubZavFlashFailedDlg");
    }
}

// Only the answer is passed on. The two strings are references from the driver's call and are not
// carried into the message, which is handled later.
void CSubZavFlashingDlg::OnFlashSendFileReply(bool accepted, const CString&, const CString&)
{
    PostMessage(WM_SEND_FILE_REPLY, accepted ? 1 : 0);
}

void CSubZavFlashingDlg::OnFlashSendFileTimeout(const CString&, const CString&)
{
    PostMessage(WM_SEND_FILE_TIMEOUT);
}

void CSubZavFlashingDlg::OnSendSize(int bytes)
{
    PostMessage(WM_SEND_SIZE, static_cast<WPARAM>(bytes));
}

void CSubZavFlashingDlg::OnSendPosition(int bytes)
{
    PostMessage(WM_SEND_POSITION, static_cast<WPARAM>(bytes));
}

void CSubZavFlashingDlg::OnSendState(int state)
{
    PostMessage(WM_SEND_STATE, static_cast<WPARAM>(state));
}

void CSubZavFlashingDlg::OnFlashSize(int value)
{
    PostMessage(WM_FLASH_SIZE, static_cast<WPARAM>(value));
}

void CSubZavFlashingDlg::OnFlashPosition(int value)
{
    PostMessage(WM_FLASH_POSITION, static_cast<WPARAM>(value));
}

void CSubZavFlashingDlg::OnFlashStage(int stage)
{
    PostMessage(WM_FLASH_STAGE, static_cast<WPARAM>(stage));
}

bool CSubZavFlashingDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The test relies on the eight message numbers being consecutive, from WM_APP + 1 to WM_APP +
    // 8. A new message must lie inside these bounds or move them, or it goes to the base class.
    if (message < WM_SEND_FILE_REPLY || message > WM_FLASH_STAGE) {
        return CWizardSubDialog::OnMessage(message, wParam, lParam, result);
    }
    *result = 0;
    // A message posted before the page was left changes nothing.
    if (m_pDriver.load() == nullptr) {
        return true;
    }
    // Undoes the cast made when posting. A negative int is widened to WPARAM and cut back here to
    // the same value, so -1 arrives as -1.
    const int value = static_cast<int>(wParam);
    switch (message) {
    case WM_SEND_FILE_REPLY:
        // An accepted file needs no action here, since progress follows in the size, position and
        // state messages. A refusal ends the update.
        if (value == 0) {
            m_transferredKb.SetWindowText(L"Talvenex device rejected the update.");
            EndState(false);
        }
        break;
    case WM_SEND_FILE_TIMEOUT:
        m_transferState.SetWindowText(L"Could not communicate with the Talvenex  device.");
        EndState(false);
        break;
    case WM_SEND_SIZE:
        // The range must be set before positions arrive, because the text for WM_SEND_POSITION
        // takes its total from the bar.
        m_uploadBar.SetRange32(0, value);
        m_uploadBar.SetPos(0);
        break;
    case WM_SEND_POSITION:
        m_uploadBar.SetPos(value);
        m_transferredKb.SetWindowText(KbText(value, UpperBound(m_uploadBar)).GetString());
        break;
    case WM_SEND_STATE:
        ShowSendState(value);
        break;
    case WM_FLASH_SIZE:
        m_programmingBar.SetRange32(0, value);
        m_programmingBar.SetPos(0);
        break;
    case WM_FLASH_POSITION:
        ShowFlashPosition(value);
        break;
    case WM_FLASH_STAGE:
        ShowFlashStage(value);
        break;
    default:
        break;
    }
    return true;
}

// Moves the bar and its text together. The creep bypasses this method, so its made-up positions
// never appear as kilobytes.
void CSubZavFlashingDlg::ShowFlashPosition(int value)
{
    m_programmingBar.SetPos(value);
    m_programmedKb.SetWindowText(KbText(value, UpperBound(m_programmingBar)).GetString());
}

void CSubZavFlashingDlg::ShowSendState(int state)
{
    const wchar_t* text = L"";
    switch (state) {
    case kZmodemSendStarted:
        text = L"Started";
        break;
    case kZmodemSendFinished: {
        CZavDriver* driver = m_pDriver;
        if (driver->m_pLink != nullptr && driver->m_pLink->IsBluetooth() == 1 &&
            theApp.m_isModuleImage) {
            theApp.PlayWaveResource(IDR_WAVE_BLUETOOTH_DROP);
            AfxMessageBox(kBluetoothNotice, MB_OK);
            m_transferState.SetWindowText(L"Finished");
            EndState(true);
            return;
        }
        text = L"Finished";
        break;
    }
    case kZmodemSendAborted:
        m_transferState.SetWindowText(L"Aborted");
        EndState(false);
        return;
    case kZmodemSendCancelled:
        m_transferState.SetWindowText(L"Cancelled");
        EndState(false);
        return;
    case kZmodemSendStopped:
        text = L"Stopped";
        break;
    case kZmodemSendTimeout:
        m_transferState.SetWindowText(L"Timeout");
        EndState(false);
        return;
    default:
        break;
    }
    m_transferState.SetWindowText(text);
}

// Stages 6, 7 and 10 end the update. Stages 8 and 9 start the creep, and stages 0 to 5 return the
// bar to reported positions.
void CSubZavFlashingDlg::ShowFlashStage(int stage)
{
    switch (stage) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        // Indexed by the stage itself, so the table needs one entry for each case label above;
        // stages 4 and 5 share a text.
        static const wchar_t* const kTexts[] = {L"Starting",      L"Copying File", L"Checking File",
                                                L"Deleting File", L"Programming",  L"Programming"};
        m_programmingStage.SetWindowText(kTexts[stage]);
        m_creeping = false;
        break;
    }
    case 6:
        m_programmingStage.SetWindowText(L"Complete");
        // While creeping, the bar is filled without touching the kB text. Otherwise the text is
        // brought to the total as well, such as "200kB/200kB".
        if (m_creeping) {
            StopCreepAndFill();
        } else {
            ShowFlashPosition(UpperBound(m_programmingBar));
        }
        theApp.PlayWaveResource(IDR_WAVE_UPDATE_DONE);
        EndState(true);
        break;
    case 7:
        m_programmingStage.SetWindowText(L"Error!");
        theApp.PlayWaveResource(IDR_WAVE_UPDATE_FAILED);
        // A creeping bar is filled even on an error. A bar driven by reported positions stays
        // where the programming stopped.
        if (m_creeping) {
            StopCreepAndFill();
        }
        EndState(false);
        break;
    case 8:
        m_programmingStage.SetWindowText(L"Uploading Bluetooth update");
        // Stays set until the page is activated again, so a later success leads OnWizardNext to
        // the module's result page.
        m_moduleUpdate = true;
        m_creeping = true;
        break;
    case 9:
        m_programmingStage.SetWindowText(L"Programming Bluetooth update");
        m_moduleUpdate = true;
        m_creeping = true;
        break;
    case 10:
        m_programmingStage.SetWindowText(L"Finishing Bluetooth update");
        m_moduleUpdate = true;
        if (m_creeping) {
            StopCreepAndFill();
        }
        EndState(true);
        break;
    default:
        m_programmingStage.SetWindowText(L"");
        break;
    }
}

void CSubZavFlashingDlg::StopCreepAndFill()
{
    m_creeping = false;
    FillProgrammingBar();
}

void CSubZavFlashingDlg::FillProgrammingBar()
{
    m_programmingBar.SetPos(UpperBound(m_programmingBar));
}

// May run more than once for an update; the last call decides which page Next opens.
void CSubZavFlashingDlg::EndState(bool success)
{
    m_success = success;
    m_bNextEnabled = true;
    m_pController->UpdateButtons();
}

// Advances one hundredth of the range per second and stops short of the top, so a full bar still
// means the end. With a top of 100 the step is 1 and the bar rests at 99; with 250 the step is 2
// and 247 moves to 249, where it stays.
void CSubZavFlashingDlg::OnTimer(UINT_PTR id)
{
    if (m_creeping) {
        const int position = m_programmingBar.GetPos();
        const int upper = UpperBound(m_programmingBar);
        if (position < upper - upper / 100) {
            m_programmingBar.SetPos(position + upper / 100);
        }
    }
    CWizardSubDialog::OnTimer(id);
}
