// CPictureEx: GDI+ decodes the GIF; a window timer steps through its frames.
#include "kits/PictureEx.h"

#include "kits/OffscreenPaint.h"

#include <objidl.h>

#include <gdiplus.h>

#include <cstring>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kZeroDelayMs = 100;

// GDI+ runs while any picture is loaded.
int g_gdiplusUsers = 0;
ULONG_PTR g_gdiplusToken = 0;

bool StartGdiplus()
{
    if (g_gdiplusUsers == 0) {
        GdiplusStartupInput input;
        if (GdiplusStartup(&g_gdiplusToken, &input, nullptr) != Ok) {
            return false;
        }
    }
    ++g_gdiplusUsers;
    return true;
}

void StopGdiplus()
{
    if (--g_gdiplusUsers == 0) {
        GdiplusShutdown(g_gdiplusToken);
    }
}

// A property of the image as raw bytes; empty when the file has none.
std::vector<BYTE> Property(GpImage* image, PROPID id, UINT& type)
{
    UINT size = 0;
    if (GdipGetPropertyItemSize(image, id, &size) != Ok || size < sizeof(PropertyItem)) {
        return {};
    }
    std::vector<BYTE> buffer(size);
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    if (GdipGetPropertyItem(image, id, size, item) != Ok || item->value == nullptr) {
        return {};
    }
    type = item->type;
    const BYTE* value = static_cast<const BYTE*>(item->value);
    return std::vector<BYTE>(value, value + item->length);
}

} // namespace

CPictureEx::~CPictureEx()
{
    Unload();
}

bool CPictureEx::Load(HINSTANCE module, const wchar_t* name, const wchar_t* type)
{
    Unload();
    HRSRC found = ::FindResourceW(module, name, type);
    if (found == nullptr) {
        return false;
    }
    DWORD size = ::SizeofResource(module, found);
    const void* data = ::LockResource(::LoadResource(module, found));
    if (data == nullptr || size == 0) {
        return false;
    }
    // GDI+ reads frames from the stream whenever one is selected: it lives as long as the image.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(::GlobalLock(copy), data, size);
    ::GlobalUnlock(copy);
    if (FAILED(::CreateStreamOnHGlobal(copy, TRUE, &m_stream))) {
        ::GlobalFree(copy);
        m_stream = nullptr;
        return false;
    }
    if (!StartGdiplus()) {
        m_stream->Release();
        m_stream = nullptr;
        return false;
    }
    GpImage* image = nullptr;
    if (GdipLoadImageFromStream(m_stream, &image) != Ok || image == nullptr) {
        StopGdiplus();
        m_stream->Release();
        m_stream = nullptr;
        return false;
    }
    m_image = image;

    UINT width = 0;
    UINT height = 0;
    GdipGetImageWidth(image, &width);
    GdipGetImageHeight(image, &height);
    m_size = SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};

    UINT frames = 0;
    GUID timeDimension = FrameDimensionTime;
    if (GdipImageGetFrameCount(image, &timeDimension, &frames) != Ok || frames == 0) {
        frames = 1;
    }
    // Delays in hundredths of a second, one 32-bit value per frame.
    UINT propertyType = 0;
    std::vector<BYTE> delays = Property(image, PropertyTagFrameDelay, propertyType);
    m_delaysMs.assign(frames, kZeroDelayMs);
    for (UINT i = 0; i < frames && (i + 1) * 4 <= delays.size(); ++i) {
        UINT hundredths = 0;
        std::memcpy(&hundredths, delays.data() + i * 4, 4);
        m_delaysMs[i] = hundredths == 0 ? kZeroDelayMs : hundredths * 10;
    }
    std::vector<BYTE> loops = Property(image, PropertyTagLoopCount, propertyType);
    m_loopCount = 0;
    if (loops.size() >= 2) {
        WORD count = 0;
        std::memcpy(&count, loops.data(), 2);
        m_loopCount = count;
    }
    m_loopsDone = 0;
    ShowFrame(0);
    return true;
}

void CPictureEx::Unload()
{
    Stop();
    if (m_image != nullptr) {
        GdipDisposeImage(static_cast<GpImage*>(m_image));
        m_image = nullptr;
        StopGdiplus();
    }
    if (m_stream != nullptr) {
        m_stream->Release();
        m_stream = nullptr;
    }
    m_delaysMs.clear();
    m_frame = 0;
    m_size = SIZE{0, 0};
    if (m_hWnd != nullptr) {
        Invalidate(false);
    }
}

bool CPictureEx::Start()
{
    if (m_image == nullptr) {
        return false;
    }
    m_playing = true;
    m_loopsDone = 0;
    if (m_hWnd != nullptr && m_delaysMs.size() > 1) {
        SetTimer(kFrameTimer, m_delaysMs[m_frame]);
    }
    return true;
}

void CPictureEx::Stop()
{
    m_playing = false;
    if (m_hWnd != nullptr) {
        KillTimer(kFrameTimer);
    }
}

void CPictureEx::SetBkColor(COLORREF color)
{
    m_bkColor = color;
    if (m_hWnd != nullptr) {
        Invalidate(false);
    }
}

UINT CPictureEx::GetFrameDelay(UINT frame) const
{
    return frame < m_delaysMs.size() ? m_delaysMs[frame] : 0;
}

void CPictureEx::ShowFrame(UINT frame)
{
    m_frame = frame;
    GUID timeDimension = FrameDimensionTime;
    GdipImageSelectActiveFrame(static_cast<GpImage*>(m_image), &timeDimension, frame);
    if (m_hWnd != nullptr) {
        Invalidate(false);
    }
}

void CPictureEx::OnTimer(UINT_PTR id)
{
    if (id != kFrameTimer) {
        CStatic::OnTimer(id);
        return;
    }
    KillTimer(kFrameTimer);
    if (!m_playing || m_image == nullptr) {
        return;
    }
    UINT next = m_frame + 1;
    if (next >= m_delaysMs.size()) {
        // The end of one run: again, unless the file's loops are done.
        ++m_loopsDone;
        if (m_loopCount != 0 && m_loopsDone > m_loopCount) {
            m_playing = false;
            return;
        }
        next = 0;
    }
    ShowFrame(next);
    SetTimer(kFrameTimer, m_delaysMs[next]);
}

bool CPictureEx::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_ERASEBKGND) {
        // OnPaint covers the whole control from an off-screen copy.
        *result = TRUE;
        return true;
    }
    return CStatic::OnMessage(message, wParam, lParam, result);
}

void CPictureEx::OnPaint()
{
    COffscreenPaint paint(m_hWnd, m_bkColor);
    if (m_image == nullptr) {
        return;
    }
    GpGraphics* graphics = nullptr;
    if (GdipCreateFromHDC(paint.Dc(), &graphics) == Ok) {
        int x = (paint.Client().right - m_size.cx) / 2;
        int y = (paint.Client().bottom - m_size.cy) / 2;
        GdipDrawImageRectI(graphics, static_cast<GpImage*>(m_image), x, y, m_size.cx, m_size.cy);
        GdipDeleteGraphics(graphics);
    }
}

void CPictureEx::OnDestroy()
{
    // The timer goes with the window; the picture stays loaded for a later window.
    Stop();
    CStatic::OnDestroy();
}
