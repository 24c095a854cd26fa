// One WM_PAINT of a kit control drawn off-screen and copied at once, so that nothing flickers.
#pragma once

#include <windows.h>

class COffscreenPaint
{
public:
    // Begins the paint and gives an off-screen copy of the client area filled with `background`.
    COffscreenPaint(HWND window, COLORREF background);
    // Copies the drawing to the window and ends the paint.
    ~COffscreenPaint();

    COffscreenPaint(const COffscreenPaint&) = delete;
    COffscreenPaint& operator=(const COffscreenPaint&) = delete;

    // The off-screen device context to draw into, and the client rectangle.
    HDC Dc() const { return m_memory; }
    const RECT& Client() const { return m_client; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint;
    HDC m_dc;
    HDC m_memory;
    HBITMAP m_bitmap;
    HGDIOBJ m_oldBitmap;
    RECT m_client = {};
};
