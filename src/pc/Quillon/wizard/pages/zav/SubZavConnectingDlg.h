// CSubZavConnectingDlg: asks the device on a new Bluetooth link to authenticate until it answers,
// then hands the Zav driver on to the connected page.
#pragma once

#include "Quillon/protocols/ZavDriverUser.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "kits/XHTMLStatic.h"

#include <atomic>

class CZavDriver;

class CSubZavConnectingDlg : public CWizardSubDialog, public IZavDriverUser
{
public:
    // The page's own messages: the link's state (wParam 1 connected, 0 lost), and the device's
    // answer, which turns the page on the user-interface thread.
    static constexpr UINT WM_CONNECTION_STATE = WM_APP + 1;
    static constexpr UINT WM_AUTHENTICATED = WM_APP + 2;

    CSubZavConnectingDlg();

    // Takes the application's driver, registers and asks the device to authenticate.
    void OnSetActive() override;
    void OnKillActive() override;
    // Stops and deletes the application's driver, then the Bluetooth interface page.
    void OnWizardBack() override;

    // On the driver's thread (the link reports on the link's connection thread): only queue
    // requests and post.
    void OnAuthenticated(WORD value) override;
    void OnAuthenticateTimeout() override;
    void OnLinkConnected() override;
    void OnLinkDisconnected() override;

    // The application's driver while the page holds it, not owned; read by the notifications.
    std::atomic<CZavDriver*> m_pDriver{nullptr};
    CXHTMLStatic m_pageText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // WM_CONNECTION_STATE: the page text, and one more Authenticate when connected. Returns 0.
    LRESULT OnConnectionState(WPARAM wParam, LPARAM lParam);

private:
    void SetPageText(const wchar_t* html);

    // Between OnSetActive and OnKillActive: a message posted before the page was left does nothing.
    std::atomic<bool> m_active{false};
};
