// CSubBluetoothAPIConnectDlg: the wait for the Bluetooth stacks.
#include "Quillon/wizard/pages/bluetooth/SubBluetoothAPIConnectDlg.h"

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

// Holds the wizard on a waiting page until the Bluetooth manager reports its stacks loaded.
// Activation starts a timer, each tick asks the manager, and the first positive answer moves on to
// the interface page.
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollPeriodMs = 1000;

} // namespace

CSubBluetoothAPIConnectDlg::CSubBluetoothAPIConnectDlg()
    : CWizardSubDialog(IDD_SUB_BLUETOOTH_API_CONNECT, "SubBluetoothAPIConnectDlg")
{}

BOOL CSubBluetoothAPIConnectDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    StartBusyAnimation(m_animation);
    return TRUE;
}

void CSubBluetoothAPIConnectDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BUSY_ANIMATION, m_animation);
}

void CSubBluetoothAPIConnectDlg::OnSetActive()
{
    SetTimer(kPollTimer, kPollPeriodMs);
    // Setting the flags is enough here, because ShowPage calls UpdateButtons right after
    // OnSetActive.
    m_bBackEnabled = true;
    m_bNextEnabled = false;
}

void CSubBluetoothAPIConnectDlg::OnKillActive()
{
    // Without this, a tick after Back was pressed could pull the user from the welcome page to the
    // Bluetooth pages.
    KillTimer(kPollTimer);
}

void CSubBluetoothAPIConnectDlg::OnTimer(UINT_PTR)
{
    // IsApiLoaded takes no lock, so the poll never waits for a load under way.
    if (theApp.m_pBluetooth != nullptr && theApp.m_pBluetooth->IsApiLoaded()) {
        m_pController->ShowPageByName("SubBluetoothSelectInterfaceDlg");
    }
}

void CSubBluetoothAPIConnectDlg::OnWizardBack()
{
    m_pController->ShowPageByName("SubWelcomeDlg");
}
