// CTabCtrl over the common controls' tab control.
#include "framework/ui/TabCtrl.h"

#include <commctrl.h>

// Wraps the system tab control so that callers work with tab positions; each request goes straight
// to the control as a message and no copy of the tabs is kept here, so an object needs its window
// attached, for example by Create, before the other methods have a control to talk to.
bool CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_TABCONTROLW, L"", style, rect, parent, id);
}

int CTabCtrl::InsertItem(int item, const wchar_t* text)
{
    TCITEMW tab = {};
    tab.mask = TCIF_TEXT;
    // TCITEMW has a writable text pointer, but an insertion only reads from it, so casting the
    // const away changes nothing. A null caption is inserted as an empty one.
    tab.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
    return static_cast<int>(::SendMessageW(m_hWnd, TCM_INSERTITEMW, static_cast<WPARAM>(item),
                                           reinterpret_cast<LPARAM>(&tab)));
}

bool CTabCtrl::DeleteAllItems()
{
    return ::SendMessageW(m_hWnd, TCM_DELETEALLITEMS, 0, 0) != 0;
}

int CTabCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, TCM_GETITEMCOUNT, 0, 0));
}

int CTabCtrl::GetCurSel() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, TCM_GETCURSEL, 0, 0));
}

int CTabCtrl::SetCurSel(int item)
{
    return static_cast<int>(::SendMessageW(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(item), 0));
}

int CTabCtrl::GetCurFocus() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, TCM_GETCURFOCUS, 0, 0));
}

void CTabCtrl::AdjustRect(bool larger, RECT* rect) const
{
    ::SendMessageW(m_hWnd, TCM_ADJUSTRECT, larger ? TRUE : FALSE, reinterpret_cast<LPARAM>(rect));
}
