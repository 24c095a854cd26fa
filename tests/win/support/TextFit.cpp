// Measuring a dialog's static texts against their controls.
#include "win/support/TextFit.h"

#include "kits/XHTMLStatic.h"
#include "win/support/WinTestHarness.h"

std::vector<std::wstring> CutTexts(HWND dialog, bool shownOnly)
{
    std::vector<std::wstring> cut;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, 16);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        const LONG kind = style & SS_TYPEMASK;
        const std::wstring text = WindowText(child);
        if (_wcsicmp(className, L"Static") != 0 || text.empty() ||
            (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT) ||
            (shownOnly && !::IsWindowVisible(child))) {
            continue;
        }
        RECT client = {};
        ::GetClientRect(child, &client);
        RECT needed = {0, 0, client.right, 0};
        HDC dc = ::GetDC(child);
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(child, WM_GETFONT, 0, 0)));
        ::DrawTextW(dc, text.c_str(), -1, &needed,
                    DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS |
                        ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0));
        ::SelectObject(dc, old);
        ::ReleaseDC(child, dc);
        if (needed.right > client.right || needed.bottom > client.bottom) {
            cut.push_back(text);
        }
    }
    return cut;
}

std::vector<std::wstring> CutHtmlTexts(HWND dialog)
{
    std::vector<std::wstring> cut;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        auto* html = dynamic_cast<CXHTMLStatic*>(CWnd::FromHandlePermanent(child));
        if (html == nullptr || !::IsWindowVisible(child)) {
            continue;
        }
        RECT client = {};
        ::GetClientRect(child, &client);
        for (const CXHTMLStatic::Run& run : html->GetLayout()) {
            if (run.rect.right > client.right || run.rect.bottom > client.bottom) {
                cut.push_back(run.text.GetString());
            }
        }
    }
    return cut;
}
