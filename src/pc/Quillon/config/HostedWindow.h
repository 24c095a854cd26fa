// HostedWindow: a window that a tab control hosts, with the tab it belongs to.
#pragma once

// `Window` is the kind of object the holder points at (a window, or a bound control). The
// holder does not own it; the tab control that keeps the holder does.
template <class Window>
struct HostedWindow
{
    Window* window = nullptr;
    int tabIndex = -1;
    bool focusable = false;
};
