// CSubSelectInterfaceDlg: the FTDI probe and the road chosen by the radio buttons.
#include "Quillon/wizard/pages/start/SubSelectInterfaceDlg.h"

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/link/win32/D2xxLibrary.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"

// Offers the ways to reach a device and sends the wizard to the page for the chosen one. The
// dialog's set-up probes for the cable library and preselects cable or Bluetooth accordingly; Next
// then reads the radio buttons.
CSubSelectInterfaceDlg::CSubSelectInterfaceDlg()
    : CWizardSubDialog(IDD_SUB_SELECT_INTERFACE, "SubSelectInterfaceDlg")
{}

BOOL CSubSelectInterfaceDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    // The handle is kept for the run; the FTDI manager binds the library by itself.
    HMODULE library = LoadD2xxLibrary();
    // The library counts as usable only if it loads and exports both the write and the read
    // function. GetProcAddress is not reached with a null handle.
    if (library != nullptr && ::GetProcAddress(library, "FT_Write") != nullptr &&
        ::GetProcAddress(library, "FT_Read") != nullptr) {
        CheckDlgButton(IDC_CABLE_RADIO, BST_CHECKED);
    } else {
        GetDlgItem(IDC_CABLE_RADIO)->ShowWindow(SW_HIDE);
        CheckDlgButton(IDC_BLUETOOTH_RADIO, BST_CHECKED);
    }
    return TRUE;
}

void CSubSelectInterfaceDlg::OnSetActive()
{
    // Coming back from a connected device can leave its driver running, so it is removed before
    // another way is chosen.
    theApp.DeleteZavDriver();
    if (IsDlgButtonChecked(IDC_CABLE_RADIO) || IsDlgButtonChecked(IDC_BLUETOOTH_RADIO) ||
        IsDlgButtonChecked(IDC_MEMORY_CARD_RADIO)) {
        m_bNextEnabled = true;
        m_bBackEnabled = true;
    }
}

void CSubSelectInterfaceDlg::OnWizardNext()
{
    if (IsDlgButtonChecked(IDC_CABLE_RADIO)) {
        m_pController->ShowPageByName("SubIpodCableSelectDlg");
    }
    if (IsDlgButtonChecked(IDC_MEMORY_CARD_RADIO)) {
        m_pController->ShowPageByName("SubSdCardConfigDlg");
    }
    if (IsDlgButtonChecked(IDC_BLUETOOTH_RADIO)) {
        // Without a Bluetooth manager, or before its API has loaded, the choice leads to the API
        // connect page instead of the Bluetooth selection.
        bool loaded = theApp.m_pBluetooth != nullptr && theApp.m_pBluetooth->IsApiLoaded();
        m_pController->ShowPageByName(loaded ? "SubBluetoothSelectInterfaceDlg"
                                             : "SubBluetoothAPIConnectDlg");
    }
}

void CSubSelectInterfaceDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubWelcomeDlg");
}
