// CButton over the system's button class.
#include "framework/ui/Button.h"

#include <commctrl.h>

// Creates a system button window and reads or sets its check state by sending messages to m_hWnd,
// keeping no copy of the state.
bool CButton::Create(const wchar_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_BUTTONW, caption, style, rect, parent, id);
}

int CButton::GetCheck() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check)
{
    ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}
