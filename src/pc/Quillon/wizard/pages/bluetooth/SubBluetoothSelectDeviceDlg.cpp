// CSubBluetoothSelectDeviceDlg: device search, pairing and connection.
#include "Quillon/wizard/pages/bluetooth/SubBluetoothSelectDeviceDlg.h"

#include <vector>

#include "Quillon/link/SerialInterface.h"
#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/EnterPinDlg.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/ui/Prompt.h"

namespace {

// Lets the user search for Bluetooth devices, choose one and open it as the application's link.
// The manager's notifications are posted to the page as messages, whose handlers switch
// m_bSearching, the controls and the buttons together. When results arrive, the list is refilled
// from the manager in the same order, so a row number doubles as the device index. OnWizardNext
// relies on that index to pair and connect, then stores the link before the connecting page opens.
const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Select your Bluetooth device</font></b><br><br>Using the list on the "
    L"right, select the Talvenex device.<br><br>";
const wchar_t kStartSearch[] = L"Start Search!";
const wchar_t kSearching[] = L"Searching...";

} // namespace

CSubBluetoothSelectDeviceDlg::CSubBluetoothSelectDeviceDlg()
    : CWizardSubDialog(IDD_SUB_BLUETOOTH_SELECT_DEVICE, "SubBluetoothSelectDeviceDlg")
{}

BOOL CSubBluetoothSelectDeviceDlg::OnInitDialog()
{
    // The base call goes first because the controls used below are attached through
    // DoDataExchange.
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    StartBusyAnimation(m_animation);
    m_devices.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
    m_devices.InsertColumn(1, L"Address", LVCFMT_LEFT, 180);
    m_devices.InsertColumn(2, L"Paired", LVCFMT_LEFT, 50);
    return TRUE;
}

void CSubBluetoothSelectDeviceDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BT_DEVICE_LIST, m_devices);
    DDX_Control(dx, IDC_BT_SEARCH_BUTTON, m_searchButton);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
    DDX_Control(dx, IDC_BUSY_ANIMATION, m_animation);
}

bool CSubBluetoothSelectDeviceDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BT_SEARCH_BUTTON) {
        OnStartSearch();
        return true;
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

bool CSubBluetoothSelectDeviceDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    // Windows sends LVN_ITEMCHANGED for any change to an item, not just selection, so the handler
    // reads the selection count afresh and ignores the details.
    if (header != nullptr && header->idFrom == IDC_BT_DEVICE_LIST &&
        header->code == LVN_ITEMCHANGED) {
        OnDeviceItemChanged();
        *result = 0;
        return true;
    }
    return CWizardSubDialog::OnNotify(wParam, lParam, result);
}

bool CSubBluetoothSelectDeviceDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                             LRESULT* result)
{
    // This value, WM_APP + 1, is also the frame's WM_WIZARD_SETBUSY; the two stay apart because
    // each is posted to its own window.
    if (message == WM_SEARCH_STARTED) {
        *result = OnSearchStarted(wParam, lParam);
        return true;
    }
    if (message == WM_SEARCH_FINISHED) {
        *result = OnSearchFinished(wParam, lParam);
        return true;
    }
    return CWizardSubDialog::OnMessage(message, wParam, lParam, result);
}

// While searching, both buttons are off even with a row selected. Idle with no selection gives
// Back only, and idle with one selected row gives both.
void CSubBluetoothSelectDeviceDlg::UpdateNavigation()
{
    m_bBackEnabled = true;
    if (m_bSearching) {
        m_bNextEnabled = false;
        m_bBackEnabled = false;
    } else {
        m_bNextEnabled = m_devices.GetSelectedCount() > 0;
    }
    m_pController->UpdateButtons();
}

void CSubBluetoothSelectDeviceDlg::OnSetActive()
{
    m_searchButton.SetWindowText(m_bSearching ? kSearching : kStartSearch);
    m_searchButton.EnableWindow(!m_bSearching);
    UpdateNavigation();
    if (theApp.m_pBluetooth != nullptr) {
        theApp.m_pBluetooth->StartDiscovery();
        theApp.m_pBluetooth->m_pUser = this;
    }
}

void CSubBluetoothSelectDeviceDlg::OnKillActive()
{
    if (theApp.m_pBluetooth != nullptr) {
        // The manager holds a plain pointer to one user, so it must be cleared when the page is
        // left. Messages already posted still arrive, but UpdateButtons then reads the flags of
        // the page that is current, not of this one.
        theApp.m_pBluetooth->m_pUser = nullptr;
    }
}

void CSubBluetoothSelectDeviceDlg::OnDiscoveryStarted()
{
    PostMessage(WM_SEARCH_STARTED, 0, 0);
}

void CSubBluetoothSelectDeviceDlg::OnDevicesFound()
{
    // The same message as for the end of the search, so one search can run OnSearchFinished more
    // than once. That works because FillDeviceList starts from an empty list each time.
    PostMessage(WM_SEARCH_FINISHED, 0, 0);
}

void CSubBluetoothSelectDeviceDlg::OnDiscoveryFinished()
{
    PostMessage(WM_SEARCH_FINISHED, 0, 0);
}

LRESULT CSubBluetoothSelectDeviceDlg::OnSearchStarted(WPARAM, LPARAM)
{
    // Set before UpdateNavigation, which derives both button flags from it.
    m_bSearching = true;
    m_animation.ShowWindow(SW_SHOW);
    m_searchButton.EnableWindow(false);
    m_searchButton.SetWindowText(kSearching);
    UpdateNavigation();
    m_devices.DeleteAllItems();
    return 0;
}

LRESULT CSubBluetoothSelectDeviceDlg::OnSearchFinished(WPARAM, LPARAM)
{
    m_bSearching = false;
    m_animation.ShowWindow(SW_HIDE);
    m_searchButton.SetWindowText(kStartSearch);
    m_searchButton.EnableWindow(true);
    UpdateNavigation();
    FillDeviceList();
    return 0;
}

void CSubBluetoothSelectDeviceDlg::FillDeviceList()
{
    m_devices.DeleteAllItems();
    std::vector<BTDeviceEntry> devices;
    if (theApp.m_pBluetooth != nullptr) {
        theApp.m_pBluetooth->GetDevices(devices);
    }
    for (size_t i = 0; i < devices.size(); ++i) {
        const BTDeviceEntry& device = devices[i];
        // Inserting at `i` keeps row and device index equal: the third device, index 2, is row 2,
        // and OnWizardNext passes 2 to the manager. Sorting the rows would break this.
        const int row = m_devices.InsertItem(
            static_cast<int>(i), device.name.IsEmpty() ? L"Unknown" : device.name.GetString());
        m_devices.SetItemText(row, 1, device.address.GetString());
        m_devices.SetItemText(row, 2, device.paired ? L"True" : L"False");
    }
}

void CSubBluetoothSelectDeviceDlg::OnStartSearch()
{
    // The button and list change only when the manager reports the start and WM_SEARCH_STARTED is
    // handled, not on the click itself.
    if (theApp.m_pBluetooth != nullptr) {
        theApp.m_pBluetooth->StartDiscovery();
    }
}

void CSubBluetoothSelectDeviceDlg::OnDeviceItemChanged()
{
    UpdateNavigation();
}

void CSubBluetoothSelectDeviceDlg::OnWizardNext()
{
    if (m_devices.GetSelectedCount() == 0) {
        AfxMessageBox(L"Must select a Bluetooth device to connect to.", MB_OK);
        return;
    }
    theApp.ReplaceLink(nullptr);
    CBluetooth* bluetooth = theApp.m_pBluetooth;
    if (bluetooth == nullptr) {
        return;
    }
    const int index = m_devices.GetNextItem(-1, LVNI_SELECTED);
    std::vector<BTDeviceEntry> devices;
    bluetooth->GetDevices(devices);
    // The manager's list may have changed since the rows were filled (or be empty while a
    // search runs): the row then names no device.
    if (index < 0 || static_cast<size_t>(index) >= devices.size()) {
        return;
    }
    if (!devices[index].paired) {
        CEnterPinDlg pinDialog;
        if (pinDialog.DoModal() == IDOK) {
            bluetooth->PairDevice(index, pinDialog.m_pin.GetString());
        }
    }
    // Tried also after a cancelled or failed pairing: the device may accept it all the same.
    ISerialInterface* link = bluetooth->ConnectDevice(index);
    if (link == nullptr) {
        AfxMessageBox(L"Could not connect!", MB_OK);
        return;
    }
    theApp.ReplaceLink(link);
    m_pController->ShowPageByName("SubZavConnectingDlg");
}

void CSubBluetoothSelectDeviceDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubBluetoothSelectInterfaceDlg");
}
