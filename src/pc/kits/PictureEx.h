// CPictureEx: a picture control that plays an animated GIF from the program's resources.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/ui/Static.h"

struct IStream;

// Decoding is GDI+'s. The frames follow each other with the file's own delays (a delay of 0 counts
// as 100 ms, as browsers do) and loop as the file says; the picture is drawn centred on the
// background colour, through an off-screen copy. The control's own timer 1 drives the frames.
// User-interface thread only.
class CPictureEx : public CStatic
{
public:
    CPictureEx() = default;
    ~CPictureEx() override;

    // Loads resource `name` of type `type` (e.g. L"GIF") from `module`; false when it is missing
    // or is no image. Replaces what was loaded, stopped.
    bool Load(HINSTANCE module, const wchar_t* name, const wchar_t* type);
    // Plays from the frame shown now; false when nothing is loaded.
    bool Start();
    // Stays on the frame shown now.
    void Stop();
    // Stops and lets go of the picture.
    void Unload();

    void SetBkColor(COLORREF color);

    bool IsPlaying() const { return m_playing; }
    UINT GetFrameCount() const { return static_cast<UINT>(m_delaysMs.size()); }
    UINT GetCurrentFrame() const { return m_frame; }
    // The delay after `frame`, in milliseconds.
    UINT GetFrameDelay(UINT frame) const;
    // How often the file asks for the frames to be played again after the first run; 0: for ever.
    UINT GetLoopCount() const { return m_loopCount; }
    SIZE GetImageSize() const { return m_size; }

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    void ShowFrame(UINT frame);

    void* m_image = nullptr;     // a GDI+ image
    IStream* m_stream = nullptr; // holds the file while GDI+ reads frames from it
    std::vector<UINT> m_delaysMs;
    UINT m_loopCount = 0;
    UINT m_loopsDone = 0;
    UINT m_frame = 0;
    SIZE m_size = {0, 0};
    bool m_playing = false;
    COLORREF m_bkColor = ::GetSysColor(COLOR_BTNFACE);
};
