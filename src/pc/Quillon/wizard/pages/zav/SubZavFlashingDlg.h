// CSubZavFlashingDlg: has the driver send the chosen image and follows the transfer and the
// device's programming to success or failure.
#pragma once

#include "Quillon/protocols/ZavDriverUser.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/ui/ProgressCtrl.h"
#include "framework/ui/Static.h"
#include "kits/XHTMLStatic.h"

#include <atomic>

class CZavDriver;

class CSubZavFlashingDlg : public CWizardSubDialog, public IZavDriverUser
{
public:
    // One page message per notification, carrying its value in wParam, so that the handlers run
    // on the user-interface thread in the order the notifications came.
    static constexpr UINT WM_SEND_FILE_REPLY = WM_APP + 1; // wParam: accepted
    static constexpr UINT WM_SEND_FILE_TIMEOUT = WM_APP + 2;
    static constexpr UINT WM_SEND_SIZE = WM_APP + 3;
    static constexpr UINT WM_SEND_POSITION = WM_APP + 4;
    static constexpr UINT WM_SEND_STATE = WM_APP + 5;
    static constexpr UINT WM_FLASH_SIZE = WM_APP + 6;
    static constexpr UINT WM_FLASH_POSITION = WM_APP + 7;
    static constexpr UINT WM_FLASH_STAGE = WM_APP + 8;

    CSubZavFlashingDlg();

    // Takes the driver, empties the texts and bars and starts the send of the chosen image.
    void OnSetActive() override;
    // Stops the creep, unregisters and lets go of the driver.
    void OnKillActive() override;
    // The result page the update ended on; a device updated well is reset first.
    void OnWizardNext() override;

    // On the driver's thread: each posts its page message.
    void OnFlashSendFileReply(bool accepted, const CString& localPath,
                              const CString& remoteName) override;
    void OnFlashSendFileTimeout(const CString& localPath, const CString& remoteName) override;
    void OnSendSize(int bytes) override;
    void OnSendPosition(int bytes) override;
    void OnSendState(int state) override;
    void OnFlashSize(int value) override;
    void OnFlashPosition(int value) override;
    void OnFlashStage(int stage) override;

    // Sets the programming bar to the top of its range.
    void FillProgrammingBar();

    std::atomic<CZavDriver*> m_pDriver{nullptr}; // the application's, not owned
    bool m_success = false;
    bool m_moduleUpdate = false;
    bool m_creeping = false;

    CXHTMLStatic m_pageText;
    CProgressCtrl m_uploadBar;
    CProgressCtrl m_programmingBar;
    CStatic m_transferState;
    CStatic m_programmingStage;
    CStatic m_transferredKb;
    CStatic m_programmedKb;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The creep of the programming bar during a Bluetooth-module update.
    void OnTimer(UINT_PTR id) override;

private:
    void ShowSendState(int state);
    void ShowFlashStage(int stage);
    void ShowFlashPosition(int value);
    // Next on: only Next leaves the page.
    void EndState(bool success);
    void StopCreepAndFill();
};
