// CListBox over the system's list box class.
#include "framework/ui/ListBox.h"

#include <commctrl.h>

#include <vector>

// Forwards list operations to the system list box behind m_hWnd, which holds the rows, the
// selection and the row values; the class adds no state. Create, or another way of binding a
// window, must come first. Results are the control's own return values, so an index obtained from
// one call is stale once rows are inserted or deleted.
bool CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_LISTBOXW, L"", style, rect, parent, id);
}

// Under LBS_SORT the row lands in sorted order, so use the returned index rather than assuming the
// end.
int CListBox::AddString(const wchar_t* text)
{
    return static_cast<int>(::SendMessageW(m_hWnd, LB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(text != nullptr ? text : L"")));
}

int CListBox::InsertString(int index, const wchar_t* text)
{
    return static_cast<int>(::SendMessageW(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                           reinterpret_cast<LPARAM>(text != nullptr ? text : L"")));
}

// Returns the number of rows left, not an index; the rows after the deleted one move up by one.
int CListBox::DeleteString(int index)
{
    return static_cast<int>(::SendMessageW(m_hWnd, LB_DELETESTRING, static_cast<WPARAM>(index), 0));
}

void CListBox::ResetContent()
{
    ::SendMessageW(m_hWnd, LB_RESETCONTENT, 0, 0);
}

int CListBox::GetCount() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0));
}

int CListBox::GetCurSel() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETCURSEL, 0, 0));
}

// Clearing with -1 also returns LB_ERR, so that result is not a failure there.
int CListBox::SetCurSel(int index)
{
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

void CListBox::GetText(int index, CString& text) const
{
    int length =
        static_cast<int>(::SendMessageW(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    // LB_ERR for a bad index is negative; stopping here also keeps it from becoming a buffer size.
    if (length < 0) {
        text.Empty();
        return;
    }
    // The reported length leaves out the terminator that LB_GETTEXT writes: 5 characters need 6
    // elements.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    int got = static_cast<int>(::SendMessageW(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(index),
                                              reinterpret_cast<LPARAM>(buffer.data())));
    text = CString(buffer.data(), got > 0 ? got : 0);
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(index),
                                           static_cast<LPARAM>(data)));
}

// LB_ERR comes back as a DWORD_PTR with every bit set, so a stored value of -1 looks the same as a
// missing row.
DWORD_PTR CListBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(
        ::SendMessageW(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}
