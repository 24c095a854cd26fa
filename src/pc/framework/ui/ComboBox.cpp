// CComboBox over the system's combo box class.
#include "framework/ui/ComboBox.h"

#include <commctrl.h>

#include <vector>

// Wraps the system combo box: each call becomes one CB_ message to m_hWnd, and the rows, selection
// and item data live in the control, not in this object. Results are passed back as the control
// gives them, so callers must test for its negative error codes. GetLBText is the exception,
// taking two messages and returning its result through a CString.
bool CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_COMBOBOXW, L"", style, rect, parent, id);
}

int CComboBox::AddString(const wchar_t* text)
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(text != nullptr ? text : L"")));
}

int CComboBox::InsertString(int index, const wchar_t* text)
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index),
                                           reinterpret_cast<LPARAM>(text != nullptr ? text : L"")));
}

int CComboBox::DeleteString(int index)
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_DELETESTRING, static_cast<WPARAM>(index), 0));
}

void CComboBox::ResetContent()
{
    ::SendMessageW(m_hWnd, CB_RESETCONTENT, 0, 0);
}

int CComboBox::GetCount() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0));
}

int CComboBox::GetCurSel() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0));
}

int CComboBox::SetCurSel(int index)
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CComboBox::GetLBTextLen(int index) const
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(::SendMessageW(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index),
                                           static_cast<LPARAM>(data)));
}

// CB_ERR comes back as all bits set in the unsigned result, so a stored value of -1 cannot be told
// from a missing row.
DWORD_PTR CComboBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(
        ::SendMessageW(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void CComboBox::GetLBText(int index, CString& text) const
{
    int length = GetLBTextLen(index);
    // A negative length means there is no such row; the caller's text is emptied, not left with
    // its old value.
    if (length < 0) {
        text.Empty();
        return;
    }
    // The reported length leaves out the terminator that CB_GETLBTEXT also writes, so a
    // 5-character row needs 6 elements.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    int got = static_cast<int>(::SendMessageW(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                              reinterpret_cast<LPARAM>(buffer.data())));
    text = CString(buffer.data(), got > 0 ? got : 0);
}
