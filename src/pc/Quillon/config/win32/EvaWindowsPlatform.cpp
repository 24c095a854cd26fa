// The layout engine's window calls on Windows.
#include "Quillon/config/EvaWindows.h"

#include <windows.h>

namespace {

// Forwards each call of the layout engine to the Win32 function of the same name, keeping no state
// between calls.
class CWin32EvaWindows : public IEvaWindows
{
public:
    EvaRect GetWindowRect(HWND window) override
    {
        // Zeroed first because the call's result is not checked: a failure then gives an empty
        // rectangle instead of stray values.
        RECT rect{};
        ::GetWindowRect(window, &rect);
        return EvaRect{rect.left, rect.top, rect.right, rect.bottom};
    }
    void ShowWindow(HWND window, bool show) override
    {
        ::ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    }
    void MoveWindow(HWND window, int x, int y, int width, int height) override
    {
        ::MoveWindow(window, x, y, width, height, TRUE);
    }
};

} // namespace

IEvaWindows& PlatformEvaWindows()
{
    // Built on the first call and shared by every caller, who must not delete it.
    static CWin32EvaWindows windows;
    return windows;
}
