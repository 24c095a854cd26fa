// CSubLegacyFlashingDlg: the flasher's reports, carried to the user-interface thread through the
// page's record, as stage texts, two bars, the busy state and the way on.
#include "Quillon/wizard/pages/legacy/SubLegacyFlashingDlg.h"

#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"

// Runs the flasher and turns its reports into texts, bars and button states. The flasher gets this
// object as its listener and calls it on its own thread; each callback changes part of m_progress
// under m_lock and posts WM_FLASH_UPDATE. The window's thread then copies the whole record and
// shows it, so messages say only that something changed, not what. Success enables Next, while a
// failure code opens the failure page. Activation resets the record before starting a run, and
// leaving the page stops the run.
CSubLegacyFlashingDlg::CSubLegacyFlashingDlg()
    : CWizardSubDialog(IDD_SUB_LEGACY_FLASHING, "SubLegacyFlashingDlg"), m_flash(this)
{}

// The flasher is a member: stop it before the page's window and record go.
CSubLegacyFlashingDlg::~CSubLegacyFlashingDlg()
{
    m_flash.Stop();
}

BOOL CSubLegacyFlashingDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    // Both bars count in percent, matching UploadPercent and the value OnProgrammingProgress
    // stores.
    m_uploadBar.SetRange(0, 100);
    m_programmingBar.SetRange(0, 100);
    return TRUE;
}

void CSubLegacyFlashingDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_UPLOAD_STATUS, m_uploadStatus);
    DDX_Control(dx, IDC_PROGRAMMING_STATUS, m_programmingStatus);
    DDX_Control(dx, IDC_UPLOAD_AMOUNT, m_uploadAmount);
    DDX_Control(dx, IDC_UPLOAD_PROGRESS, m_uploadBar);
    DDX_Control(dx, IDC_PROGRAMMING_BAR, m_programmingBar);
}

bool CSubLegacyFlashingDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_FLASH_UPDATE) {
        *result = OnFlashUpdate(wParam, lParam);
        return true;
    }
    return CWizardSubDialog::OnMessage(message, wParam, lParam, result);
}

void CSubLegacyFlashingDlg::OnSetActive()
{
    m_bNextEnabled = false;
    m_bBackEnabled = false;
    m_bCancelEnabled = false;
    m_bFinishEnabled = false;
    // Set before the flasher starts, since OnFlashUpdate ignores messages while this is false.
    m_active = true;
    {
        // The old record has to go before the new run begins. A failure code left from an earlier
        // visit would otherwise send the page straight to the failure page at the first update.
        CSingleLock lock(&m_lock, true);
        m_progress = Progress();
    }
    ShowProgress(Progress()); // no failure: the page stays
    m_pController->UpdateButtons();
    // Started last, so that no report from the new run can be wiped by the reset above.
    m_flash.Start(theApp.m_pLink, theApp.m_imagePath);
}

void CSubLegacyFlashingDlg::OnKillActive()
{
    // Stop ends the thread but does not remove messages already posted. With the flag cleared,
    // OnFlashUpdate drops those that are handled before the next activation.
    m_active = false;
    m_flash.Stop();
}

void CSubLegacyFlashingDlg::OnWizardNext()
{
    m_pController->ShowPageByName("SubLegacyWaitRebootDlg");
}

void CSubLegacyFlashingDlg::Post()
{
    PostMessage(WM_FLASH_UPDATE, 0, 0);
}

// Only the latest stage is kept. If two stages are reported before the window handles a message,
// both messages show the second one.
void CSubLegacyFlashingDlg::OnStage(int stage)
{
    {
        CSingleLock lock(&m_lock, true);
        m_progress.stage = stage;
    }
    Post();
}

void CSubLegacyFlashingDlg::OnUploadProgress(int totalBytes, int sentBytes)
{
    {
        CSingleLock lock(&m_lock, true);
        m_progress.totalBytes = totalBytes;
        m_progress.sentBytes = sentBytes;
    }
    Post();
}

void CSubLegacyFlashingDlg::OnProgrammingProgress(int percent)
{
    {
        CSingleLock lock(&m_lock, true);
        m_progress.percent = percent;
    }
    Post();
}

void CSubLegacyFlashingDlg::OnFailed(FlashFailure code)
{
    {
        CSingleLock lock(&m_lock, true);
        m_progress.failure = code;
    }
    Post();
}

LRESULT CSubLegacyFlashingDlg::OnFlashUpdate(WPARAM, LPARAM)
{
    if (!m_active) {
        return 0;
    }
    Progress progress;
    {
        // The copy lets the lock go before anything is shown. ShowProgress can change the page,
        // and leaving this one waits for the flasher's thread; if that thread were itself waiting
        // for m_lock in a callback, neither could go on.
        CSingleLock lock(&m_lock, true);
        progress = m_progress;
    }
    ShowProgress(progress);
    return 0;
}

void CSubLegacyFlashingDlg::ShowProgress(const Progress& progress)
{
    UpdateFlashStage(progress.stage);
    UpdateFlashProgress(progress);
    m_programmingBar.SetPos(progress.percent);
    // Comes after the stage update on purpose. The record still holds the last stage, so a failure
    // during programming first sets busy again in UpdateFlashStage, and this block then clears it.
    if (progress.failure != 0) {
        m_pController->SetBusy(false);
        m_pController->ShowPageByName("SubLegacyFlashFailedDlg");
        m_pController->UpdateButtons();
    }
}

// Runs for every update, including those that only move a bar, so each case must bear being
// repeated with the same stage. Most cases set one of the two texts and leave the other as it was.
void CSubLegacyFlashingDlg::UpdateFlashStage(int32_t stage)
{
    switch (stage) {
    case 0:
        m_uploadStatus.SetWindowText(L"Initializing");
        m_programmingStatus.SetWindowText(L"");
        break;
    case kFlashStageBegun:
        m_uploadStatus.SetWindowText(L"Beginning File Upload");
        break;
    case kFlashStageFlashMode:
    case kFlashStageUpload:
        m_uploadStatus.SetWindowText(L"Sending File Data");
        break;
    case kFlashStageAwaiting:
        m_uploadStatus.SetWindowText(L"Complete");
        break;
    case kFlashStageOpening:
        m_programmingStatus.SetWindowText(L"Opening File");
        break;
    case kFlashStageMd5Check:
        m_programmingStatus.SetWindowText(L"Checking File");
        break;
    case kFlashStageProgramming:
        m_programmingStatus.SetWindowText(L"Programming");
        // The device programs itself now: the wizard must not be closed.
        m_pController->SetBusy(true);
        break;
    case kFlashStageSucceeded:
        m_programmingStatus.SetWindowText(L"Complete");
        m_pController->SetBusy(false);
        m_bNextEnabled = true;
        m_pController->UpdateButtons();
        break;
    default:
        break; // the console steps (3 and 4) among them
    }
}

// The result is rounded down: 1000 of 3000 bytes gives 100000 / 3000 = 33. The test for a zero
// total also prevents a division by zero before the first size is reported.
int CSubLegacyFlashingDlg::UploadPercent(int32_t total, int32_t sent)
{
    if (total == 0 || sent == 0) {
        return 0;
    }
    // sent × 100 leaves 32 bits above about 21 MB.
    return static_cast<int>(static_cast<int64_t>(sent) * 100 / total);
}

// Both amounts are in units of 1024 bytes, rounded down. With 1535 of 10240 bytes sent, the text
// is "1kB / 10kB" and the bar stands at 14.
void CSubLegacyFlashingDlg::UpdateFlashProgress(const Progress& progress)
{
    m_uploadBar.SetPos(UploadPercent(progress.totalBytes, progress.sentBytes));
    CString amount;
    amount.Format(L"%dkB / %dkB", static_cast<int>(static_cast<int64_t>(progress.sentBytes) / 1024),
                  static_cast<int>(static_cast<int64_t>(progress.totalBytes) / 1024));
    m_uploadAmount.SetWindowText(amount.GetString());
}
