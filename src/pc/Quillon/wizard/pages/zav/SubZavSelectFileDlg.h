// CSubZavSelectFileDlg: the choice of an update image, checked against what the device reports.
#pragma once

#include "Quillon/protocols/VersionRecord.h"
#include "Quillon/protocols/ZavDriverUser.h"
#include "Quillon/wizard/pages/SelectFilePage.h"
#include "framework/core/CString.h"
#include "framework/core/Sync.h"
#include "framework/ui/Static.h"

#include <atomic>

class CZavDriver;

class CSubZavSelectFileDlg : public CSelectFilePage, public IZavDriverUser
{
public:
    // A device record and whether the device has reported it since the page became active.
    struct KnownVersion
    {
        bool known = false;
        VersionRecord version;
    };

    // Posted by the record notifications: the image taken on this visit is checked again.
    static constexpr UINT WM_RECORDS_CHANGED = WM_APP + 1;

    CSubZavSelectFileDlg();

    // Forgets the device's records and asks for them again; Next is off until an image is
    // chosen and checked on this visit.
    void OnSetActive() override;
    void OnKillActive() override;
    // The bootloader console for software type 62 (the device is reset first), else the
    // flashing page.
    void OnWizardNext() override;
    void OnWizardBack() override;
    // Button "Open": the file dialog, then the check.
    void OnOpenFile() override;

    // On the driver's thread: the records, under m_lock; each posts WM_RECORDS_CHANGED.
    void OnBootstrapVersion(WORD type, BYTE major, BYTE minor, BYTE build) override;
    void OnSoftwareVersion(WORD type, BYTE major, BYTE minor, BYTE build) override;

    // Reads the image's header and checks it against the device's records; shows the image's
    // product and version and any warning. True when the image may be sent; `isModule` tells
    // whether it is Bluetooth-module firmware.
    bool CheckUpdateFile(const CString& path, bool* isModule);
    void ShowFileWarning(const wchar_t* text);
    void ShowInvalidFile();

    std::atomic<CZavDriver*> m_pDriver{nullptr}; // the application's, not owned
    KnownVersion m_bootstrapVersion;
    KnownVersion m_softwareVersion;
    KnownVersion m_moduleVersion;
    CCriticalSection m_lock;
    // A WM_RECORDS_CHANGED is queued and not yet handled.
    std::atomic<bool> m_recheckQueued{false};

    CStatic m_warningText;
    CStatic m_warningIcon;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Keep-alive: Authenticate, whose answer is not used.
    void OnTimer(UINT_PTR id) override;

private:
    void SetWarningIcon(int iconId);
    // Checks `path` and shows the outcome: a valid image turns Next on (with `take` it also
    // becomes the list's first row and the application's image); an invalid one shows why and
    // turns Next off.
    void CheckAndShow(const CString& path, bool take);
    void PostRecordsChanged();
};
