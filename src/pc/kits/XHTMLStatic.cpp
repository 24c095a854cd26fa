// CXHTMLStatic: parsing of the HTML subset into styled words, their measuring and drawing.
#include "kits/XHTMLStatic.h"

#include "kits/OffscreenPaint.h"
#include "kits/text/WordWrap.h"

#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <string>

namespace {

void OpenWithShell(HWND owner, const wchar_t* address)
{
    ::ShellExecuteW(owner, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

CXHTMLStatic::LinkOpener g_linkOpener = &OpenWithShell;

const COLORREF kLinkColor = RGB(0, 0, 255);

struct TextStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int sizeStep = 0;
    std::wstring link;

    bool operator==(const TextStyle&) const = default;
    auto Font() const { return std::make_tuple(bold, italic, underline, sizeStep); }
};

auto FontOf(const CXHTMLStatic::Run& run)
{
    return std::make_tuple(run.bold, run.italic, run.underline, run.sizeStep);
}

// A piece of a word in one style; words are broken only at blanks, so "website" and the full stop
// after it stay on one line although their styles differ.
struct Atom
{
    std::wstring text;
    TextStyle style;
    bool blankBefore = false; // a blank separates it from the atom before
    bool lineBreak = false;   // a <br>: no text
};

bool IsBlank(wchar_t ch)
{
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& ch : text) {
        ch = static_cast<wchar_t>(std::towlower(ch));
    }
    return text;
}

// The attributes of a tag body after its name: name=value, name="value" or name='value'.
// False for a body that is not of that form.
bool ParseAttributes(const std::wstring& body, size_t at,
                     std::vector<std::pair<std::wstring, std::wstring>>& attributes)
{
    while (at < body.size()) {
        while (at < body.size() && IsBlank(body[at])) {
            ++at;
        }
        if (at >= body.size() || (body[at] == L'/' && at + 1 == body.size())) {
            return true;
        }
        size_t nameStart = at;
        while (at < body.size() && (std::iswalnum(body[at]) || body[at] == L'-')) {
            ++at;
        }
        if (at == nameStart || at >= body.size() || body[at] != L'=') {
            return false;
        }
        std::wstring name = Lower(body.substr(nameStart, at - nameStart));
        ++at;
        std::wstring value;
        if (at < body.size() && (body[at] == L'"' || body[at] == L'\'')) {
            wchar_t quote = body[at++];
            size_t end = body.find(quote, at);
            if (end == std::wstring::npos) {
                return false;
            }
            value = body.substr(at, end - at);
            at = end + 1;
        } else {
            size_t start = at;
            while (at < body.size() && !IsBlank(body[at])) {
                ++at;
            }
            value = body.substr(start, at - start);
        }
        attributes.emplace_back(name, value);
    }
    return true;
}

// "+N" and "-N" are steps from the text around it, "N" an HTML size (3 being normal).
bool ParseFontSize(const std::wstring& value, int around, int& step)
{
    if (value.empty()) {
        return false;
    }
    size_t digits = (value[0] == L'+' || value[0] == L'-') ? 1 : 0;
    if (digits >= value.size() || value.size() - digits > 2) {
        return false;
    }
    int number = 0;
    for (size_t i = digits; i < value.size(); ++i) {
        if (!std::iswdigit(value[i])) {
            return false;
        }
        number = number * 10 + (value[i] - L'0');
    }
    if (digits == 0) {
        step = number - 3;
    } else {
        step = around + (value[0] == L'+' ? number : -number);
    }
    return true;
}

class Parser
{
public:
    std::vector<Atom> Parse(const std::wstring& html)
    {
        size_t at = 0;
        while (at < html.size()) {
            wchar_t ch = html[at];
            if (ch == L'<') {
                size_t end = html.find(L'>', at + 1);
                size_t nextOpen = html.find(L'<', at + 1);
                if (end != std::wstring::npos &&
                    (nextOpen == std::wstring::npos || end < nextOpen) &&
                    Tag(html.substr(at + 1, end - at - 1))) {
                    at = end + 1;
                    continue;
                }
                // Not a tag of the subset (or no tag at all): the text as it stands.
                Char(L'<');
                ++at;
            } else if (ch == L'&') {
                at = Entity(html, at);
            } else if (IsBlank(ch)) {
                m_blank = true;
                ++at;
            } else {
                Char(ch);
                ++at;
            }
        }
        return std::move(m_atoms);
    }

private:
    void Char(wchar_t ch)
    {
        if (m_atoms.empty() || m_atoms.back().lineBreak || m_blank ||
            !(m_atoms.back().style == m_style)) {
            Atom atom;
            atom.style = m_style;
            atom.blankBefore = m_blank && !m_atoms.empty() && !m_atoms.back().lineBreak;
            m_atoms.push_back(atom);
            m_blank = false;
        }
        m_atoms.back().text += ch;
    }

    size_t Entity(const std::wstring& html, size_t at)
    {
        static const std::pair<const wchar_t*, wchar_t> kEntities[] = {{L"&amp;", L'&'},
                                                                       {L"&lt;", L'<'},
                                                                       {L"&gt;", L'>'},
                                                                       {L"&quot;", L'"'},
                                                                       {L"&nbsp;", L'\u00A0'}};
        for (const auto& [name, ch] : kEntities) {
            std::wstring spelled(name);
            if (html.compare(at, spelled.size(), spelled) == 0) {
                Char(ch);
                return at + spelled.size();
            }
        }
        Char(L'&');
        return at + 1;
    }

    // Applies a tag of the subset; false for anything else.
    bool Tag(const std::wstring& body)
    {
        bool closing = !body.empty() && body[0] == L'/';
        size_t at = closing ? 1 : 0;
        size_t nameStart = at;
        while (at < body.size() && std::iswalpha(body[at])) {
            ++at;
        }
        std::wstring name = Lower(body.substr(nameStart, at - nameStart));
        std::vector<std::pair<std::wstring, std::wstring>> attributes;
        if (name.empty() || (at < body.size() && !IsBlank(body[at]) && body[at] != L'/') ||
            !ParseAttributes(body, at, attributes)) {
            return false;
        }
        if (closing) {
            return Close(name);
        }
        if (name == L"b" || name == L"i" || name == L"u") {
            m_open.push_back(Open{name, m_style});
            (name == L"b"   ? m_style.bold
             : name == L"i" ? m_style.italic
                            : m_style.underline) = true;
            return true;
        }
        if (name == L"br") {
            Atom atom;
            atom.lineBreak = true;
            m_atoms.push_back(atom);
            m_blank = false;
            return true;
        }
        if (name == L"font") {
            TextStyle next = m_style;
            for (const auto& [key, value] : attributes) {
                if (key == L"size" && !ParseFontSize(value, m_style.sizeStep, next.sizeStep)) {
                    return false;
                }
            }
            m_open.push_back(Open{name, m_style});
            m_style = next;
            return true;
        }
        if (name == L"a") {
            TextStyle next = m_style;
            for (const auto& [key, value] : attributes) {
                if (key == L"href") {
                    next.link = value;
                }
            }
            m_open.push_back(Open{name, m_style});
            m_style = next;
            return true;
        }
        return false;
    }

    // Ends the innermost open element of that name and those opened inside it; a closing tag
    // with nothing of its name open changes nothing.
    bool Close(const std::wstring& name)
    {
        if (name != L"b" && name != L"i" && name != L"u" && name != L"font" && name != L"a") {
            return false;
        }
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i].name == name) {
                m_style = m_open[i].before;
                m_open.resize(i);
                break;
            }
        }
        return true;
    }

    struct Open
    {
        std::wstring name;
        TextStyle before;
    };

    std::vector<Atom> m_atoms;
    std::vector<Open> m_open;
    TextStyle m_style;
    bool m_blank = false;
};

// An atom as measured in its font.
struct Measured
{
    int width = 0;
    TEXTMETRICW metrics = {};
};

// Adds `atom`, drawn in `rect`, to the runs of the line that begins at `lineStart`: neighbours on
// one line in one style are one run.
void AddToLine(std::vector<CXHTMLStatic::Run>& runs, size_t lineStart, const Atom& atom,
               const RECT& rect, int height, bool blankBefore)
{
    const TextStyle& s = atom.style;
    CXHTMLStatic::Run* previous = runs.size() > lineStart ? &runs.back() : nullptr;
    if (previous != nullptr && FontOf(*previous) == s.Font() && previous->link == s.link.c_str()) {
        if (blankBefore) {
            previous->text += L' ';
        }
        previous->text += atom.text.c_str();
        previous->rect.right = rect.right;
    } else {
        runs.push_back(CXHTMLStatic::Run{CString(atom.text.c_str()), rect, s.bold, s.italic,
                                         s.underline, s.sizeStep, height, CString(s.link.c_str())});
    }
}

} // namespace

CXHTMLStatic::~CXHTMLStatic()
{
    DeleteFonts();
}

CXHTMLStatic::LinkOpener CXHTMLStatic::SetLinkOpener(LinkOpener opener)
{
    LinkOpener previous = g_linkOpener;
    g_linkOpener = opener != nullptr ? opener : &OpenWithShell;
    return previous;
}

void CXHTMLStatic::SetBkColor(COLORREF color)
{
    m_bkColor = color;
    if (m_hWnd != nullptr) {
        Invalidate(false);
    }
}

void CXHTMLStatic::ResetDrawingState()
{
    DeleteFonts();
    m_pressedLink.Empty();
}

void CXHTMLStatic::DeleteFonts()
{
    // The layout was measured in these fonts.
    m_layout.reset();
    for (auto& entry : m_fonts) {
        ::DeleteObject(entry.second);
    }
    m_fonts.clear();
}

HFONT CXHTMLStatic::FontFor(const FontKey& key)
{
    const auto& [bold, italic, underline, sizeStep] = key;
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) {
        return found->second;
    }
    // Derived from the font the dialog gave the control.
    HFONT base = m_hWnd != nullptr ? GetFont() : nullptr;
    if (base == nullptr) {
        base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    LOGFONTW font = {};
    ::GetObjectW(base, sizeof(font), &font);
    if (font.lfHeight == 0) {
        font.lfHeight = -11;
    }
    // Each step is a quarter of the base size; the smallest is half of it.
    int quarters = sizeStep < -2 ? 2 : 4 + sizeStep;
    font.lfHeight = font.lfHeight * quarters / 4;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = italic ? TRUE : FALSE;
    font.lfUnderline = underline ? TRUE : FALSE;
    HFONT made = ::CreateFontIndirectW(&font);
    m_fonts[key] = made;
    return made;
}

std::vector<CXHTMLStatic::Run> CXHTMLStatic::GetLayout()
{
    return Layout();
}

const std::vector<CXHTMLStatic::Run>& CXHTMLStatic::Layout()
{
    static const std::vector<Run> kNone;
    if (m_hWnd == nullptr) {
        return kNone;
    }
    RECT client = {};
    GetClientRect(&client);
    const int width = client.right - client.left;
    if (!m_layout || m_layout->window != m_hWnd || m_layout->width != width) {
        m_layout = CachedLayout{m_hWnd, width, MakeLayout(width)};
    }
    return m_layout->runs;
}

std::vector<CXHTMLStatic::Run> CXHTMLStatic::MakeLayout(int width)
{
    CString windowText = GetWindowText();
    std::vector<Atom> atoms = Parser().Parse(std::wstring(windowText.GetString()));

    HDC dc = GetDC();
    HGDIOBJ oldFont = ::SelectObject(dc, FontFor(FontKey{}));
    auto measure = [&](const std::wstring& text, const TextStyle& s, TEXTMETRICW* metrics) {
        ::SelectObject(dc, FontFor(s.Font()));
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        if (metrics != nullptr) {
            ::GetTextMetricsW(dc, metrics);
        }
        return static_cast<int>(size.cx);
    };

    // Words: atoms joined without blanks, each measured with the blank before it in its style.
    std::vector<Measured> measured(atoms.size());
    std::vector<WrapItem> items;
    std::vector<size_t> firstAtom; // of each item; an item's atoms end where the next one's begin
    for (size_t i = 0; i < atoms.size();) {
        firstAtom.push_back(i);
        if (atoms[i].lineBreak) {
            items.push_back(WrapItem{0, 0, true});
            ++i;
            continue;
        }
        WrapItem word;
        size_t k = i;
        do {
            measured[k].width = measure(atoms[k].text, atoms[k].style, &measured[k].metrics);
            word.width += measured[k].width;
            ++k;
        } while (k < atoms.size() && !atoms[k].lineBreak && !atoms[k].blankBefore);
        word.blank = measure(L" ", atoms[i].style, nullptr);
        items.push_back(word);
        i = k;
    }
    firstAtom.push_back(atoms.size());

    std::vector<Run> runs;
    int y = 0;
    TextStyle lastStyle; // of the last atom placed: an empty line has its height
    for (const std::vector<WrapPlace>& line : WrapWords(items, width)) {
        int ascent = 0;
        int descent = 0;
        for (const WrapPlace& place : line) {
            for (size_t k = firstAtom[place.item]; k < firstAtom[place.item + 1]; ++k) {
                ascent = std::max(ascent, static_cast<int>(measured[k].metrics.tmAscent));
                descent = std::max(descent, static_cast<int>(measured[k].metrics.tmDescent));
            }
        }
        if (line.empty()) {
            TEXTMETRICW m = {};
            measure(L"", lastStyle, &m);
            ascent = m.tmAscent;
            descent = m.tmDescent;
        }
        const size_t lineStart = runs.size();
        for (const WrapPlace& place : line) {
            int x = place.x;
            for (size_t k = firstAtom[place.item]; k < firstAtom[place.item + 1]; ++k) {
                const TEXTMETRICW& m = measured[k].metrics;
                const bool blankBefore = k == firstAtom[place.item] && &place != &line.front() &&
                                         items[place.item].blank > 0;
                const RECT rect = {x, y + ascent - static_cast<int>(m.tmAscent),
                                   x + measured[k].width,
                                   y + ascent + static_cast<int>(m.tmDescent)};
                AddToLine(runs, lineStart, atoms[k], rect, static_cast<int>(m.tmHeight),
                          blankBefore);
                x += measured[k].width;
                lastStyle = atoms[k].style;
            }
        }
        y += ascent + descent;
    }
    ::SelectObject(dc, oldFont);
    ReleaseDC(dc);
    return runs;
}

bool CXHTMLStatic::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_ERASEBKGND:
        // The painting fills the whole control from an off-screen copy: nothing flickers.
        *result = TRUE;
        return true;
    case WM_NCHITTEST:
        // A plain static lets the mouse through to its parent; this one has links to click.
        *result = HTCLIENT;
        return true;
    case WM_SETTEXT:
    case WM_SETFONT:
        if (message == WM_SETFONT) {
            DeleteFonts();
        }
        m_layout.reset();
        *result = Default();
        Invalidate(false);
        return true;
    case WM_DESTROY:
        // A later window behind this object may get the same handle.
        m_layout.reset();
        return CStatic::OnMessage(message, wParam, lParam, result);
    default:
        return CStatic::OnMessage(message, wParam, lParam, result);
    }
}

void CXHTMLStatic::OnPaint()
{
    COffscreenPaint paint(m_hWnd, m_bkColor);
    HDC dc = paint.Dc();
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc, FontFor(FontKey{}));
    for (const Run& run : Layout()) {
        ::SelectObject(dc, FontFor(FontOf(run)));
        ::SetTextColor(dc, run.link.IsEmpty() ? ::GetSysColor(COLOR_BTNTEXT) : kLinkColor);
        ::TextOutW(dc, run.rect.left, run.rect.top, run.text.GetString(), run.text.GetLength());
    }
    ::SelectObject(dc, oldFont);
}

CString CXHTMLStatic::LinkAt(POINT point)
{
    for (const Run& run : Layout()) {
        if (!run.link.IsEmpty() && ::PtInRect(&run.rect, point)) {
            return run.link;
        }
    }
    return CString();
}

void CXHTMLStatic::OnLButtonDown(UINT flags, POINT point)
{
    m_pressedLink = LinkAt(point);
    CStatic::OnLButtonDown(flags, point);
}

void CXHTMLStatic::OnLButtonUp(UINT flags, POINT point)
{
    // A click: pressed and released over the same link.
    CString link = LinkAt(point);
    bool clicked = !link.IsEmpty() && link == m_pressedLink;
    m_pressedLink.Empty();
    CStatic::OnLButtonUp(flags, point);
    if (clicked) {
        g_linkOpener(m_hWnd, link.GetString());
    }
}

bool CXHTMLStatic::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    if (window != m_hWnd || hitTest != HTCLIENT) {
        return false;
    }
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_hWnd, &cursor);
    if (LinkAt(cursor).IsEmpty()) {
        return CStatic::OnSetCursor(window, hitTest, message);
    }
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return true;
}
