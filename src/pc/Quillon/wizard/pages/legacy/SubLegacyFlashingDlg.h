// CSubLegacyFlashingDlg: runs the bootloader console flasher on the current link and shows its
// stages, the upload and the device's programming, to success or the failure page.
#pragma once

#include "Quillon/protocols/BootstrapFlash.h"
#include "Quillon/protocols/BootstrapFlashUser.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/core/Sync.h"
#include "framework/ui/ProgressCtrl.h"
#include "framework/ui/Static.h"

#include <cstdint>

class CSubLegacyFlashingDlg : public CWizardSubDialog, public IBootstrapFlashUser
{
public:
    // Posted by every notification: the record changed.
    static constexpr UINT WM_FLASH_UPDATE = WM_APP + 1;

    // The flasher's last reports, all 0 when the page is activated.
    struct Progress
    {
        int32_t stage = 0;
        int32_t totalBytes = 0;
        int32_t sentBytes = 0;
        int32_t percent = 0;
        int32_t failure = 0;
    };

    CSubLegacyFlashingDlg();
    ~CSubLegacyFlashingDlg() override;

    // Next off, the record cleared and shown, then a new run of the flasher.
    void OnSetActive() override;
    // Stops the flasher: waits until its thread has ended.
    void OnKillActive() override;
    void OnWizardNext() override;

    // On the flasher's thread: one value of the record under the page lock, then WM_FLASH_UPDATE.
    void OnStage(int stage) override;
    void OnUploadProgress(int totalBytes, int sentBytes) override;
    void OnProgrammingProgress(int percent) override;
    void OnFailed(FlashFailure code) override;

    // The upload bar's position for `sent` of `total` bytes, without overflow for any sizes.
    static int UploadPercent(int32_t total, int32_t sent);

    CBootstrapFlash m_flash;
    CCriticalSection m_lock;
    Progress m_progress; // under m_lock

    CStatic m_uploadStatus;
    CStatic m_programmingStatus;
    CStatic m_uploadAmount;
    CProgressCtrl m_uploadBar;
    CProgressCtrl m_programmingBar;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    LRESULT OnFlashUpdate(WPARAM wParam, LPARAM lParam);
    // The texts, bars and effects of the record.
    void ShowProgress(const Progress& progress);
    void UpdateFlashStage(int32_t stage);
    void UpdateFlashProgress(const Progress& progress);
    void Post();

    // From activation until the page is left: a message posted by a run that ended with an
    // earlier visit changes nothing.
    bool m_active = false;
};
