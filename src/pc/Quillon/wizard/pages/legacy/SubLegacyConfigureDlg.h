// CSubLegacyConfigureDlg: a legacy device's vehicle, browse and iPod settings on two tabs, written
// to the device by Next, which then resets it.
#pragma once

#include "Quillon/wizard/MyTabCtrl.h"
#include "Quillon/wizard/pages/legacy/LegacyDevicePage.h"
#include "kits/XHTMLStatic.h"

class CButton;
class CComboBox;

// A row of a settings list: the code the device knows (it sees the low byte) and the text shown.
// A table ends with a row whose text is null.
struct LegacyTableRow
{
    DWORD code;
    const wchar_t* text;
};

// The vehicle list, in display order; codes 10, 11, 12, 14 and 18 have no row.
extern const LegacyTableRow LegacyVehicleTable[];
// The browse list.
extern const LegacyTableRow LegacyBrowseTable[];

class CSubLegacyConfigureDlg : public CLegacyDevicePage
{
public:
    // The page's own messages.
    static constexpr UINT WM_VEHICLE_SETTINGS = WM_APP + 1; // wParam vehicle, lParam browse
    static constexpr UINT WM_IPOD_ENABLED = WM_APP + 3;     // wParam the value
    static constexpr UINT WM_REQUEST_FAILED = WM_APP + 4;   // wParam 0 settings, 2 poll

    // Control ids of the windows the tab control creates.
    static constexpr UINT kVehicleListId = 1;
    static constexpr UINT kFirstNoteId = 2;
    static constexpr UINT kEnabledId = 3;
    static constexpr UINT kDisabledId = 4;
    static constexpr UINT kIpodGroupId = 5;
    static constexpr UINT kFolderGroupId = 6;
    static constexpr UINT kSecondNoteId = 7;
    static constexpr UINT kBrowseListId = 8;

    CSubLegacyConfigureDlg();

    // Back on; Next and the lists only once the device's vehicle settings have selected both
    // lists, the radio buttons once its iPod setting has checked one. The driver starts and reads
    // them (the iPod setting when the device has one), and the poll runs.
    void OnSetActive() override;
    // Writes the choices, tells the user, resets the device and goes back to identification.
    void OnWizardNext() override;
    void OnWizardBack() override;

    // On the driver's thread: each posts its message.
    void OnVehicleSettings(BYTE vehicle, BYTE browse) override;
    void OnVehicleSettingsFailed() override;
    void OnIpodEnabled(BYTE value) override;
    void OnPollFailed() override;

    CXHTMLStatic m_pageText;
    CMyTabCtrl m_tabs;
    // Created and owned by m_tabs.
    CComboBox* m_pVehicleList = nullptr;
    CComboBox* m_pBrowseList = nullptr;
    CButton* m_pEnabled = nullptr;
    CButton* m_pDisabled = nullptr;
    // How long Next waits after queuing the reset, letting the driver send what is queued.
    DWORD m_resetPauseMs = 5000;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    LRESULT OnVehicleSettingsMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnIpodEnabledMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnRequestFailedMsg(WPARAM wParam, LPARAM lParam);
};
