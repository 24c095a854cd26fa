// Windowed-test harness: pumping, scripted modal runs, key presses and screenshots.
#include "win/support/WinTestHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include <commctrl.h>

#include "Quillon/res/resource.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/ListBox.h"
#include "framework/ui/Wnd.h"
#include "tools/screenshot/Screenshot.h"

namespace {

bool PumpOne()
{
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    if (!AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

// The scripted modal run in progress (one at a time; scripts may run nested plain pumps).
struct ModalScript
{
    CDialog* dialog = nullptr;
    std::function<void(CDialog&)> script;
    UINT_PTR startTimer = 0;
    UINT_PTR deadlineTimer = 0;
    bool timedOut = false;
};
ModalScript* g_script = nullptr;

void CALLBACK StartScript(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    if (g_script == nullptr || g_script->startTimer != timer) {
        return;
    }
    g_script->startTimer = 0;
    if (g_script->dialog->m_hWnd == nullptr) {
        return;
    }
    auto script = std::move(g_script->script);
    script(*g_script->dialog);
}

void CALLBACK EndAtDeadline(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    if (g_script == nullptr || g_script->deadlineTimer != timer) {
        return;
    }
    g_script->deadlineTimer = 0;
    g_script->timedOut = true;
    g_script->dialog->EndDialog(-1);
}

} // namespace

void PumpMessages()
{
    while (PumpOne()) {
    }
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        PumpMessages();
        if (condition()) {
            return true;
        }
        if (static_cast<int>(::GetTickCount() - start) >= timeoutMs) {
            return condition();
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool PumpUntilSeen(const std::function<bool()>& condition, int timeoutMs)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        while (PumpOne()) {
            if (condition()) {
                return true;
            }
        }
        if (condition()) {
            return true;
        }
        if (static_cast<int>(::GetTickCount() - start) >= timeoutMs) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(int ms)
{
    DWORD start = ::GetTickCount();
    while (static_cast<int>(::GetTickCount() - start) < ms) {
        PumpMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    PumpMessages();
}

INT_PTR RunModalScripted(CDialog& dialog, std::function<void(CDialog&)> script, int timeoutMs)
{
    ModalScript run;
    run.dialog = &dialog;
    run.script = std::move(script);
    ModalScript* outer = g_script;
    g_script = &run;
    // Thread timers fire inside any message loop, the dialog's own included.
    run.startTimer = ::SetTimer(nullptr, 0, 1, &StartScript);
    run.deadlineTimer = ::SetTimer(nullptr, 0, static_cast<UINT>(timeoutMs), &EndAtDeadline);
    INT_PTR result = dialog.RunModal();
    if (run.startTimer != 0) {
        ::KillTimer(nullptr, run.startTimer);
    }
    if (run.deadlineTimer != 0) {
        ::KillTimer(nullptr, run.deadlineTimer);
    }
    g_script = outer;
    EXPECT_FALSE(run.timedOut) << "the modal run of template " << dialog.GetTemplateId()
                               << " did not end within " << timeoutMs << " ms";
    return result;
}

void PressKey(HWND window, UINT virtualKey)
{
    ::SetFocus(window);
    UINT scan = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    ::PostMessageW(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    ::PostMessageW(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
    PumpMessages();
}

void TypeText(HWND window, const wchar_t* text)
{
    for (const wchar_t* ch = text; *ch != L'\0'; ++ch) {
        ::SendMessageW(window, WM_CHAR, *ch, 1);
    }
}

std::wstring WindowText(HWND window)
{
    int length = ::GetWindowTextLengthW(window);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(window, buffer.data(), length + 1);
    return std::wstring(buffer.data(), static_cast<size_t>(got));
}

namespace {

std::map<std::pair<HWND, UINT_PTR>, UINT>& LiveTimers()
{
    static std::map<std::pair<HWND, UINT_PTR>, UINT> timers;
    return timers;
}

void RecordTimer(CWnd::TimerEvent event, HWND window, UINT_PTR id, UINT elapse)
{
    auto& timers = LiveTimers();
    switch (event) {
    case CWnd::TimerEvent::Set:
        timers[{window, id}] = elapse;
        break;
    case CWnd::TimerEvent::Killed:
        timers.erase({window, id});
        break;
    case CWnd::TimerEvent::WindowEnded:
        std::erase_if(timers, [&](const auto& timer) { return timer.first.first == window; });
        break;
    }
}

// Watching starts before any test makes a window.
const bool g_watchingTimers = (CWnd::WatchTimers(&RecordTimer), true);

} // namespace

std::vector<UINT> TimerPeriods(HWND window)
{
    std::vector<UINT> periods;
    for (const auto& [key, elapse] : LiveTimers()) {
        if (key.first == window) {
            periods.push_back(elapse);
        }
    }
    return periods;
}

std::vector<std::wstring> TabCaptions(HWND tabs)
{
    std::vector<std::wstring> captions;
    const int count = static_cast<int>(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        ::SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        captions.emplace_back(text);
    }
    return captions;
}

namespace {

template <class List>
std::vector<std::wstring> RowsOf(const List& list, void (List::*getRow)(int, CString&) const)
{
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        (list.*getRow)(i, text);
        rows.emplace_back(text.GetString());
    }
    return rows;
}

} // namespace

std::vector<std::wstring> ListRows(const CListBox& list)
{
    return RowsOf(list, &CListBox::GetText);
}

std::vector<std::wstring> ListRows(const CComboBox& list)
{
    return RowsOf(list, &CComboBox::GetLBText);
}

std::wstring SelectedText(const CComboBox& list)
{
    CString text;
    if (list.GetCurSel() >= 0) {
        list.GetLBText(list.GetCurSel(), text);
    }
    return text.GetString();
}

bool IsMenuCommandGrayed(HMENU menu, UINT command)
{
    UINT state = ::GetMenuState(menu, command, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
}

std::wstring SaveScreenshot(HWND window, const wchar_t* name)
{
    // Tests run from <build>/bin; the pictures go beside it.
    std::vector<wchar_t> path(MAX_PATH * 4, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), length);
    for (int up = 0; up < 2; ++up) {
        size_t slash = folder.find_last_of(L"\\/");
        if (slash == std::wstring::npos) {
            return std::wstring();
        }
        folder.resize(slash);
    }
    folder += L"\\shots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring file = folder + L"\\" + name + L".png";
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
    return SaveWindowPng(window, file.c_str()) ? file : std::wstring();
}

std::ostream& operator<<(std::ostream& out, const FrameButtons& b)
{
    return out << "next " << b.next << " back " << b.back << " cancel " << b.cancel << " finish "
               << b.finish;
}

FrameButtons ReadFrameButtons(HWND frame)
{
    auto enabled = [&](int id) { return ::IsWindowEnabled(::GetDlgItem(frame, id)) != 0; };
    return {enabled(IDC_NEXT_BUTTON), enabled(IDC_PREV_BUTTON), enabled(IDC_CANCEL_BUTTON),
            enabled(IDC_FINISH_BUTTON)};
}
