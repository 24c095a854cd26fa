// CEnterPinDlg: the PIN edit and OK / Cancel.
#include "Quillon/wizard/EnterPinDlg.h"

#include "Quillon/res/resource.h"

// Binds the edit control to its member, then copies its text out on OK only.
CEnterPinDlg::CEnterPinDlg() : CDialog(IDD_ENTER_PIN) {}

void CEnterPinDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PIN_EDIT, m_pinEdit);
}

void CEnterPinDlg::OnOK()
{
    // Read before the base call, which ends the dialog.
    m_pinEdit.GetWindowText(m_pin);
    CDialog::OnOK();
}

void CEnterPinDlg::OnCancel()
{
    CDialog::OnCancel();
}
