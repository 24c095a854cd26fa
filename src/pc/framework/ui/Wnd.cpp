// CWnd: the handle map, the one window procedure and the thin window operations.
#include "framework/ui/Wnd.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/ui/WinApp.h"

namespace {

// HWND -> attached CWnd. Looked up for every message; workers never touch it.
struct HandleMap
{
    // FromHandlePermanent, Attach and Detach hold this only for their access to the map. It is not
    // held while a handler runs, since handlers look windows up again and the mutex is not
    // recursive.
    std::mutex lock;
    // The map does not own the objects. An entry has to go before its object dies, or the next
    // message to that window would reach freed memory.
    std::unordered_map<HWND, CWnd*> windows;
};

HandleMap& Handles()
{
    // Built on first use, so it is ready even for a window object that needs it during static
    // initialisation.
    static HandleMap map;
    return map;
}

// The message WindowProcThunk is handling now on this thread, for Default().
thread_local MSG t_currentMessage = {};

CWnd::TimerWatch g_timerWatch = nullptr;

// Signed client coordinates of a mouse message, as GET_X_LPARAM and GET_Y_LPARAM read them.
POINT MousePoint(LPARAM lParam)
{
    // The casts to short keep the sign: a low word of 0xFFFB becomes -5, a point left of the
    // client area, as can happen while the mouse is captured.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace

CWnd::~CWnd()
{
    // A wrapper from WrapHandle also has a handle but is not the registered object for it, so it
    // fails this test and leaves the window alone.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
    }
    // After a successful destroy, WM_NCDESTROY has already run Detach and m_hWnd is null. This
    // step covers wrappers and windows that could not be destroyed, so that no map entry outlives
    // the object.
    if (m_hWnd != nullptr) {
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    if (window == nullptr) {
        return nullptr;
    }
    HandleMap& map = Handles();
    std::lock_guard<std::mutex> hold(map.lock);
    auto found = map.windows.find(window);
    return found != map.windows.end() ? found->second : nullptr;
}

void CWnd::Attach(HWND window)
{
    m_hWnd = window;
    HandleMap& map = Handles();
    std::lock_guard<std::mutex> hold(map.lock);
    map.windows[window] = this;
}

void CWnd::Detach()
{
    if (m_hWnd != nullptr) {
        HandleMap& map = Handles();
        std::lock_guard<std::mutex> hold(map.lock);
        auto found = map.windows.find(m_hWnd);
        // The entry may belong to another object when a wrapper lets go of its handle; that one
        // has to stay.
        if (found != map.windows.end() && found->second == this) {
            map.windows.erase(found);
        }
    }
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

bool CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id)
{
    if (m_hWnd != nullptr) {
        return false;
    }
    // The object attaches only after this call returns, so messages sent during creation, such as
    // WM_CREATE, go to the class's own procedure and reach no handler here. The menu argument
    // carries the control id of a child window.
    HWND window = ::CreateWindowExW(
        exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), nullptr);
    if (window == nullptr) {
        return false;
    }
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return false;
    }
    return true;
}

bool CWnd::SubclassWindow(HWND window)
{
    // One object serves one window and the reverse. A second attachment would overwrite the map
    // entry and cut the first object off from its messages.
    if (m_hWnd != nullptr || window == nullptr || FromHandlePermanent(window) != nullptr) {
        return false;
    }
    // The map entry comes before the swap of the procedure. The other way round, a message
    // arriving in between would find no object in WindowProcThunk and go to ::DefWindowProcW, past
    // the control's own procedure.
    Attach(window);
    m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WindowProcThunk)));
    return true;
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (parent == nullptr || parent->m_hWnd == nullptr) {
        return false;
    }
    // A missing control gives a null handle, which SubclassWindow refuses.
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    // Kept in a local because Detach clears m_hWnd. The old procedure must likewise be put back
    // before Detach clears m_pfnSuper.
    HWND window = m_hWnd;
    if (window != nullptr && m_pfnSuper != nullptr) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    Detach();
    return window;
}

bool CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr) {
        return false;
    }
    // The window receives WM_NCDESTROY inside this call, so the object may already be detached, or
    // deleted by its PostNcDestroy, when it returns. No member may be used after it.
    return ::DestroyWindow(m_hWnd) != FALSE;
}

LRESULT CALLBACK CWnd::WindowProcThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(window);
    if (wnd == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    MSG previous = t_currentMessage;
    t_currentMessage = MSG{window, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    if (message == WM_NCDESTROY) {
        // The original procedure frees its own state first; then the object lets go of the
        // window, and may delete itself in PostNcDestroy.
        result = wnd->DefWindowProc(message, wParam, lParam);
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) ==
                &CWnd::WindowProcThunk &&
            wnd->m_pfnSuper != nullptr) {
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_pfnSuper));
        }
        if (g_timerWatch != nullptr) {
            g_timerWatch(TimerEvent::WindowEnded, window, 0, 0);
        }
        wnd->Detach();
        wnd->PostNcDestroy();
    } else {
        result = wnd->WindowProc(message, wParam, lParam);
    }
    t_currentMessage = previous;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stays 0 when a handler takes the message without giving a result, as with WM_COMMAND or
    // WM_TIMER.
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Runs before the switch, so an override can take even the messages listed below and keep
    // their handlers from being called.
    if (OnMessage(message, wParam, lParam, result)) {
        return true;
    }
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_NOTIFY:
        return OnNotify(wParam, lParam, result);
    case WM_TIMER:
        // Handlers without a return value count as having taken the message, and DefWindowProc is
        // not run afterwards. An override that still wants the original behaviour has to call
        // Default() itself; calling it here as well would run it twice.
        OnTimer(static_cast<UINT_PTR>(wParam));
        return true;
    case WM_PAINT:
        OnPaint();
        return true;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return true;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The seven messages have consecutive numbers in the order of the CTLCOLOR_ constants, so
        // subtracting the first gives the type: WM_CTLCOLORSTATIC, 0x0138 less 0x0132, is 6, which
        // is CTLCOLOR_STATIC.
        HWND child = reinterpret_cast<HWND>(lParam);
        CWnd* control = FromHandlePermanent(child);
        // For WM_CTLCOLORDLG the handle is the dialog itself, so control equals this and the
        // question goes directly to OnCtlColor.
        if (control != nullptr && control != this &&
            control->OnChildNotify(message, wParam, lParam, result)) {
            return true;
        }
        *result = reinterpret_cast<LRESULT>(
            OnCtlColor(reinterpret_cast<HDC>(wParam), child, message - WM_CTLCOLORMSGBOX));
        return true;
    }
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), MousePoint(lParam));
        return true;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), MousePoint(lParam));
        return true;
    case WM_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam))) {
            *result = TRUE;
            return true;
        }
        // Lets DefWindowProc run, which picks the cursor.
        return false;
    case WM_QUERYDRAGICON:
        *result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
        return true;
    case WM_DESTROY:
        // The object is still attached and the child windows still exist at this point, so a
        // handler can read its controls for the last time.
        OnDestroy();
        return true;
    default:
        return false;
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // There is no saved procedure when the object was attached through Attach alone; the system
    // default then stands in.
    if (m_pfnSuper != nullptr) {
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Replays the message as it arrived: arguments that a handler has changed locally are not
    // passed on. It makes sense only inside a handler, since the stored message is all zero when
    // none is being handled.
    return DefWindowProc(t_currentMessage.message, t_currentMessage.wParam,
                         t_currentMessage.lParam);
}

bool CWnd::PreTranslateMessage(MSG*)
{
    return false;
}

bool CWnd::OnMessage(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}

bool CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A menu or accelerator command has a zero lParam. The lookup then gives null and the result
    // is false, so the command goes on to DefWindowProc unless an override takes it.
    CWnd* control = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
    LRESULT ignored = 0;
    return control != nullptr && control != this &&
           control->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored);
}

bool CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr) {
        return false;
    }
    CWnd* control = FromHandlePermanent(header->hwndFrom);
    return control != nullptr && control != this &&
           control->OnChildNotify(WM_NOTIFY, wParam, lParam, result);
}

bool CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

HBRUSH CWnd::OnCtlColor(HDC, HWND, UINT)
{
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnLButtonDown(UINT, POINT)
{
    Default();
}

void CWnd::OnLButtonUp(UINT, POINT)
{
    Default();
}

bool CWnd::OnSetCursor(HWND, UINT, UINT)
{
    // False sends the message on to DefWindowProc through OnWndMsg, so Default() must not be
    // called here too.
    return false;
}

HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

bool CWnd::ShowWindow(int command)
{
    // The result tells whether the window was visible before, not whether the call worked.
    return ::ShowWindow(m_hWnd, command) != FALSE;
}

bool CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd) != FALSE;
}

bool CWnd::EnableWindow(bool enable)
{
    return ::EnableWindow(m_hWnd, enable ? TRUE : FALSE) != FALSE;
}

bool CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd) != FALSE;
}

void CWnd::SetWindowText(const wchar_t* text)
{
    ::SetWindowTextW(m_hWnd, text != nullptr ? text : L"");
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthW(m_hWnd);
}

void CWnd::GetWindowText(CString& text) const
{
    int length = GetWindowTextLength();
    // One extra character holds the terminator: for "Quit" the length is 4, and both the buffer
    // and the count passed are 5.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(m_hWnd, buffer.data(), length + 1);
    // The count actually copied decides, because the length asked for beforehand may be larger
    // than the real text.
    text = CString(buffer.data(), got);
}

CString CWnd::GetWindowText() const
{
    CString text;
    GetWindowText(text);
    return text;
}

HFONT CWnd::GetFont() const
{
    return reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
}

void CWnd::SetFont(HFONT font, bool redraw)
{
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
}

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = GetStyle();
    // Bits are removed first and added second, so a bit in both masks ends up set. Style
    // 0x50000000 with remove 0x10000000 and add 0x1 becomes 0x40000001.
    DWORD changed = (style & ~remove) | add;
    if (changed == style) {
        // False means that the style already was as asked.
        return false;
    }
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // The system caches frame data, so a change to border or caption bits shows only after a call
    // with SWP_FRAMECHANGED in swpFlags. With 0 the bits are merely stored.
    if (swpFlags != 0) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    }
    return true;
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = GetExStyle();
    // The same order as in ModifyStyle: a bit in both masks ends up set.
    DWORD changed = (style & ~remove) | add;
    if (changed == style) {
        return false;
    }
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (swpFlags != 0) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    }
    return true;
}

bool CWnd::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    return ::MoveWindow(m_hWnd, x, y, width, height, repaint ? TRUE : FALSE) != FALSE;
}

bool CWnd::SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags) != FALSE;
}

void CWnd::GetClientRect(RECT* rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(RECT* rect) const
{
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::ScreenToClient(RECT* rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ClientToScreen(RECT* rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::Invalidate(bool erase)
{
    ::InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

bool CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags)
{
    return ::RedrawWindow(m_hWnd, rect, region, flags) != FALSE;
}

HWND CWnd::SetFocus()
{
    return ::SetFocus(m_hWnd);
}

bool CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd) != FALSE;
}

HICON CWnd::SetIcon(HICON icon, bool big)
{
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                                                  reinterpret_cast<LPARAM>(icon)));
}

HMENU CWnd::GetSystemMenu(bool revert) const
{
    // With revert set, the system resets the menu and returns null, so a caller that wants the
    // handle passes false.
    return ::GetSystemMenu(m_hWnd, revert ? TRUE : FALSE);
}

HDC CWnd::GetDC()
{
    return ::GetDC(m_hWnd);
}

int CWnd::ReleaseDC(HDC dc)
{
    return ::ReleaseDC(m_hWnd, dc);
}

CWnd* CWnd::GetParent()
{
    return WrapHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    // A null parent makes the window a child of the desktop. The result stands for the previous
    // parent, not the new one.
    return WrapHandle(::SetParent(m_hWnd, parent != nullptr ? parent->m_hWnd : nullptr));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window the system would post to the calling thread instead.
    if (m_hWnd == nullptr) {
        return false;
    }
    return ::PostMessageW(m_hWnd, message, wParam, lParam) != FALSE;
}

void CWnd::WatchTimers(TimerWatch watch)
{
    g_timerWatch = watch;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    const UINT_PTR set = ::SetTimer(m_hWnd, id, elapse, nullptr);
    if (set != 0 && g_timerWatch != nullptr) {
        g_timerWatch(TimerEvent::Set, m_hWnd, set, elapse);
    }
    return set;
}

bool CWnd::KillTimer(UINT_PTR id)
{
    const bool killed = ::KillTimer(m_hWnd, id) != FALSE;
    if (killed && g_timerWatch != nullptr) {
        g_timerWatch(TimerEvent::Killed, m_hWnd, id, 0);
    }
    return killed;
}

CWnd* CWnd::WrapHandle(HWND window)
{
    if (window == nullptr) {
        return nullptr;
    }
    // The attached object comes first, so that callers get the one whose overrides handle the
    // window's messages.
    if (CWnd* attached = FromHandlePermanent(window)) {
        return attached;
    }
    // One wrapper is kept for each handle, so repeated lookups of a control return the same
    // pointer instead of allocating again.
    std::unique_ptr<CWnd>& wrapper = m_wrappers[window];
    if (!wrapper) {
        wrapper = std::make_unique<CWnd>();
    }
    // Not attached: the wrapper only carries the handle and never destroys the window.
    wrapper->m_hWnd = window;
    return wrapper.get();
}

CWnd* CWnd::GetDlgItem(int id)
{
    return WrapHandle(::GetDlgItem(m_hWnd, id));
}

void CWnd::SetDlgItemText(int id, const wchar_t* text)
{
    ::SetDlgItemTextW(m_hWnd, id, text != nullptr ? text : L"");
}

CString CWnd::GetDlgItemText(int id) const
{
    // WrapHandle changes m_wrappers and cannot be called from a const method, so the text is read
    // through the bare handle.
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (item == nullptr) {
        return CString();
    }
    int length = ::GetWindowTextLengthW(item);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(item, buffer.data(), length + 1);
    return CString(buffer.data(), got);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    ::CheckDlgButton(m_hWnd, id, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return ::IsDlgButtonChecked(m_hWnd, id);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
}

bool AfxPreTranslateMessage(MSG* msg)
{
    // A message posted to the thread has no window; the loop is then skipped and the message is
    // dispatched normally.
    for (HWND window = msg->hwnd; window != nullptr; window = ::GetParent(window)) {
        CWnd* wnd = CWnd::FromHandlePermanent(window);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg)) {
            return true;
        }
        // For an owned top-level window ::GetParent returns the owner. Without this stop, a key
        // pressed in a dialog would also be offered to the window behind it.
        if ((::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0) {
            break;
        }
    }
    return false;
}
