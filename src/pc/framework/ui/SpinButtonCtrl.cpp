// CSpinButtonCtrl over the common controls' up-down control.
#include "framework/ui/SpinButtonCtrl.h"

#include <commctrl.h>

// Drives the up-down control behind m_hWnd through its 32-bit messages, so range and position are
// not confined to 16 bits. The control keeps the range, position and buddy.
bool CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, UPDOWN_CLASSW, L"", style, rect, parent, id);
}

// A null `buddy` is sent as a null handle. The result is a plain window handle, not a CWnd.
HWND CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    return reinterpret_cast<HWND>(
        ::SendMessageW(m_hWnd, UDM_SETBUDDY,
                       reinterpret_cast<WPARAM>(buddy != nullptr ? buddy->m_hWnd : nullptr), 0));
}

HWND CSpinButtonCtrl::GetBuddy() const
{
    return reinterpret_cast<HWND>(::SendMessageW(m_hWnd, UDM_GETBUDDY, 0, 0));
}

// A lower limit above the upper one is allowed and reverses the arrows' direction.
void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    ::SendMessageW(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

// The control writes both limits straight into the caller's variables.
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    ::SendMessageW(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                   reinterpret_cast<LPARAM>(&upper));
}

int CSpinButtonCtrl::SetPos32(int position)
{
    return static_cast<int>(::SendMessageW(m_hWnd, UDM_SETPOS32, 0, static_cast<LPARAM>(position)));
}

int CSpinButtonCtrl::GetPos32() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, UDM_GETPOS32, 0, 0));
}
