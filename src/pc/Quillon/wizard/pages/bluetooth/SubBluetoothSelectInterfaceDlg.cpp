// CSubBluetoothSelectInterfaceDlg: the choice of radio or serial port.
#include "Quillon/wizard/pages/bluetooth/SubBluetoothSelectInterfaceDlg.h"

#include <vector>

#include "Quillon/link/SerialInterface.h"
#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "framework/ui/Prompt.h"

namespace {

// Lets the user reach the device through either a Bluetooth radio from a list or a serial port
// from a combo box, with a check box deciding which of the two counts. Each activation refills
// both controls from the application's Bluetooth manager and returns to radio mode. Changes of the
// check box or the list lead to UpdateInterfaceChoice, which keeps the enabled control and the
// Next flag in step. Next then either opens the port and stores it as the application's link, or
// passes the chosen row to the manager and moves on to the device page.
const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Configure the Bluetooth connection.</font></b><br><br>Before "
    L"connecting to the Talvenex device via Bluetooth, you need to configure the connection.<br>"
    L"Select your bluetooth dongle/interface from the list to the right.  If you have trouble "
    L"connecting using this method, you can also map a virtual COM port.  Refer to the "
    L"documentation that came with your Bluetooth dongle for information on how to do this.<br>"
    L"<br>The Talvenex Update Wizard supports connection using Microsoft, BlueSoleil, or WidComm "
    L"Bluetooth drivers only.<br><br><b>Note: You can only connect to Talvenex Bluetooth KRV-6650 "
    L"with SW at least 1.6.0 over Bluetooth.";

} // namespace

CSubBluetoothSelectInterfaceDlg::CSubBluetoothSelectInterfaceDlg()
    : CWizardSubDialog(IDD_SUB_BLUETOOTH_SELECT_INTERFACE, "SubBluetoothSelectInterfaceDlg")
{}

BOOL CSubBluetoothSelectInterfaceDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    return TRUE;
}

void CSubBluetoothSelectInterfaceDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BT_PORT_COMBO, m_ports);
    DDX_Control(dx, IDC_BT_PORT_CHECK, m_usePort);
    DDX_Control(dx, IDC_BT_RADIO_LIST, m_radios);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

bool CSubBluetoothSelectInterfaceDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A change of port in the combo box is not handled here. OnSetActive has already selected the
    // first port, so moving to another one leaves Next as it was.
    if ((id == IDC_BT_PORT_CHECK && code == BN_CLICKED) ||
        (id == IDC_BT_RADIO_LIST && code == LBN_SELCHANGE)) {
        OnInterfaceChoiceChanged();
        return true;
    }
    return CWizardSubDialog::OnCommand(wParam, lParam);
}

void CSubBluetoothSelectInterfaceDlg::OnSetActive()
{
    CBluetooth* bluetooth = theApp.m_pBluetooth;
    m_radios.ResetContent();
    std::vector<BTRadioEntry> radios;
    // Without a manager both vectors stay empty, so neither control has anything to select and
    // Next stays off.
    if (bluetooth != nullptr) {
        bluetooth->GetRadios(radios);
    }
    // Inserting at index i keeps row i equal to entry i of GetRadios's result. OnWizardNext passes
    // the bare row number to SelectRadio, so a different display order would select the wrong
    // radio.
    for (size_t i = 0; i < radios.size(); ++i) {
        m_radios.InsertString(static_cast<int>(i), radios[i].text.GetString());
    }
    m_ports.ResetContent();
    std::vector<CString> ports;
    if (bluetooth != nullptr) {
        bluetooth->GetSerialPorts(ports);
    }
    for (const CString& port : ports) {
        m_ports.AddString(port.GetString());
    }
    // With a port preselected, ticking the check box is enough to turn Next on.
    if (m_ports.GetCount() > 0) {
        m_ports.SetCurSel(0);
    }
    m_ports.EnableWindow(false);
    m_radios.EnableWindow(true);
    m_usePort.SetCheck(BST_UNCHECKED);
    m_bBackEnabled = true;
    m_bNextEnabled = false;
}

void CSubBluetoothSelectInterfaceDlg::OnInterfaceChoiceChanged()
{
    UpdateInterfaceChoice();
}

void CSubBluetoothSelectInterfaceDlg::UpdateInterfaceChoice()
{
    // Next starts off and comes on only for a selection in the active control. With the box ticked
    // and no ports listed it stays off, even if a radio row is still selected.
    m_bNextEnabled = false;
    if (m_usePort.GetCheck() == BST_CHECKED) {
        if (m_ports.GetCurSel() != CB_ERR) {
            m_bNextEnabled = true;
        }
        m_radios.EnableWindow(false);
        m_ports.EnableWindow(true);
    } else {
        m_radios.EnableWindow(true);
        m_ports.EnableWindow(false);
        if (m_radios.GetCurSel() != LB_ERR) {
            m_bNextEnabled = true;
        }
    }
    m_pController->UpdateButtons();
}

void CSubBluetoothSelectInterfaceDlg::OnWizardNext()
{
    CBluetooth* bluetooth = theApp.m_pBluetooth;
    if (m_usePort.GetCheck() == BST_CHECKED) {
        theApp.ReplaceLink(nullptr);
        const CString port = m_ports.GetWindowText();
        ISerialInterface* link = bluetooth != nullptr ? bluetooth->OpenSerialPort(port) : nullptr;
        if (link == nullptr) {
            AfxMessageBox(L"Could not open port!", MB_OK);
            return;
        }
        theApp.ReplaceLink(link);
        m_pController->ShowPageByName("SubZavConnectingDlg");
        return;
    }
    const int row = m_radios.GetCurSel();
    if (row != LB_ERR) {
        if (bluetooth != nullptr) {
            bluetooth->SelectRadio(row);
        }
        m_pController->ShowPageByName("SubBluetoothSelectDeviceDlg");
    }
}

void CSubBluetoothSelectInterfaceDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubSelectInterfaceDlg");
}
