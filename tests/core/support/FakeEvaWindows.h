// Windows for the layout engine that only remember their size, visibility and last move.
#pragma once

#include "Quillon/config/EvaWindows.h"

#include <cstdint>
#include <vector>

namespace testsupport {

class FakeEvaWindows : public IEvaWindows
{
public:
    struct Window
    {
        EvaRect rect; // what GetWindowRect reports
        bool shown = false;
        int moves = 0;
        int x = 0, y = 0, width = 0, height = 0; // the last move
    };

    // A new window of that registered size, somewhere on the screen.
    HWND Create(int width, int height)
    {
        Window window;
        window.rect = EvaRect{300, 200, 300 + width, 200 + height};
        m_windows.push_back(window);
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(m_windows.size()));
    }
    Window& At(HWND window) { return m_windows[reinterpret_cast<std::uintptr_t>(window) - 1]; }

    EvaRect GetWindowRect(HWND window) override { return At(window).rect; }
    void ShowWindow(HWND window, bool show) override { At(window).shown = show; }
    void MoveWindow(HWND handle, int x, int y, int width, int height) override
    {
        Window& window = At(handle);
        ++window.moves;
        window.x = x;
        window.y = y;
        window.width = width;
        window.height = height;
    }

private:
    std::vector<Window> m_windows;
};

} // namespace testsupport
