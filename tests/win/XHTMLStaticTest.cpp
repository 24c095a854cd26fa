// Tests of the HTML-subset static: the styles and places of the laid-out runs, the text it does not
// understand, word wrapping, the layout following a new text, width or font, and the link's click
// and cursor.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Quillon/res/resource.h"
#include "framework/ui/Dialog.h"
#include "kits/XHTMLStatic.h"
#include "win/support/WinTestHarness.h"

namespace {

// The opener is a free function that cannot reach the fixture, so the addresses are collected in a
// global. SetUp empties it for each test.
std::vector<std::wstring> g_opened;

// Takes the place of the real opener, so a click in a test starts no browser. The address is
// copied and need not outlive the call.
void RecordOpen(HWND, const wchar_t* address)
{
    g_opened.emplace_back(address);
}

// Each test works on a real control, 300 by 200 pixels, inside a dialog that serves only as its
// parent and as the source of a font.
class XHTMLStaticTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Create(IDD_ABOUTBOX, nullptr));
        m_host.ShowWindow(SW_SHOW);
        RECT area = {5, 5, 305, 205};
        ASSERT_TRUE(m_text.Create(L"", WS_CHILD | WS_VISIBLE, area, &m_host, 1026));
        m_text.SetFont(m_host.GetFont());
        // The opener is shared by all controls of the class, so the previous one is kept and put
        // back in TearDown.
        m_previousOpener = CXHTMLStatic::SetLinkOpener(&RecordOpen);
        g_opened.clear();
    }
    void TearDown() override
    {
        CXHTMLStatic::SetLinkOpener(m_previousOpener);
        m_text.DestroyWindow();
        m_host.DestroyWindow();
    }

    // Returns the runs by value, so a caller can keep one layout and compare it with a later one
    // after the control has changed.
    std::vector<CXHTMLStatic::Run> Show(const wchar_t* html)
    {
        m_text.ResetDrawingState();
        m_text.SetWindowText(html);
        PumpMessages();
        return m_text.GetLayout();
    }

    // Puts the texts together with nothing between them. Blanks that separate runs belong to no
    // run, so "<b>other</b> text" gives "othertext".
    static std::wstring Joined(const std::vector<CXHTMLStatic::Run>& runs)
    {
        std::wstring text;
        for (const auto& run : runs) {
            text += run.text.GetString();
        }
        return text;
    }

    CDialog m_host{IDD_ABOUTBOX};
    CXHTMLStatic m_text;
    CXHTMLStatic::LinkOpener m_previousOpener = nullptr;
};

TEST_F(XHTMLStaticTest, RunsCarryTheStylesOfTheirElements)
{
    auto runs = Show(L"<b>Bold</b> <i>it</i> <u>under</u> <font size=\"+2\">big</font> plain<br>"
                     L"next &amp; &lt;x&gt; &quot;q&quot;&nbsp;z");
    struct Expected
    {
        const wchar_t* text;
        bool bold, italic, underline;
        int step;
    };
    // The entities arrive decoded. The no-break space stays inside its run as U+00A0, whereas the
    // plain blanks between the elements end up in none of the runs.
    const Expected expected[] = {
        {L"Bold", true, false, false, 0},   {L"it", false, true, false, 0},
        {L"under", false, false, true, 0},  {L"big", false, false, false, 2},
        {L"plain", false, false, false, 0}, {L"next & <x> \"q\"\u00A0z", false, false, false, 0},
    };
    // Fatal, because the loop and the checks after it index both lists up to this size.
    ASSERT_EQ(runs.size(), std::size(expected));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(runs[i].text.GetString(), expected[i].text);
        EXPECT_EQ(runs[i].bold, expected[i].bold);
        EXPECT_EQ(runs[i].italic, expected[i].italic);
        EXPECT_EQ(runs[i].underline, expected[i].underline);
        EXPECT_EQ(runs[i].sizeStep, expected[i].step);
        EXPECT_TRUE(runs[i].link.IsEmpty());
    }
    // The first five share a line (in order, bottoms on one baseline region), the sixth is below.
    for (size_t i = 1; i < 5; ++i) {
        // The same as left >= previous right: after a run that ends at 40, the next may start at
        // 40 but not at 39.
        EXPECT_GT(runs[i].rect.left, runs[i - 1].rect.right - 1);
        EXPECT_LT(runs[i].rect.top, runs[0].rect.bottom);
    }
    EXPECT_GT(runs[3].height, runs[4].height);
    // The second line starts below the tallest run of the first, so the larger font cannot reach
    // into it.
    EXPECT_GE(runs[5].rect.top, runs[3].rect.bottom);
    EXPECT_EQ(runs[5].rect.left, 0);
}

TEST_F(XHTMLStaticTest, WhatItDoesNotUnderstandIsShownAsText)
{
    struct Case
    {
        const wchar_t* html;
        const wchar_t* shown; // the runs' texts joined
    };
    // The expected texts are without blanks, as the loop below removes them. A font tag with
    // attributes it cannot use appears as text while its closing tag vanishes, and so does a stray
    // closing tag. In the last case the outer "<" and ">" are plain text around a bold b.
    const Case cases[] = {
        {L"a < b", L"a<b"},
        {L"x<y", L"x<y"},
        {L"<blink>c</blink>", L"<blink>c</blink>"},
        {L"tail <b", L"tail<b"},
        {L"&foo; &amp", L"&foo;&amp"},
        {L"<font face=\"x\" size=\"huge\">f</font>", L"<fontface=\"x\"size=\"huge\">f"},
        {L"</b>stray close", L"strayclose"},
        {L"<<b>b</b>>", L"<b>"},
    };
    for (const Case& c : cases) {
        // The narrow copy is only for the failure message. It works character by character because
        // all the cases are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.html, c.html + wcslen(c.html)));
        auto runs = Show(c.html);
        std::wstring joined;
        for (const auto& run : runs) {
            for (wchar_t ch : std::wstring(run.text.GetString())) {
                if (ch != L' ') {
                    joined += ch;
                }
            }
        }
        EXPECT_EQ(joined, c.shown);
    }
}

TEST_F(XHTMLStaticTest, AnElementLeftOpenEndsWithTheText)
{
    // Nothing is closed here. Each inner element adds to the styles already open, so the link at
    // the end is bold and italic as well.
    auto runs = Show(L"<b>open <i>both <a href=\"https://x.example/\">link");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].bold && !runs[0].italic);
    EXPECT_TRUE(runs[1].bold && runs[1].italic);
    EXPECT_STREQ(runs[2].link.GetString(), L"https://x.example/");
    EXPECT_TRUE(runs[2].bold && runs[2].italic);
}

TEST_F(XHTMLStaticTest, LongTextWrapsAtBlanksWithinTheWidthAndLosesNothing)
{
    std::wstring html;
    std::wstring words;
    for (int i = 0; i < 60; ++i) {
        std::wstring word = L"word" + std::to_wstring(i);
        // The words 3, 10, 17 and so on are bold, so lines also have to break where the style
        // changes, not just within a run of one style.
        html += (i % 7 == 3 ? L"<b>" + word + L"</b>" : word) + L" ";
        words += word;
    }
    auto runs = Show(html.c_str());
    RECT client = {};
    m_text.GetClientRect(&client);
    std::wstring joined;
    int lines = 0;
    // Starts at -1 so that a first line at top 0 is counted as well.
    int lastTop = -1;
    for (const auto& run : runs) {
        EXPECT_LE(run.rect.right, client.right);
        EXPECT_GE(run.rect.left, 0);
        if (run.rect.top > lastTop) {
            ++lines;
            lastTop = run.rect.top;
        }
        for (wchar_t ch : std::wstring(run.text.GetString())) {
            if (ch != L' ') {
                joined += ch;
            }
        }
    }
    // The same words in the same order: wrapping may drop blanks, but must not lose, repeat or
    // move a word.
    EXPECT_EQ(joined, words);
    EXPECT_GT(lines, 2);
}

// The layout is kept between paints; a new text, font or width must not find the old one.
TEST_F(XHTMLStaticTest, TheLayoutFollowsTheTextTheWidthAndTheFont)
{
    std::wstring html;
    for (int i = 0; i < 30; ++i) {
        html += L"word" + std::to_wstring(i) + L" ";
    }
    auto lastRight = [](const std::vector<CXHTMLStatic::Run>& runs) {
        int right = 0;
        for (const auto& run : runs) {
            right = std::max(right, static_cast<int>(run.rect.right));
        }
        return right;
    };
    auto wide = Show(html.c_str());
    ASSERT_FALSE(wide.empty());
    // The first layout has to reach beyond 150. Otherwise it would already fit the narrower
    // control, and the next step would prove nothing.
    EXPECT_GT(lastRight(wide), 150);

    ASSERT_TRUE(m_text.MoveWindow(5, 5, 150, 200));
    PumpMessages();
    auto narrow = m_text.GetLayout();
    EXPECT_LE(lastRight(narrow), 150);
    // Takes its text by value, so erasing leaves the caller's string alone. Blanks are left out
    // because they vanish at different places when the lines break elsewhere.
    auto withoutBlanks = [](std::wstring text) {
        std::erase(text, L' ');
        return text;
    };
    EXPECT_EQ(withoutBlanks(Joined(narrow)), withoutBlanks(Joined(wide)));
    // The same words in half the width need more lines, so the last one ends lower.
    EXPECT_GT(narrow.back().rect.bottom, wide.back().rect.bottom);

    m_text.SetWindowText(L"<b>other</b> text");
    PumpMessages();
    auto other = m_text.GetLayout();
    EXPECT_EQ(Joined(other), L"othertext");
    ASSERT_FALSE(other.empty());
    EXPECT_TRUE(other.front().bold);

    LOGFONTW big = {};
    ::GetObjectW(m_host.GetFont(), sizeof(big), &big);
    // The height can be negative, and doubling keeps its sign: -11 becomes -22. Zero stands for a
    // default size and cannot be doubled, so a fixed height is used then.
    big.lfHeight = big.lfHeight * 2 == 0 ? -30 : big.lfHeight * 2;
    HFONT font = ::CreateFontIndirectW(&big);
    m_text.SetFont(font);
    PumpMessages();
    auto bigger = m_text.GetLayout();
    ASSERT_FALSE(bigger.empty());
    EXPECT_GT(bigger.front().height, other.front().height);
    // The control goes back to the host's font before the big one is deleted, as it must not be
    // left holding a deleted font.
    m_text.SetFont(m_host.GetFont());
    ::DeleteObject(font);
}

TEST_F(XHTMLStaticTest, AClickOnTheLinkOpensItsAddressAndTheCursorIsAHand)
{
    auto runs = Show(L"See the <a href=\"https://www.talvenex.example/\"><u>website</u></a>.");
    const CXHTMLStatic::Run* link = nullptr;
    for (const auto& run : runs) {
        if (!run.link.IsEmpty()) {
            // Points into runs, so that vector must stay unchanged for as long as link is used.
            link = &run;
        }
    }
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->text.GetString(), L"website");
    EXPECT_TRUE(link->underline);
    // The middle of the link's rectangle. The runs are placed in the control's client coordinates,
    // which are also those of the mouse messages.
    POINT inside = {(link->rect.left + link->rect.right) / 2,
                    (link->rect.top + link->rect.bottom) / 2};
    LPARAM at = MAKELPARAM(inside.x, inside.y);

    // A plain static answers HTTRANSPARENT here, and the mouse would go to its parent. The control
    // has to claim the point to get clicks at all.
    EXPECT_EQ(m_text.SendMessage(WM_NCHITTEST, 0, 0), HTCLIENT);
    m_text.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    m_text.SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(g_opened, std::vector<std::wstring>{L"https://www.talvenex.example/"});

    // Outside the link, or pressed outside and released on it: nothing opens.
    LPARAM outside = MAKELPARAM(1, link->rect.bottom + 20);
    m_text.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, outside);
    m_text.SendMessage(WM_LBUTTONUP, 0, outside);
    // Pressed outside and released on the link: the release alone must not open it.
    m_text.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, outside);
    m_text.SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(g_opened.size(), 1u);

    // SetCursorPos takes screen coordinates. The cursor really has to be moved, as WM_SETCURSOR
    // carries no position of its own.
    POINT screen = inside;
    ::ClientToScreen(m_text.m_hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    EXPECT_EQ(m_text.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_text.m_hWnd),
                                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    // Loading a system cursor again gives the same shared handle, so the handles can be compared
    // directly.
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
}

} // namespace
