// CXHTMLStatic: a static control that draws a small subset of HTML, word-wrapped in its font.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "framework/ui/Static.h"

// The subset: <b>, <i>, <u>, <font size="+N">, <br>, <a href="..."> and the entities &amp; &lt;
// &gt; &quot; &nbsp;. An element left open ends with the text; anything else (an unknown tag, a
// '<' without '>', an unknown entity) is drawn as the text it is. Blanks and line ends between
// words count as one blank. Everything runs on the user-interface thread.
class CXHTMLStatic : public CStatic
{
public:
    // What opens a link's address; the default asks the shell with the "open" verb.
    using LinkOpener = void (*)(HWND owner, const wchar_t* address);

    // One piece of text as laid out, in client coordinates, with the style it is drawn in.
    struct Run
    {
        CString text;
        RECT rect;
        bool bold;
        bool italic;
        bool underline;
        int sizeStep; // the sum of the open <font size> steps
        int height;   // of the font, in pixels
        CString link; // the address of the enclosing anchor, empty outside one
    };

    CXHTMLStatic() = default;
    ~CXHTMLStatic() override;

    // Replaces the opener for every control (tests); returns the one in force before.
    static LinkOpener SetLinkOpener(LinkOpener opener);

    // The colour behind the text (the default is the system's button face).
    void SetBkColor(COLORREF color);
    // Forgets the fonts, the layout and the mouse state, so the next drawing starts from the
    // defaults; the background colour stays.
    void ResetDrawingState();
    // The window text laid out for the control's present width.
    std::vector<Run> GetLayout();

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    bool OnSetCursor(HWND window, UINT hitTest, UINT message) override;

private:
    // Bold, italic, underline and size step: what a font is made for.
    using FontKey = std::tuple<bool, bool, bool, int>;

    // The layout kept between paints and mouse moves, with what it was made for.
    struct CachedLayout
    {
        HWND window;
        int width;
        std::vector<Run> runs;
    };

    HFONT FontFor(const FontKey& key);
    void DeleteFonts();
    // The layout for the present window and width, remade only when it is stale.
    const std::vector<Run>& Layout();
    std::vector<Run> MakeLayout(int width);
    // The link under `point`, or an empty text.
    CString LinkAt(POINT point);

    COLORREF m_bkColor = ::GetSysColor(COLOR_BTNFACE);
    std::map<FontKey, HFONT> m_fonts;
    std::optional<CachedLayout> m_layout;
    CString m_pressedLink;
};
