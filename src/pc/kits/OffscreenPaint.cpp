// COffscreenPaint: a compatible bitmap the size of the client area, blitted when done.
#include "kits/OffscreenPaint.h"

COffscreenPaint::COffscreenPaint(HWND window, COLORREF background)
    : m_window(window), m_paint(), m_dc(::BeginPaint(window, &m_paint))
{
    ::GetClientRect(window, &m_client);
    m_memory = ::CreateCompatibleDC(m_dc);
    m_bitmap = ::CreateCompatibleBitmap(m_dc, m_client.right, m_client.bottom);
    m_oldBitmap = ::SelectObject(m_memory, m_bitmap);
    HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(m_memory, &m_client, brush);
    ::DeleteObject(brush);
}

COffscreenPaint::~COffscreenPaint()
{
    ::BitBlt(m_dc, 0, 0, m_client.right, m_client.bottom, m_memory, 0, 0, SRCCOPY);
    ::SelectObject(m_memory, m_oldBitmap);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_memory);
    ::EndPaint(m_window, &m_paint);
}
