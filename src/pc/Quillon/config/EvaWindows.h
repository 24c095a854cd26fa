// The window calls of the layout engine, behind a seam so that its grid runs without windows.
#pragma once

// The handle as <windows.h> declares it (STRICT), so that either header may come first.
struct HWND__;
typedef HWND__* HWND;

struct EvaRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// UI thread only. The Win32 side makes the real calls; elsewhere there are no windows and a test
// hands in its own.
class IEvaWindows
{
public:
    virtual ~IEvaWindows() = default;
    // The window's rectangle in screen coordinates.
    virtual EvaRect GetWindowRect(HWND window) = 0;
    virtual void ShowWindow(HWND window, bool show) = 0;
    // Moves the child window in its parent's client coordinates and repaints it.
    virtual void MoveWindow(HWND window, int x, int y, int width, int height) = 0;
};

// The platform's windows: Win32 calls on Windows; on other platforms calls that do nothing.
IEvaWindows& PlatformEvaWindows();
