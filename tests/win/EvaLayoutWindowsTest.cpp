// CEvaLayout over real child windows: the Win32 side of its window calls.
#include "Quillon/config/EvaLayout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// Checks CEvaLayout on real windows: a parent that is never shown holds three children, a small
// text layout places two of them by name, and the test reads back their rectangles and visible
// style. Components and layout text are handed over before DoLayout is called with the size to
// fill.
HWND CreateChild(HWND parent, const wchar_t* cls, int width, int height)
{
    return ::CreateWindowExW(0, cls, L"x", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// The child's rectangle in its parent's client coordinates.
RECT ClientRectOf(HWND child)
{
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Reads the style bit because IsWindowVisible also asks whether the parent is visible, and would
// be false for every child here.
bool IsShown(HWND window)
{
    return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

} // namespace

TEST(EvaLayoutWindowsTest, ChildWindowsAreMovedShownAndHidden)
{
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"form", WS_POPUP, 50, 60, 400, 300, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, parent);
    HWND label = CreateChild(parent, L"STATIC", 60, 16);
    HWND field = CreateChild(parent, L"EDIT", 250, 21);
    HWND other = CreateChild(parent, L"BUTTON", 80, 25);

    CEvaLayout layout;
    layout.AddComponent(label, "vehlabel");
    layout.AddComponent(field, "vehcombo");
    layout.AddComponent(other, "other");
    EvaNamedLayout text("vehicle");
    for (const char* line :
         {" EvaLayout, 10, 10, 5, 5", " veh, A, X", "  30, ,", "   A, vehlabel, vehcombo "}) {
        text.AddRow(ParseCsvLine(line));
    }
    layout.SetLayout(text);
    EXPECT_EQ(3, layout.DoLayout(400, 300));

    const RECT labelRect = ClientRectOf(label);
    const RECT fieldRect = ClientRectOf(field);
    // Across: margin 10, then the label's own width, 10 + 60 = 70. Down: margin 10, the 30 row and
    // gap 5 give 45, and the row is as tall as the 21 high field, so it ends at 66.
    EXPECT_EQ(
        (std::vector<LONG>{10, 45, 70, 66}),
        (std::vector<LONG>{labelRect.left, labelRect.top, labelRect.right, labelRect.bottom}));
    // The field starts one gap after the label, 70 + 5 = 75, and expands to the right margin, 400
    // - 10 = 390.
    EXPECT_EQ(
        (std::vector<LONG>{75, 45, 390, 66}),
        (std::vector<LONG>{fieldRect.left, fieldRect.top, fieldRect.right, fieldRect.bottom}));
    EXPECT_TRUE(IsShown(label));
    EXPECT_TRUE(IsShown(field));
    // Created visible but not named in the layout, so DoLayout hides it.
    EXPECT_FALSE(IsShown(other));

    // Too narrow for the expanding column: the field is shown where it was.
    ::ShowWindow(field, SW_HIDE);
    layout.DoLayout(50, 300);
    EXPECT_TRUE(IsShown(field));
    EXPECT_EQ(fieldRect.left, ClientRectOf(field).left);
    EXPECT_EQ(fieldRect.right, ClientRectOf(field).right);

    ::DestroyWindow(parent);
}
