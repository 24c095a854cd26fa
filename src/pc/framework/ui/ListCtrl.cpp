// CListCtrl over the common controls' list view.
#include "framework/ui/ListCtrl.h"

#include <vector>

// Translates row and column calls into list view messages, with an LVCOLUMNW or LVITEMW filled in
// where the message needs one. The control behind m_hWnd owns rows, texts and states. A row is
// made by InsertItem, which sets column 0; SetItemText then fills the other columns, and
// SetItemData attaches a value. Positions shift when rows are inserted or deleted.
bool CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_LISTVIEWW, L"", style, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, const wchar_t* heading, int format, int width)
{
    LVCOLUMNW col = {};
    col.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = format;
    col.pszText = const_cast<wchar_t*>(heading != nullptr ? heading : L"");
    col.iSubItem = column;
    // A negative width leaves LVCF_WIDTH out of the mask, so the control ignores cx and picks its
    // own width.
    if (width >= 0) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                                           reinterpret_cast<LPARAM>(&col)));
}

// Returns the row's actual position, which can differ from `item` in a sorted list; use it for the
// following SetItemText and SetItemData calls.
int CListCtrl::InsertItem(int item, const wchar_t* text)
{
    LVITEMW row = {};
    row.mask = LVIF_TEXT;
    row.iItem = item;
    row.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
    return static_cast<int>(
        ::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
}

// This message takes the row in wParam and needs no mask, so only the column and the text are
// filled in.
bool CListCtrl::SetItemText(int item, int subItem, const wchar_t* text)
{
    LVITEMW row = {};
    row.iSubItem = subItem;
    row.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
    return ::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(item),
                          reinterpret_cast<LPARAM>(&row)) != 0;
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    // The control copies at most the buffer's size; grow until the text fits.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::vector<wchar_t> buffer(size, L'\0');
        LVITEMW row = {};
        row.iSubItem = subItem;
        row.pszText = buffer.data();
        row.cchTextMax = static_cast<int>(size);
        int length = static_cast<int>(::SendMessageW(
            m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&row)));
        // A result that fills the buffer may have been cut short, so it is retried: 255 characters
        // in the 256 buffer lead to a second read with 1024, while 254 are accepted at once.
        if (length < static_cast<int>(size) - 1) {
            return CString(buffer.data(), length);
        }
    }
    // Sizes run 256, 1024, 4096, 16384, 65536; a text of 65535 characters or more fits none of
    // them and yields an empty string.
    return CString();
}

bool CListCtrl::DeleteItem(int item)
{
    return ::SendMessageW(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(item), 0) != 0;
}

bool CListCtrl::DeleteAllItems()
{
    return ::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0) != 0;
}

int CListCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

int CListCtrl::GetSelectedCount() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0));
}

// The search excludes `start` itself, so feeding each result back in visits all matching rows
// until -1.
int CListCtrl::GetNextItem(int start, int flags) const
{
    return static_cast<int>(
        ::SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
}

// Only the bits in `mask` change: LVIS_SELECTED in the mask with a state of 0 deselects. An item
// of -1 applies the change to all rows.
bool CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEMW row = {};
    row.stateMask = mask;
    row.state = state;
    return ::SendMessageW(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                          reinterpret_cast<LPARAM>(&row)) != 0;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    return static_cast<UINT>(
        ::SendMessageW(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
}

// A wParam of 0 means no mask, so `style` replaces the whole extended style; include the bits to
// keep. Returns the previous style.
DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    return static_cast<DWORD>(::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
}

bool CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMW row = {};
    // With LVIF_PARAM alone, the row's text and state stay as they are.
    row.mask = LVIF_PARAM;
    row.iItem = item;
    row.lParam = static_cast<LPARAM>(data);
    return ::SendMessageW(m_hWnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&row)) != FALSE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEMW row = {};
    row.mask = LVIF_PARAM;
    row.iItem = item;
    if (::SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row)) == FALSE) {
        return 0;
    }
    return static_cast<DWORD_PTR>(row.lParam);
}
