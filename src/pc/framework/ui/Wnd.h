// CWnd: a window object over an HWND, with one window procedure that dispatches to virtual
// handlers.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "framework/core/CString.h"

// A CWnd is "permanent" while it is attached to its window (created by it or subclassed): the
// window's messages then arrive at WindowProc, which calls the handlers below; what a handler
// does not take goes to the window's original procedure. A CWnd that only wraps a handle (see
// GetDlgItem) receives nothing.
//
// Every handler runs on the thread that owns the window, the user-interface thread. Worker threads
// may only call PostMessage.
class CWnd
{
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Destroys a window that is still attached (its derived handlers no longer run by then).
    virtual ~CWnd();

    HWND m_hWnd = nullptr;

    // The attached CWnd of `window`, or null.
    static CWnd* FromHandlePermanent(HWND window);

    // Creates a window of a registered class (a standard control class) and attaches to it.
    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id);
    // Attaches to an existing window and routes its messages through this object.
    bool SubclassWindow(HWND window);
    bool SubclassDlgItem(UINT id, CWnd* parent);
    // Gives the window its original procedure back and detaches; returns the window.
    HWND UnsubclassWindow();
    bool DestroyWindow();

    // --- Message entry points -------------------------------------------------------------------

    // The whole handling of one message: OnWndMsg, else DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Calls the handler of `message`; false when none took it (then DefWindowProc runs).
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The window's original procedure (the control's or the dialog manager's).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc with the message being handled now.
    LRESULT Default();
    // Called by the message loop for a message to this window or one of its children before it is
    // dispatched, innermost window first; true consumes the message.
    virtual bool PreTranslateMessage(MSG* msg);

    // --- Handlers: override to take a message; the defaults run Default()
    // --------------------------

    // Any message, before the handlers below: messages of one's own (WM_APP + n, WM_USER + n).
    // True when handled; *result is then the message's result.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // WM_COMMAND: a menu command, or a control notification (lParam the control). The default
    // offers a notification to the control first (OnChildNotify). True when handled.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY (lParam an NMHDR*): as OnCommand, the control first.
    virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification of this control to its parent (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*), offered
    // to the control before the parent; true keeps it from the parent.
    virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnPaint();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    // WM_CTLCOLOR*: the brush for `child`; ctlType is CTLCOLOR_STATIC, CTLCOLOR_EDIT, ...
    virtual HBRUSH OnCtlColor(HDC dc, HWND child, UINT ctlType);
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    // WM_SETCURSOR: true when the handler set the cursor itself (the system's choice is skipped).
    virtual bool OnSetCursor(HWND window, UINT hitTest, UINT message);
    virtual HCURSOR OnQueryDragIcon();
    virtual void OnDestroy();
    // After the window is gone and this object detached (WM_NCDESTROY).
    virtual void PostNcDestroy() {}

    // --- Window operations
    // ------------------------------------------------------------------------

    bool ShowWindow(int command);
    bool IsWindowVisible() const;
    // Returns whether the window was disabled before.
    bool EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    void SetWindowText(const wchar_t* text);
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;
    HFONT GetFont() const;
    void SetFont(HFONT font, bool redraw = true);
    int GetDlgCtrlID() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    bool ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    bool MoveWindow(int x, int y, int width, int height, bool repaint = true);
    bool SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(RECT* rect) const;
    void Invalidate(bool erase = true);
    void UpdateWindow();
    bool RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HWND SetFocus();
    bool IsIconic() const;
    HICON SetIcon(HICON icon, bool big);
    // The window menu; revert restores the system's own.
    HMENU GetSystemMenu(bool revert) const;
    HDC GetDC();
    int ReleaseDC(HDC dc);
    // The parent as a CWnd (the attached object, or a wrapper this window keeps).
    CWnd* GetParent();
    CWnd* SetParent(CWnd* parent);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Any thread; false when there is no window (nothing is posted then).
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // WM_TIMER `id` every `elapse` ms to this window; returns the id, 0 on failure.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    bool KillTimer(UINT_PTR id);
    // Tests see every timer set and killed, and a window's end (which ends its timers), instead
    // of timing ticks; null, the default, watches nothing. UI thread only.
    enum class TimerEvent
    {
        Set,
        Killed,
        WindowEnded
    };
    using TimerWatch = void (*)(TimerEvent event, HWND window, UINT_PTR id, UINT elapse);
    static void WatchTimers(TimerWatch watch);

    // --- Children by control id
    // -------------------------------------------------------------------

    // The child's attached object, else a handle wrapper owned by this window (valid while this
    // object lives); null when there is no such child.
    CWnd* GetDlgItem(int id);
    void SetDlgItemText(int id, const wchar_t* text);
    CString GetDlgItemText(int id) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    // A handle wrapper for `window` when it has no attached object; owned by this window.
    CWnd* WrapHandle(HWND window);
    // Attaches without changing the window procedure (the procedure already is ours).
    void Attach(HWND window);
    void Detach();

    static LRESULT CALLBACK WindowProcThunk(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);

    WNDPROC m_pfnSuper = nullptr;

private:
    std::map<HWND, std::unique_ptr<CWnd>> m_wrappers;
};

// Offers `msg` to the PreTranslateMessage of every attached window from its target up to the
// top-level window; true when one consumed it. Every message loop calls it before dispatching.
bool AfxPreTranslateMessage(MSG* msg);
