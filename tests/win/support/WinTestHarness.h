// Windowed-test harness: message pumping with deadlines, scripted modal runs, keys, screenshots,
// the rows of lists.
#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CComboBox;
class CDialog;
class CListBox;

// Handles the messages queued for this thread, through PreTranslateMessage as the program's
// loops do.
void PumpMessages();
// Pumps until `condition` holds or `timeoutMs` has passed; returns the condition's last value.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Like PumpUntil, but asks after every message: for a state that a later queued message replaces.
bool PumpUntilSeen(const std::function<bool()>& condition, int timeoutMs = 5000);
// Pumps for `ms` milliseconds: for checking that something does not happen.
void PumpFor(int ms);

// Runs `dialog` modally for real (CDialog::RunModal); `script` runs inside its message loop
// once the window exists and usually ends the dialog, directly or through the messages it sends.
// A run still open after `timeoutMs` is ended with -1 and the test fails.
INT_PTR RunModalScripted(CDialog& dialog, std::function<void(CDialog&)> script,
                         int timeoutMs = 10000);

// A key pressed and released on `window` (which gets the focus), posted and pumped through the
// message loop's PreTranslateMessage, so the dialog manager handles it as it does a real key.
void PressKey(HWND window, UINT virtualKey);
// Types `text` into `window` as WM_CHAR messages.
void TypeText(HWND window, const wchar_t* text);

std::wstring WindowText(HWND window);
// A tab control's captions, left to right.
std::vector<std::wstring> TabCaptions(HWND tabs);
// A list's rows, top to bottom.
std::vector<std::wstring> ListRows(const CListBox& list);
std::vector<std::wstring> ListRows(const CComboBox& list);
// The text of a combo box's selected row; empty when none is selected.
std::wstring SelectedText(const CComboBox& list);
bool IsMenuCommandGrayed(HMENU menu, UINT command);

// The periods (ms) of the timers `window` has running now, by timer id order: a timer's period
// is checked here, not by timing its ticks on a busy machine.
std::vector<UINT> TimerPeriods(HWND window);

// Saves what `window` shows as <build folder>/shots/<name>.png; returns the path, empty on
// failure.
std::wstring SaveScreenshot(HWND window, const wchar_t* name);

// Whether the wizard frame's Next, Prev, Cancel and Finish buttons are enabled.
struct FrameButtons
{
    bool next, back, cancel, finish;
    bool operator==(const FrameButtons&) const = default;
};
std::ostream& operator<<(std::ostream& out, const FrameButtons& b);
FrameButtons ReadFrameButtons(HWND frame);
