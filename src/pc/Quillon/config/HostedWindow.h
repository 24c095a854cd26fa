// HostedWindow: a window that a tab control hosts, the tab it belongs to and whether the arrow
// keys may focus it; the record of both the settings tab control and the configuration form.
#pragma once

#include "framework/core/Types.h"

// `Window` is the kind of object the holder points at (a window, or a bound control). The
// holder does not own it; the tab control that keeps the holder does.
template <class Window>
struct HostedWindow
{
    Window* window = nullptr;
    int tab = -1;           // shown only while this tab is selected
    BOOL focusable = FALSE; // the Up and Down keys may give it the focus
};
