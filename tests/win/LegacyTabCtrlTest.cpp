// The legacy settings tab control on its own: placement by flags, tab switching, focus stepping
// with the arrow keys, push-button clicks passed to the parent, themed colours and clean-up.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <vector>

#include "Quillon/wizard/MyTabCtrl.h"
#include "framework/ui/Button.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/Static.h"
#include "kits/XHTMLStatic.h"
#include "win/support/WinTestHarness.h"

// Found by argument-dependent look-up, so beside RECT in the global namespace.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// The tab control's parent: records what the control posts to it.
class CHostWindow : public CWnd
{
public:
    std::vector<WPARAM> clicks;

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == CMyTabCtrl::WM_TABITEM_CLICK) {
            clicks.push_back(wParam);
            *result = 0;
            return true;
        }
        return CWnd::OnMessage(message, wParam, lParam, result);
    }
};

// A tab control for which the application is not themed.
class CUnthemedTabCtrl : public CMyTabCtrl
{
protected:
    BOOL QueryAppThemed() override { return FALSE; }
};

RECT RectIn(HWND parent, CWnd& window)
{
    RECT rect = {};
    window.GetWindowRect(&rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class LegacyTabCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.CreateEx(0, L"STATIC", L"tabs", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                    RECT{40, 40, 520, 420}, nullptr, 0));
        // Keys and the focus need the active window.
        ::SetForegroundWindow(m_host.m_hWnd);
        ::SetActiveWindow(m_host.m_hWnd);
        PumpMessages();
    }

    void TearDown() override
    {
        m_tabs.reset();
        m_host.DestroyWindow();
    }

    // A tab control with two tabs, its set-up run, as the settings page makes it.
    CMyTabCtrl& MakeTabs(std::unique_ptr<CMyTabCtrl> tabs = std::make_unique<CMyTabCtrl>())
    {
        m_tabs = std::move(tabs);
        EXPECT_TRUE(m_tabs->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 440, 340},
                                   &m_host, 1030));
        m_tabs->SetFont(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
        m_tabs->InitTheme();
        m_tabs->InsertItem(0, L"Vehicle");
        m_tabs->InsertItem(1, L"iPod");
        return *m_tabs;
    }

    // A plain 50 x 20 child window for AddWindow.
    CWnd* Box()
    {
        auto* box = new CStatic;
        box->Create(L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &m_host);
        return box;
    }

    RECT Rect(CWnd& window) { return RectIn(m_tabs->m_hWnd, window); }

    CHostWindow m_host;
    std::unique_ptr<CMyTabCtrl> m_tabs;
};

TEST_F(LegacyTabCtrlTest, EachPlacementFlagPlacesRelativeToTheWindowPlacedBefore)
{
    CMyTabCtrl& tabs = MakeTabs();
    // The first window sits at the reference point (10, 30) plus the indent and the offset; each
    // case then places a 50 x 20 box relative to the window placed just before.
    CWnd* first = tabs.AddWindow(Box(), 0, 0, 5);
    ASSERT_EQ(Rect(*first), (RECT{20, 35, 70, 55}));
    EXPECT_EQ(first->GetParent()->m_hWnd, tabs.m_hWnd);

    struct Case
    {
        UINT flags;
        int yOffset;
        RECT expected;
    };
    using T = CMyTabCtrl;
    const Case cases[] = {
        {T::kBelow, 0, {20, 55, 70, 75}},                                // x ref, y = bottom
        {T::kRightOf, 0, {80, 30, 130, 50}},                             // x = right, y ref
        {T::kRightOf | T::kSameTop, 4, {140, 34, 190, 54}},              // right, same top
        {T::kSameLeft | T::kRightOf | T::kBelow, 0, {150, 54, 200, 74}}, // left wins over right
        {T::kSameTop | T::kBelow, 10, {20, 64, 70, 84}},                 // top wins over below
        {0, 0, {20, 30, 70, 50}},                                        // the reference point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        CWnd* box = tabs.AddWindow(Box(), 1, c.flags, c.yOffset);
        EXPECT_EQ(Rect(*box), c.expected);
        EXPECT_EQ(tabs.m_lastLeft, c.expected.left);
        EXPECT_EQ(tabs.m_lastTop, c.expected.top);
        EXPECT_EQ(tabs.m_lastRight, c.expected.right);
        EXPECT_EQ(tabs.m_lastBottom, c.expected.bottom);
    }
}

TEST_F(LegacyTabCtrlTest, EachKindOfWindowAddsItsOwnIndentAndSize)
{
    CMyTabCtrl& tabs = MakeTabs();
    CStatic* label = tabs.AddVehicleMakeLabel();
    const RECT labelRect = Rect(*label);
    EXPECT_EQ(labelRect.left, 10);
    EXPECT_EQ(labelRect.top, 30);
    EXPECT_STREQ(label->GetWindowText().GetString(), L"Vehicle Make");
    EXPECT_EQ(label->GetDlgCtrlID(), 0);

    // The combo box: always below, 10 right of the reference; its height is the closed box's.
    CComboBox* list = tabs.AddComboBox(1, 0, 10);
    RECT listRect = Rect(*list);
    EXPECT_EQ(listRect.left, 20);
    EXPECT_EQ(listRect.top, labelRect.bottom + 10);
    EXPECT_EQ(listRect.right - listRect.left, 300);
    EXPECT_EQ(tabs.m_lastBottom, listRect.bottom);
    EXPECT_EQ(list->GetStyle() & 0xF, static_cast<DWORD>(CBS_DROPDOWNLIST));

    // An HTML text: on tab 1, 20 below and 10 right of the reference.
    CXHTMLStatic* note = tabs.AddHtmlText(2, 0);
    EXPECT_EQ(Rect(*note), (RECT{20, 50, 370, 80}));
    // A radio button: 30 right of the reference, sized by its caption.
    CButton* radio = tabs.AddRadioButton(CMyTabCtrl::kBelow, L"Enabled", 3);
    const RECT radioRect = Rect(*radio);
    EXPECT_EQ(radioRect.left, 40);
    EXPECT_EQ(radioRect.top, 80);
    EXPECT_GT(radioRect.right - radioRect.left, 16);
    EXPECT_EQ(radio->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radio->GetStyle() & 0xF, static_cast<DWORD>(BS_AUTORADIOBUTTON));
    // A group box: at the reference point plus its offset, 375 x 80.
    CButton* group = tabs.AddGroupBox(CMyTabCtrl::kBelow, L"Group", 5, 30);
    EXPECT_EQ(Rect(*group), (RECT{10, radioRect.bottom + 30, 385, radioRect.bottom + 110}));

    // Only tab 0 shows; the radio button alone may take the focus.
    const std::vector<std::pair<int, BOOL>> records = {
        {0, FALSE}, {0, FALSE}, {1, FALSE}, {1, TRUE}, {1, FALSE}};
    ASSERT_EQ(tabs.m_windows.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs.m_windows[i].tab, records[i].first);
        EXPECT_EQ(tabs.m_windows[i].focusable, records[i].second);
        EXPECT_EQ(tabs.m_windows[i].window->IsWindowVisible(), records[i].first == 0);
    }
}

TEST_F(LegacyTabCtrlTest, ATabChangeHidesTheOldTabsWindowsAndShowsTheNewOnes)
{
    CMyTabCtrl& tabs = MakeTabs();
    CWnd* zero = tabs.AddWindow(Box(), 0, 0, 0);
    CWnd* one = tabs.AddWindow(Box(), 1, CMyTabCtrl::kBelow, 0);
    CButton* radio = tabs.AddRadioButton(CMyTabCtrl::kBelow, L"Radio", 3);
    EXPECT_TRUE(zero->IsWindowVisible());
    EXPECT_FALSE(one->IsWindowVisible());
    EXPECT_FALSE(radio->IsWindowVisible());

    tabs.SelectTab(1);
    EXPECT_EQ(tabs.m_currentTab, 1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_FALSE(zero->IsWindowVisible());
    EXPECT_TRUE(one->IsWindowVisible());
    EXPECT_TRUE(radio->IsWindowVisible());

    // The tab already current: only the focus index starts again.
    tabs.m_focusIndex = 2;
    tabs.SelectTab(1);
    EXPECT_EQ(tabs.m_focusIndex, -1);
    EXPECT_TRUE(one->IsWindowVisible());

    // A click on the first tab's header, and the keyboard back to the second.
    RECT header = {};
    tabs.SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&header));
    const LPARAM at =
        MAKELPARAM((header.left + header.right) / 2, (header.top + header.bottom) / 2);
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    tabs.SendMessage(WM_LBUTTONUP, 0, at);
    PumpMessages();
    EXPECT_EQ(tabs.m_currentTab, 0);
    EXPECT_TRUE(zero->IsWindowVisible());
    EXPECT_FALSE(one->IsWindowVisible());
    PressKey(tabs.m_hWnd, VK_RIGHT);
    EXPECT_EQ(tabs.m_currentTab, 1);
    EXPECT_FALSE(zero->IsWindowVisible());
    EXPECT_TRUE(one->IsWindowVisible());
}

TEST_F(LegacyTabCtrlTest, TheArrowKeysStepTheFocusThroughTheTabsEnabledRadioButtons)
{
    CMyTabCtrl& tabs = MakeTabs();
    tabs.AddWindow(Box(), 1, 0, 0);
    CButton* a = tabs.AddRadioButton(CMyTabCtrl::kBelow, L"A", 3);
    CButton* off = tabs.AddRadioButton(CMyTabCtrl::kBelow, L"Off", 4);
    CButton* b = tabs.AddRadioButton(CMyTabCtrl::kBelow, L"B", 5);
    tabs.AddWindow(Box(), 1, CMyTabCtrl::kBelow, 0);
    off->EnableWindow(false);

    // On tab 0 there is nothing to focus.
    PressKey(tabs.m_hWnd, VK_DOWN);
    EXPECT_EQ(::GetFocus(), tabs.m_hWnd);
    EXPECT_EQ(tabs.m_focusIndex, -1);

    tabs.SelectTab(1);
    // Up with nothing focused searches from the first record downwards: no radio button there.
    PressKey(tabs.m_hWnd, VK_UP);
    EXPECT_EQ(::GetFocus(), tabs.m_hWnd);

    struct Step
    {
        UINT key;
        CButton* focused;
    };
    const Step steps[] = {{VK_DOWN, a}, {VK_DOWN, b}, {VK_DOWN, b},
                          {VK_UP, a},   {VK_UP, a},   {VK_DOWN, b}};
    for (const Step& step : steps) {
        PressKey(::GetFocus(), step.key);
        EXPECT_EQ(::GetFocus(), step.focused->m_hWnd);
    }
    EXPECT_EQ(tabs.m_focusIndex, 3);

    // Tab, Left and Right start the search again at the first window.
    for (UINT key : {VK_TAB, VK_LEFT, VK_RIGHT}) {
        tabs.m_focusIndex = 3;
        MSG msg = {b->m_hWnd, WM_KEYDOWN, key, 0, 0, {0, 0}};
        EXPECT_FALSE(tabs.PreTranslateMessage(&msg));
        EXPECT_EQ(tabs.m_focusIndex, -1);
    }
    // Escape is consumed; other keys are not.
    MSG escape = {b->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_TRUE(tabs.PreTranslateMessage(&escape));
    MSG letter = {b->m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(tabs.PreTranslateMessage(&letter));
}

TEST_F(LegacyTabCtrlTest, ASpaceOrMouseReleaseOnAPushButtonTellsTheParentItsId)
{
    CMyTabCtrl& tabs = MakeTabs();
    auto* push = new CButton;
    push->Create(L"Push", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, RECT{0, 0, 60, 20},
                 &tabs, 41);
    tabs.AddWindow(push, 0, 0, 0);
    CButton* radio = tabs.AddRadioButton(0, L"Radio", 42);

    PressKey(push->m_hWnd, VK_SPACE);
    PressKey(radio->m_hWnd, VK_SPACE);
    EXPECT_EQ(m_host.clicks, std::vector<WPARAM>{41});

    // A mouse release counts only with the cursor inside the button.
    m_host.clicks.clear();
    RECT rect = {};
    push->GetWindowRect(&rect);
    ::SetCursorPos(rect.right + 40, rect.bottom + 40);
    tabs.SendMessage(CMyTabCtrl::WM_TABITEM_CLICK, reinterpret_cast<WPARAM>(push->m_hWnd), 0);
    tabs.SendMessage(CMyTabCtrl::WM_TABITEM_CLICK, 0, 1);
    PumpMessages();
    EXPECT_TRUE(m_host.clicks.empty());
    if (::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)) {
        tabs.SendMessage(CMyTabCtrl::WM_TABITEM_CLICK, reinterpret_cast<WPARAM>(push->m_hWnd), 0);
        PumpMessages();
        EXPECT_EQ(m_host.clicks, std::vector<WPARAM>{41});
    }
}

TEST_F(LegacyTabCtrlTest, ThemedStaticChildrenAreDrawnTransparentlyOnTheSampledBody)
{
    struct Case
    {
        const char* name;
        bool themed;
    };
    for (const Case& c : {Case{"themed", true}, Case{"unthemed", false}}) {
        SCOPED_TRACE(c.name);
        CMyTabCtrl& tabs = c.themed ? MakeTabs() : MakeTabs(std::make_unique<CUnthemedTabCtrl>());
        // Wine reports the application themed.
        EXPECT_EQ(tabs.m_bThemed != FALSE, c.themed);
        EXPECT_EQ(tabs.m_hBackgroundBrush != nullptr, c.themed);
        CButton* radio = tabs.AddRadioButton(0, L"Radio", 3);
        CComboBox* list = tabs.AddComboBox(1, 0, 0);

        HDC dc = ::GetDC(radio->m_hWnd);
        ::SetBkMode(dc, OPAQUE);
        const auto brush = reinterpret_cast<HBRUSH>(
            tabs.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(radio->m_hWnd)));
        EXPECT_EQ(::GetBkMode(dc), c.themed ? TRANSPARENT : OPAQUE);
        if (c.themed) {
            EXPECT_EQ(brush, tabs.m_hBackgroundBrush);
        } else {
            EXPECT_NE(brush, nullptr);
        }
        // Other kinds of children keep their default colours.
        ::SetBkMode(dc, OPAQUE);
        const auto editBrush = reinterpret_cast<HBRUSH>(tabs.SendMessage(
            WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list->m_hWnd)));
        EXPECT_EQ(::GetBkMode(dc), OPAQUE);
        EXPECT_TRUE(editBrush == nullptr || editBrush != tabs.m_hBackgroundBrush);
        ::ReleaseDC(radio->m_hWnd, dc);
        m_tabs.reset();
    }
}

TEST_F(LegacyTabCtrlTest, DestroyingTheControlDestroysAndDeletesItsWindows)
{
    CMyTabCtrl& tabs = MakeTabs();
    HWND box = tabs.AddWindow(Box(), 0, 0, 0)->m_hWnd;
    HWND radio = tabs.AddRadioButton(0, L"Radio", 3)->m_hWnd;
    tabs.DestroyWindow();
    EXPECT_TRUE(tabs.m_windows.empty());
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_FALSE(::IsWindow(radio));
}

} // namespace
