// QuillonCapture.exe: waits for a top-level window by title, saves it as PNG, optionally closes it.
// The demo uses it when no display is at hand, so that the program itself needs no switches.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "tools/screenshot/Screenshot.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fwprintf(stderr, L"usage: QuillonCapture <window title> <out.png> [seconds] [--close]\n");
        return 2;
    }
    const wchar_t* title = argv[1];
    const wchar_t* out = argv[2];
    int seconds = argc > 3 ? _wtoi(argv[3]) : 30;
    bool close = argc > 4 && wcscmp(argv[4], L"--close") == 0;

    HWND window = nullptr;
    for (int waited = 0; waited < seconds * 10; ++waited) {
        window = FindWindowW(nullptr, title);
        if (window != nullptr && IsWindowVisible(window)) {
            break;
        }
        window = nullptr;
        Sleep(100);
    }
    if (window == nullptr) {
        fwprintf(stderr, L"no window titled \"%ls\"\n", title);
        return 1;
    }
    // Let the owner finish its first paint before the copy.
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(700);
    bool saved = SaveWindowPng(window, out);
    if (close) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (!saved) {
        fwprintf(stderr, L"could not save %ls\n", out);
        return 1;
    }
    return 0;
}
