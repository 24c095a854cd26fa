// CSubBluetoothSelectDeviceDlg: searches for devices with the chosen radio, pairs with a PIN where
// needed and connects the chosen device as the current link.
#pragma once

#include "Quillon/link/win32/BluetoothUser.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/ui/Button.h"
#include "framework/ui/ListCtrl.h"
#include "kits/PictureEx.h"
#include "kits/XHTMLStatic.h"

class CSubBluetoothSelectDeviceDlg : public CWizardSubDialog, public CBluetoothUser
{
public:
    // The page's own messages, posted with wParam 0 and lParam 0 by the search notifications.
    static constexpr UINT WM_SEARCH_STARTED = WM_APP + 1;
    static constexpr UINT WM_SEARCH_FINISHED = WM_APP + 2;

    CSubBluetoothSelectDeviceDlg();

    // Sets the buttons by the search state, starts a new search and becomes the manager's user.
    void OnSetActive() override;
    // Stops being the manager's user: later notifications reach no page.
    void OnKillActive() override;
    // Connects the first selected device (pairing it first with a PIN when it is not paired);
    // the Zav connecting page on success, else a message and no current link.
    void OnWizardNext() override;
    void OnWizardBack() override;
    // Button "Start Search!".
    void OnStartSearch();
    // LVN_ITEMCHANGED of the list: Next follows the selection while no search runs.
    void OnDeviceItemChanged();

    // The manager's notifications, on the user-interface thread: each only posts a page message.
    void OnDiscoveryStarted() override;
    void OnDevicesFound() override;
    void OnDiscoveryFinished() override;

    bool m_bSearching = false;
    CListCtrl m_devices;
    CButton m_searchButton;
    CXHTMLStatic m_pageText;
    CPictureEx m_animation;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // WM_SEARCH_STARTED: busy state, list emptied; returns 0.
    LRESULT OnSearchStarted(WPARAM wParam, LPARAM lParam);
    // WM_SEARCH_FINISHED: idle state, list filled from the manager; returns 0.
    LRESULT OnSearchFinished(WPARAM wParam, LPARAM lParam);
    // One row per device of the manager's list, in its order: name ("Unknown" when empty),
    // address, "True"/"False".
    void FillDeviceList();

private:
    // Next on exactly when a row is selected, both off while a search runs; then UpdateButtons.
    void UpdateNavigation();
};
