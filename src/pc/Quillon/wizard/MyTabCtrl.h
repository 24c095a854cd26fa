// CMyTabCtrl: the legacy settings page's tab control, which creates, places and switches the
// windows of its tabs and steps the focus through them with the Up and Down keys.
#pragma once

#include <windows.h>

#include <vector>

#include "Quillon/config/HostedWindow.h"
#include "framework/ui/TabCtrl.h"

class CButton;
class CComboBox;
class CStatic;
class CXHTMLStatic;

// Windows are placed one after another, each relative to the one placed just before (in the
// tab control's client coordinates), by the placement flags below; without a flag for an axis the
// reference is x = client left + 10, y = client top + 30 (below the tab headers). User-interface
// thread only.
class CMyTabCtrl : public CTabCtrl
{
public:
    // Placement flags, combined with OR.
    static constexpr UINT kBelow = 0x80000000;    // y = bottom of the previous window
    static constexpr UINT kRightOf = 0x40000000;  // x = right of the previous window
    static constexpr UINT kSameLeft = 0x20000000; // x = its left (wins over kRightOf)
    static constexpr UINT kSameTop = 0x10000000;  // y = its top (wins over kBelow)

    // To the control itself: wParam the window under a mouse-button or Space release, lParam 1
    // for Space, 0 for the mouse. To its parent: wParam the id of a clicked push button.
    static constexpr UINT WM_TABITEM_CLICK = WM_USER + 500;
    // To the control itself: wParam 0 focuses the next, 1 the previous focusable window.
    static constexpr UINT WM_TABITEM_STEPFOCUS = WM_USER + 501;

    CMyTabCtrl() = default;
    ~CMyTabCtrl() override;

    // Before the first window is added: resets the placement and focus state and reads whether
    // the application is themed (then samples the tab body's colour for static children).
    void InitTheme();

    // Places `window` (which the control then owns) by `flags`, 10 pixels right of and `yOffset`
    // below the reference point, makes the control its parent, shows it on tab 0 and hides it
    // otherwise. Returns the window.
    CWnd* AddWindow(CWnd* window, int tab, UINT flags, int yOffset);
    // A 300-pixel drop-down list, always below the previous window.
    CComboBox* AddComboBox(UINT id, int tab, int yOffset);
    // An empty 350 x 30 HTML text on tab 1, 20 pixels below the reference point.
    CXHTMLStatic* AddHtmlText(UINT id, UINT flags);
    // An automatic radio button on tab 1, 30 pixels right of the reference point, hidden and
    // unchecked; the arrow keys may focus it.
    CButton* AddRadioButton(UINT flags, const wchar_t* caption, UINT id);
    // A 375 x 80 group box on tab 1, `yOffset` below the reference point, hidden.
    CButton* AddGroupBox(UINT flags, const wchar_t* caption, UINT id, int yOffset);
    // The label "Vehicle Make" at the plain reference point of tab 0.
    CStatic* AddVehicleMakeLabel();

    // Shows the windows of tab `index` and hides those of the tab before; the focus index starts
    // again.
    void SelectTab(int index);

    bool PreTranslateMessage(MSG* msg) override;

    HBRUSH m_hBackgroundBrush = nullptr; // owned; the themed tab body's colour, null unthemed
    BOOL m_bThemed = FALSE;
    std::vector<HostedWindow<CWnd>> m_windows; // in the order they were added
    // The window placed last, in client coordinates.
    int m_lastBottom = 0;
    int m_lastRight = 0;
    int m_lastLeft = 0;
    int m_lastTop = 0;
    int m_currentTab = 0;
    int m_focusIndex = -1; // in m_windows; -1 for none

protected:
    // Whether visual themes are active for the application: "IsAppThemed" of the system's
    // UxTheme.dll, FALSE when either is missing.
    virtual BOOL QueryAppThemed();

    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The reflected TCN_SELCHANGE.
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    HBRUSH OnCtlColor(HDC dc, HWND child, UINT ctlType) override;
    // Destroys and deletes every hosted window.
    void OnDestroy() override;

    LRESULT OnStepFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnItemClick(WPARAM wParam, LPARAM lParam);

private:
    POINT ReferencePoint(UINT flags);
    void SetLast(int left, int top, int right, int bottom);
    void DeleteWindows();
};
