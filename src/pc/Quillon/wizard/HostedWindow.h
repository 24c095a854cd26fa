// HostedWindow: one window that a tab control hosts, the tab it belongs to and whether the arrow
// keys may focus it.
#pragma once

#include <windows.h>

class CWnd;

struct HostedWindow
{
    CWnd* window;   // owned by the tab control that hosts it
    int tab;        // shown only while this tab is selected
    BOOL focusable; // the Up and Down keys may give it the focus
};
