// CSubZavConnectedDlg: shows what the Zav device reports about itself, every 2 seconds anew, and
// leads to the update and configuration pages; a lost link deletes the driver.
#pragma once

#include "Quillon/protocols/ZavDriverUser.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/core/CString.h"
#include "framework/core/Sync.h"
#include "framework/ui/Static.h"
#include "kits/XHTMLStatic.h"

#include <atomic>

class CZavDriver;

class CSubZavConnectedDlg : public CWizardSubDialog, public IZavDriverUser
{
public:
    // The page's own messages, posted by the notifications (wParam of WM_LINK_STATE: 1 connected,
    // 0 lost).
    static constexpr UINT WM_LINK_STATE = WM_APP + 1;
    static constexpr UINT WM_SHOW_BOOTSTRAP = WM_APP + 2;
    static constexpr UINT WM_SHOW_APPLICATION = WM_APP + 3;
    static constexpr UINT WM_SHOW_BLUETOOTH = WM_APP + 4;
    static constexpr UINT WM_SHOW_SYSTEM = WM_APP + 5;
    static constexpr UINT WM_SHOW_PRODUCT = WM_APP + 6;
    static constexpr UINT WM_SHOW_SERIAL = WM_APP + 7;
    static constexpr UINT WM_SHOW_BYPASS = WM_APP + 8;

    CSubZavConnectedDlg();

    // Takes the driver, hides the version statics, asks for everything and starts the refresh.
    void OnSetActive() override;
    // Stops the refresh, unregisters and lets go of the driver: a message that arrives later
    // changes nothing.
    void OnKillActive() override;
    void OnWizardBack() override;
    void OnUpdate();
    void OnConfigure();

    // On the driver's thread (the link reports on the link's connection thread): store and post.
    void OnAuthenticateTimeout() override;
    void OnProductType(WORD productType) override;
    void OnBootstrapVersion(WORD type, BYTE major, BYTE minor, BYTE build) override;
    void OnSoftwareVersion(WORD type, BYTE major, BYTE minor, BYTE build) override;
    void OnCodingVersion(WORD type, WORD system, BYTE a, WORD b) override;
    void OnSerialNumber(const BYTE serial[8]) override;
    void OnLocalId(DWORD id, DWORD value) override;
    void OnLinkConnected() override;
    void OnSoftwareVersionTimeout() override;
    void OnLinkDisconnected() override;

    // The application's driver while the page holds it, not owned; read by the notifications.
    std::atomic<CZavDriver*> m_pDriver{nullptr};
    // Written by the notifications, read by the handlers, under m_lock.
    CString m_productText;
    CString m_bootstrapText;
    CString m_applicationText;
    CString m_bluetoothText;
    CString m_systemText;
    CString m_serialText;
    bool m_bypass = false;
    CCriticalSection m_lock;

    CStatic m_productVersion;
    CStatic m_bootstrapVersion;
    CStatic m_softwareVersion;
    CStatic m_bluetoothVersion;
    CStatic m_codingVersion;
    CStatic m_serialNumber;
    CStatic m_bypassText;
    CXHTMLStatic m_pageText;

    // The page text: the web link is the welcome page's.
    static CString PageText();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The refresh: the four requests again.
    void OnTimer(UINT_PTR id) override;

    // WM_LINK_STATE wParam 0: deletes the driver and leads to where the link's kind reconnects.
    void OnLinkLoss();

private:
    // The four records the page shows, asked for in this order (on activation and each refresh).
    static void RequestRecords(CZavDriver& driver);
    void Store(CString& field, const CString& text, UINT message);
    // Shows `text` (copied under the lock) in `control`.
    void ShowText(CStatic& control, const CString& text);
};
