// CSubZavConfigureDlg: receives the Zav device's configuration, edits it in the form and sends it
// back, then resets the device.
#pragma once

#include "Quillon/config/win32/IniTabCtrl.h"
#include "Quillon/protocols/ZavDriverUser.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/PictureEx.h"
#include "kits/XHTMLStatic.h"

#include <atomic>

class CZavDriver;

class CSubZavConfigureDlg : public CWizardSubDialog, public IZavDriverUser
{
public:
    // The page's one message; wParam is the code of the notification (see OnConfigState).
    static constexpr UINT WM_CONFIG_STATE = WM_APP + 1;

    // Makes the temporary file that every visit of the page uses.
    CSubZavConfigureDlg();
    // Removes the temporary file: the program leaves no copy of a device's configuration behind.
    ~CSubZavConfigureDlg() override;

    // Builds the form for the device's product type, disabled, and asks for the device's file.
    // While the device has not reported its product type (just connected or reconnected), the
    // page asks for it and builds the form, and loads the file, once it comes.
    void OnSetActive() override;
    void OnKillActive() override;
    // Saves the form into the temporary file and sends it; a save that fails sends nothing.
    void OnWizardNext() override;
    void OnWizardBack() override;

    // On the driver's thread: each posts WM_CONFIG_STATE with its code.
    void OnProductType(WORD productType) override;
    void OnConfigReceiveStarted(const CString& localPath) override;
    void OnConfigReceived(const CString& localPath) override;
    void OnConfigReceiveFailed(const CString& localPath) override;
    void OnConfigSendStarted(const CString& localPath) override;
    void OnConfigSent(const CString& localPath) override;
    void OnConfigSendFailed(const CString& localPath) override;
    void OnReset(bool ok) override;
    void OnResetTimeout() override;

    std::atomic<CZavDriver*> m_pDriver{nullptr}; // the application's, not owned
    CIniTabCtrl m_form;
    CXHTMLStatic m_pageText;
    CPictureEx m_animation;
    CXHTMLStatic m_statusText;
    CString m_tempPath;
    // This visit's form is built for the device's product type.
    bool m_formBuilt = false;
    // The device's file came before its product type.
    bool m_fileWaiting = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The keep-alive of the connection while the user edits.
    void OnTimer(UINT_PTR id) override;

private:
    void OnConfigState(int code);
    // The form for the product type in the driver's record; false, and nothing built, while the
    // device has not reported one.
    bool BuildFormForDevice();
    void LoadReceivedFile();
    void ShowStatus(const wchar_t* text);
    void ShowBusy(bool shown);
};
