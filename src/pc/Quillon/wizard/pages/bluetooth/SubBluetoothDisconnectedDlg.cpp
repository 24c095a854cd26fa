// CSubBluetoothDisconnectedDlg: the page after a lost Bluetooth link.
#include "Quillon/wizard/pages/bluetooth/SubBluetoothDisconnectedDlg.h"

#include "Quillon/res/resource.h"
#include "Quillon/wizard/pages/PageControls.h"

namespace {

const wchar_t kPageText[] =
    L"<b><font size=\"+4\">Disconnected!</font></b><br><br>Talvenex has disconnected from "
    L"bluetooth.<br>Click <i>Next</i> to reconnect.<br>";

} // namespace

CSubBluetoothDisconnectedDlg::CSubBluetoothDisconnectedDlg()
    : CWizardSubDialog(IDD_SUB_BLUETOOTH_DISCONNECTED, "SubBluetoothDisconnectedDlg")
{}

BOOL CSubBluetoothDisconnectedDlg::OnInitDialog()
{
    CWizardSubDialog::OnInitDialog();
    InitPageText(m_pageText, kPageText);
    return TRUE;
}

void CSubBluetoothDisconnectedDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardSubDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TEXT, m_pageText);
}

void CSubBluetoothDisconnectedDlg::OnSetActive()
{
    m_bNextEnabled = true;
    m_bBackEnabled = false;
}

void CSubBluetoothDisconnectedDlg::OnWizardNext()
{
    m_pController->ShowPageByName("SubBluetoothSelectInterfaceDlg");
}
