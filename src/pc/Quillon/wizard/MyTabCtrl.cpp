// CMyTabCtrl: placement of the hosted windows, tab switching, themed colours and focus stepping.
#include "Quillon/wizard/MyTabCtrl.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "framework/ui/Button.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/Static.h"
#include "kits/XHTMLStatic.h"

namespace {

// The style bits every hosted window may carry; what is left tells a plain push button.
constexpr DWORD kCommonStyles = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Measures with the font selected in `dc` at the time of the call, so a caller that wants another
// font must select it first. A failed measurement leaves the size at 0 x 0.
SIZE TextSize(HDC dc, const wchar_t* text)
{
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    return size;
}

} // namespace

CMyTabCtrl::~CMyTabCtrl()
{
    if (m_hBackgroundBrush != nullptr) {
        ::DeleteObject(m_hBackgroundBrush);
    }
    // A page deleted with its window still up destroys this window only after this object's
    // handlers are gone, so OnDestroy may not have run.
    DeleteWindows();
}

BOOL CMyTabCtrl::QueryAppThemed()
{
    // From the system folder only: a bare name would also search the current directory.
    HMODULE uxTheme = ::LoadLibraryExW(L"UxTheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (uxTheme == nullptr) {
        return FALSE;
    }
    BOOL themed = FALSE;
    using IsAppThemedFn = BOOL(WINAPI*)();
    auto isAppThemed = reinterpret_cast<IsAppThemedFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(uxTheme, "IsAppThemed")));
    if (isAppThemed != nullptr) {
        // The result is taken before FreeLibrary, because the function pointer must not be called
        // once the library may be unloaded.
        themed = isAppThemed();
    }
    ::FreeLibrary(uxTheme);
    return themed;
}

void CMyTabCtrl::InitTheme()
{
    m_currentTab = 0;
    SetLast(0, 0, 0, 0);
    m_focusIndex = -1;
    if (m_hBackgroundBrush != nullptr) {
        ::DeleteObject(m_hBackgroundBrush);
    }
    // Cleared before anything below can return or throw, so an unthemed or failed run leaves null,
    // which OnCtlColor and the destructor test for.
    m_hBackgroundBrush = nullptr;
    try {
        m_bThemed = QueryAppThemed();
        if (!m_bThemed) {
            return;
        }
        // The body colour as the themed control paints it, for static children drawn on it.
        RECT window = {};
        GetWindowRect(&window);
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        HDC dc = GetDC();
        HDC memory = ::CreateCompatibleDC(dc);
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        // The control paints itself, frame included, into the memory bitmap, so nothing has to be
        // visible on screen for the pixel at (5, 5) to be read.
        SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                    PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        m_hBackgroundBrush = ::CreateSolidBrush(::GetPixel(memory, 5, 5));
        ::SelectObject(memory, previous);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ReleaseDC(dc);
    } catch (...) {
        // The control then draws its children in their default colours.
    }
}

// Resolves x and y independently from the last stored rectangle. With a last window of left 40,
// top 30, right 106, bottom 50, kBelow | kSameLeft gives (40, 50) and kRightOf | kSameTop gives
// (106, 30). The Add methods then put their own offsets on top.
POINT CMyTabCtrl::ReferencePoint(UINT flags)
{
    RECT client = {};
    GetClientRect(&client);
    POINT point = {client.left + 10, client.top + 30};
    if ((flags & kSameLeft) != 0) {
        point.x = m_lastLeft;
    } else if ((flags & kRightOf) != 0) {
        point.x = m_lastRight;
    }
    if ((flags & kSameTop) != 0) {
        point.y = m_lastTop;
    } else if ((flags & kBelow) != 0) {
        point.y = m_lastBottom;
    }
    return point;
}

void CMyTabCtrl::SetLast(int left, int top, int right, int bottom)
{
    m_lastLeft = left;
    m_lastTop = top;
    m_lastRight = right;
    m_lastBottom = bottom;
}

CWnd* CMyTabCtrl::AddWindow(CWnd* window, int tab, UINT flags, int yOffset)
{
    POINT point = ReferencePoint(flags);
    point.y += yOffset;
    point.x += 10;
    RECT rect = {};
    // These are screen coordinates, so only their differences are used; the position comes from
    // the reference point.
    window->GetWindowRect(&rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // The new parent must be set before the move, since MoveWindow reads a child's position in its
    // parent's client coordinates.
    window->SetParent(this);
    window->MoveWindow(point.x, point.y, width, height, false);
    window->ShowWindow(tab == 0 ? SW_SHOW : SW_HIDE);
    SetLast(point.x, point.y, point.x + width, point.y + height);
    // Windows added this way are not focusable, so OnStepFocus passes over them.
    m_windows.push_back(HostedWindow<CWnd>{window, tab, FALSE});
    return window;
}

CComboBox* CMyTabCtrl::AddComboBox(UINT id, int tab, int yOffset)
{
    auto* box = new CComboBox;
    box->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, RECT{0, 0, 300, 100}, this,
                id);
    // The font is set before AddWindow measures the box, because the closed height of a combo box
    // follows its font.
    box->SetFont(GetFont());
    AddWindow(box, tab, kBelow, yOffset);
    return box;
}

CXHTMLStatic* CMyTabCtrl::AddHtmlText(UINT id, UINT flags)
{
    auto* text = new CXHTMLStatic;
    text->Create(L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 350, 30}, this, id);
    text->SetFont(GetFont());
    AddWindow(text, 1, flags, 20);
    return text;
}

CButton* CMyTabCtrl::AddRadioButton(UINT flags, const wchar_t* caption, UINT id)
{
    POINT point = ReferencePoint(flags);
    // The indent is added to whichever x the flags chose. With client left 0, kBelow alone puts
    // each button at 10 + 30 = 40, while kSameLeft after a button at 40 gives 70.
    point.x += 30;
    HDC dc = GetDC();
    // The caption is measured in the font the button gets below; the previous font goes back
    // before the context is released.
    HGDIOBJ previous = ::SelectObject(dc, GetFont());
    const SIZE size = TextSize(dc, caption);
    ::SelectObject(dc, previous);
    ReleaseDC(dc);
    // The extra 16 pixels of width leave room for the radio mark. A caption of 50 x 16 at (40, 30)
    // gives right 106 and bottom 50.
    const RECT rect = {point.x, point.y, point.x + size.cx + 16, point.y + size.cy + 4};
    auto* button = new CButton;
    button->Create(caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, rect, this,
                   id);
    button->SetFont(GetFont());
    button->ShowWindow(SW_HIDE);
    button->SetCheck(BST_UNCHECKED);
    SetLast(rect.left, rect.top, rect.right, rect.bottom);
    m_windows.push_back(HostedWindow<CWnd>{button, 1, TRUE});
    return button;
}

CButton* CMyTabCtrl::AddGroupBox(UINT flags, const wchar_t* caption, UINT id, int yOffset)
{
    POINT point = ReferencePoint(flags);
    point.y += yOffset;
    const RECT rect = {point.x, point.y, point.x + 375, point.y + 80};
    auto* box = new CButton;
    box->Create(caption, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, rect, this, id);
    box->SetFont(GetFont());
    box->ShowWindow(SW_HIDE);
    // The whole frame becomes the last window: kBelow then places the next one under the box,
    // while kSameTop | kSameLeft starts from its top left corner.
    SetLast(rect.left, rect.top, rect.right, rect.bottom);
    m_windows.push_back(HostedWindow<CWnd>{box, 1, FALSE});
    return box;
}

CStatic* CMyTabCtrl::AddVehicleMakeLabel()
{
    const wchar_t kText[] = L"Vehicle Make";
    RECT client = {};
    GetClientRect(&client);
    // Measured in the control's own context, whose font is not the one the label gets.
    HDC dc = GetDC();
    const SIZE size = TextSize(dc, kText);
    ReleaseDC(dc);
    const int left = client.left + 10;
    const int top = client.top + 30;
    const RECT rect = {left, top, left + size.cx, top + size.cy + 4};
    auto* label = new CStatic;
    label->Create(kText, WS_CHILD | WS_VISIBLE, rect, this, 0);
    label->SetFont(GetFont());
    label->ShowWindow(SW_SHOW);
    // Starts the chain for tab 0: with client origin (0, 0) and a text height of 16, the bottom is
    // 30 + 16 + 4 = 50, which is where a following kBelow window has its reference.
    SetLast(rect.left, rect.top, rect.right, rect.bottom);
    m_windows.push_back(HostedWindow<CWnd>{label, 0, FALSE});
    return label;
}

void CMyTabCtrl::SelectTab(int index)
{
    // Reset even when the tab stays the same, so the next Down key searches from the first window
    // again.
    m_focusIndex = -1;
    if (index == m_currentTab) {
        return;
    }
    const int old = m_currentTab;
    m_currentTab = index;
    // Differs when code rather than the user picks the tab. SetCurSel sends no TCN_SELCHANGE, so
    // this does not come back through OnChildNotify.
    if (GetCurFocus() != index) {
        SetCurSel(index);
    }
    for (const HostedWindow<CWnd>& hosted : m_windows) {
        if (hosted.tab == old) {
            hosted.window->ShowWindow(SW_HIDE);
        }
    }
    for (const HostedWindow<CWnd>& hosted : m_windows) {
        if (hosted.tab == index) {
            hosted.window->ShowWindow(SW_SHOW);
        }
    }
}

bool CMyTabCtrl::PreTranslateMessage(MSG* msg)
{
    switch (msg->message) {
    case WM_KEYDOWN:
        switch (msg->wParam) {
        case VK_DOWN:
            // Posted rather than called, so the focus moves in a later turn of the message loop,
            // through OnMessage and OnStepFocus. Returning true keeps the key from the focused
            // window.
            PostMessage(WM_TABITEM_STEPFOCUS, 0, 0);
            return true;
        case VK_UP:
            PostMessage(WM_TABITEM_STEPFOCUS, 1, 0);
            return true;
        case VK_TAB:
        case VK_LEFT:
        case VK_RIGHT:
            // These keys can move the focus without OnStepFocus, so the remembered index would no
            // longer match it.
            m_focusIndex = -1;
            return false;
        case VK_ESCAPE:
            // The wizard does not close while the focus is in here.
            return true;
        default:
            return false;
        }
    case WM_KEYUP:
        if (msg->wParam == VK_SPACE) {
            // The release itself still goes to the button, since false is returned; OnItemClick
            // runs afterwards, when the posted message is fetched.
            PostMessage(WM_TABITEM_CLICK, reinterpret_cast<WPARAM>(msg->hwnd), 1);
        }
        return false;
    case WM_LBUTTONUP:
        PostMessage(WM_TABITEM_CLICK, reinterpret_cast<WPARAM>(msg->hwnd), 0);
        return false;
    default:
        return false;
    }
}

bool CMyTabCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TABITEM_STEPFOCUS) {
        *result = OnStepFocus(wParam, lParam);
        return true;
    }
    if (message == WM_TABITEM_CLICK) {
        *result = OnItemClick(wParam, lParam);
        return true;
    }
    return CTabCtrl::OnMessage(message, wParam, lParam, result);
}

bool CMyTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE) {
        SelectTab(GetCurFocus());
        *result = 0;
        return true;
    }
    return CTabCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CMyTabCtrl::OnLButtonDown(UINT, POINT)
{
    // The control must handle the press first, so that GetCurFocus below returns the newly clicked
    // tab. If a notification has already switched it, SelectTab only resets the focus index.
    Default();
    SelectTab(GetCurFocus());
}

HBRUSH CMyTabCtrl::OnCtlColor(HDC dc, HWND child, UINT ctlType)
{
    HBRUSH brush = CTabCtrl::OnCtlColor(dc, child, ctlType);
    if (m_bThemed && ctlType == CTLCOLOR_STATIC && m_hBackgroundBrush != nullptr) {
        ::SetBkMode(dc, TRANSPARENT);
        // The control keeps ownership: the same brush is returned for each paint and must not be
        // deleted by the receiver.
        return m_hBackgroundBrush;
    }
    return brush;
}

// Searches m_windows from the neighbour of m_focusIndex for a focusable, enabled window of the
// current tab, without wrapping. With a group box at 0 and radio buttons at 1 to 3, the first Down
// skips 0 and focuses 1. Up from 1 finds only the box, so focus and index stay as they are.
LRESULT CMyTabCtrl::OnStepFocus(WPARAM wParam, LPARAM)
{
    const int count = static_cast<int>(m_windows.size());
    if (count == 0) {
        return 0;
    }
    const int current = GetCurFocus();
    const bool forward = wParam == 0;
    int i = forward ? m_focusIndex + 1 : m_focusIndex - 1;
    // Keeps the start inside the list: Down from the last index 3 gives 4, clamped to 3, and Up
    // from -1 gives -2, clamped to 0.
    i = std::min(i, count - 1);
    i = std::max(i, 0);
    // Disabled windows cannot take the focus, so the search passes over them.
    for (; forward ? i < count : i >= 0; i += forward ? 1 : -1) {
        const HostedWindow<CWnd>& hosted = m_windows[static_cast<size_t>(i)];
        if (hosted.tab == current && hosted.focusable && hosted.window->IsWindowEnabled()) {
            hosted.window->SetFocus();
            m_focusIndex = i;
            return 0;
        }
    }
    return 0;
}

LRESULT CMyTabCtrl::OnItemClick(WPARAM wParam, LPARAM lParam)
{
    HWND window = reinterpret_cast<HWND>(wParam);
    if (window == nullptr) {
        return 0;
    }
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    // Cursor and rectangle are both in screen coordinates. A mouse release dragged off the button
    // does not count as a click, while Space passes lParam 1 because the cursor may be anywhere.
    const bool inside = cursor.x > rect.left && cursor.x < rect.right && cursor.y > rect.top &&
                        cursor.y < rect.bottom;
    // Any style bit beyond the common ones defeats the match below, so radio buttons, group boxes
    // and disabled push buttons are not reported to the parent.
    const DWORD kind = static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)) & ~kCommonStyles;
    if ((inside || lParam != 0) && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON)) {
        ::PostMessageW(::GetParent(m_hWnd), WM_TABITEM_CLICK,
                       static_cast<WPARAM>(::GetDlgCtrlID(window)), 0);
    }
    return 0;
}

void CMyTabCtrl::OnDestroy()
{
    Default();
    // WM_DESTROY reaches a parent before its children, so the hosted windows still exist here and
    // can be destroyed along with their objects.
    DeleteWindows();
}

void CMyTabCtrl::DeleteWindows()
{
    for (HostedWindow<CWnd>& hosted : m_windows) {
        hosted.window->DestroyWindow();
        delete hosted.window;
    }
    // Emptying the list lets the destructor call this again after OnDestroy without deleting a
    // window twice.
    m_windows.clear();
}
