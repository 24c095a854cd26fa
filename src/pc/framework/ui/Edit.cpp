// CEdit over the system's edit class.
#include "framework/ui/Edit.h"

#include <commctrl.h>

// Each method other than Create is one synchronous message to the edit control behind m_hWnd,
// which keeps the text, limit and selection itself.
bool CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_EDITW, L"", style, rect, parent, id);
}

bool CEdit::SetReadOnly(bool readOnly)
{
    return ::SendMessageW(m_hWnd, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0) != 0;
}

void CEdit::SetLimitText(UINT count)
{
    ::SendMessageW(m_hWnd, EM_SETLIMITTEXT, count, 0);
}

// Passing 0 and -1 selects all the text; a start of -1 removes the selection.
void CEdit::SetSel(int start, int end)
{
    ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CEdit::GetSel(int& start, int& end) const
{
    // Full 32-bit positions arrive through these pointers; the message's return value has only 16
    // bits for each.
    DWORD first = 0;
    DWORD last = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&first),
                   reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}
