// DDX_Control: subclass the dialog's control once.
#include "framework/ui/DataExchange.h"

#include "framework/ui/Wnd.h"

// Binds a control object to its dialog child, doing nothing once the object has a window.
void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd == nullptr && dx != nullptr && dx->m_pDlgWnd != nullptr) {
        control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
    }
}
