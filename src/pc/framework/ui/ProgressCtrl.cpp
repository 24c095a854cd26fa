// CProgressCtrl over the common controls' progress bar.
#include "framework/ui/ProgressCtrl.h"

#include <commctrl.h>

// Passes range and position to the common controls' progress bar behind m_hWnd, which stores both;
// set the range before positions that depend on it.
bool CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, PROGRESS_CLASSW, L"", style, rect, parent, id);
}

// Both limits are packed into one LPARAM as 16-bit halves; larger limits need SetRange32.
void CProgressCtrl::SetRange(short lower, short upper)
{
    ::SendMessageW(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    ::SendMessageW(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    // The structure receives both limits as full ints, whereas the return value carries just one.
    PBRANGE range = {};
    ::SendMessageW(m_hWnd, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

int CProgressCtrl::SetPos(int position)
{
    return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int CProgressCtrl::GetPos() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0));
}
