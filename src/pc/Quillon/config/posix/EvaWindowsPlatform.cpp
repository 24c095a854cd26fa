// The layout engine's window calls where there are no windows: empty rectangles, nothing moves.
#include "Quillon/config/EvaWindows.h"

namespace {

class CNoEvaWindows : public IEvaWindows
{
public:
    EvaRect GetWindowRect(HWND) override { return EvaRect{}; }
    void ShowWindow(HWND, bool) override {}
    void MoveWindow(HWND, int, int, int, int) override {}
};

} // namespace

IEvaWindows& PlatformEvaWindows()
{
    static CNoEvaWindows windows;
    return windows;
}
