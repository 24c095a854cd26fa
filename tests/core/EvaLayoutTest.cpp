// CEvaLayout and CEvaLayoutSet over fake windows: layout texts and sizes against rectangles.
#include "Quillon/config/EvaLayout.h"
#include "Quillon/config/EvaLayoutSet.h"
#include "support/FakeEvaWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::FakeEvaWindows;

// Runs the layout engine over fake windows and compares the rectangles it hands out with ones
// worked out by hand. Layout texts go through ParseCsvLine into a named layout, windows are
// registered by name, and DoLayout shows, hides or moves them. Placements then reads the fakes
// back as values that can be compared. Further tests cover the cached grid, look-ups that miss,
// and the set that holds several layouts.
EvaNamedLayout MakeLayout(const char* name, const std::vector<const char*>& lines)
{
    EvaNamedLayout layout(name);
    for (const char* line : lines) {
        layout.AddRow(ParseCsvLine(line));
    }
    return layout;
}

struct WindowSpec
{
    const char* name;
    int width;
    int height;
};

constexpr int kKept = -1000; // the window was not moved

// One window's outcome. Coordinates stay at kKept unless a move was recorded for a shown window,
// so "shown but never moved" differs from any real rectangle in the tables.
struct Placement
{
    bool shown;
    int x = kKept, y = kKept, width = kKept, height = kKept;

    bool operator==(const Placement&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable rectangles when an
// expectation fails, so it has to stay in the same namespace as Placement.
std::ostream& operator<<(std::ostream& out, const Placement& p)
{
    return out << (p.shown ? "shown" : "hidden") << " (" << p.x << ", " << p.y << ", " << p.width
               << ", " << p.height << ")";
}

Placement Hidden()
{
    return Placement{false};
}
// Expected where a window is made visible but its computed width or height is negative, so no move
// takes place.
Placement ShownInPlace()
{
    return Placement{true};
}
Placement At(int x, int y, int width, int height)
{
    return Placement{true, x, y, width, height};
}

// Gives one entry per handle, in the order of the handles passed in. The move count is cumulative,
// so a test that wants to see "not moved" after an earlier layout has to set it back to 0 first.
std::vector<Placement> Placements(FakeEvaWindows& windows, const std::vector<HWND>& handles)
{
    std::vector<Placement> out;
    for (HWND handle : handles) {
        const FakeEvaWindows::Window& w = windows.At(handle);
        Placement p{w.shown};
        if (w.shown && w.moves > 0) { // where a hidden window was left does not matter
            p.x = w.x;
            p.y = w.y;
            p.width = w.width;
            p.height = w.height;
        }
        out.push_back(p);
    }
    return out;
}

// Row 0 holds margins of 10 and gaps of 5, row 1 the column specs after a leading label, and the
// rest are grid rows that start with their height. The blank 30-pixel row pushes the first windows
// down to y = 10 + 30 + 5 = 45.
const std::vector<const char*> kVehicle = {
    " EvaLayout, 10, 10, 5, 5", " veh,      A,          X     ", "  30,           ,            ",
    "   A,   vehlabel,   vehcombo ", "   A,   varlabel,   varcombo "};

} // namespace

// In the vehicle case column A takes the wider label, 60, and X takes the rest: 400 - 20 for
// margins - 5 for the gap - 60 = 315. The row height is the taller window, 21, so the next row
// starts at 45 + 21 + 5 = 71. btname is in no cell and is hidden.
TEST(EvaLayoutTest, LayoutTextsAndSizesGiveTheseRectangles)
{
    // Two X columns around 40 pixels in a width of 300 get (300 - 20 - 10 - 40) / 2 = 115 each,
    // and "a" with one "-" spans 115 + 5 + 40 = 160. At width 50 the share is -10, so the middle
    // column starts at 10 - 10 + 5 = 5 while its neighbours are not moved. With "+", "a" covers 12
    // + 5 + 20 = 37 pixels: row 0 takes its height from "b", not from the 50 of "a".
    const struct
    {
        const char* what;
        std::vector<const char*> lines;
        // The order matters when two windows share a name: the first one registered gets the cell
        // and the second is hidden.
        std::vector<WindowSpec> windows; // registered in this order
        int clientWidth, clientHeight;
        std::vector<Placement> expected; // per window
    } cases[] = {
        {"the vehicle tab",
         kVehicle,
         {{"vehlabel", 60, 16},
          {"vehcombo", 250, 21},
          {"varlabel", 45, 16},
          {"varcombo", 250, 21},
          {"btname", 100, 20}},
         400,
         300,
         {At(10, 45, 60, 21), At(75, 45, 315, 21), At(10, 71, 60, 21), At(75, 71, 315, 21),
          Hidden()}},
        {"two expanding columns share, spans with -",
         {"EvaLayout, 10, 10, 5, 5", "t, X, 40, X", "A, a, -,", "A, b, -, -", "A, , c, d"},
         {{"a", 1, 20}, {"b", 1, 20}, {"c", 1, 20}, {"d", 1, 20}},
         300,
         100,
         {At(10, 10, 160, 20), At(10, 35, 280, 20), At(130, 60, 40, 20), At(175, 60, 115, 20)}},
        {"a negative share leaves the expanding columns' windows in place",
         {"EvaLayout, 10, 10, 5, 5", "t, X, 40, X", "A, e, c, d"},
         {{"e", 1, 20}, {"c", 1, 20}, {"d", 1, 20}},
         50,
         100,
         {ShownInPlace(), At(5, 10, 40, 20), ShownInPlace()}},
        {"one expanding column narrower than the fixed width",
         {"EvaLayout, 10, 10, 5, 5", "t, X", "A, w"},
         {{"w", 30, 20}},
         15,
         100,
         {ShownInPlace()}},
        {"the empty layout hides everything",
         {" EvaLayout, 10, 10, 5, 5"},
         {{"a", 10, 10}, {"b", 10, 10}},
         400,
         300,
         {Hidden(), Hidden()}},
        {"a name in two cells is placed by the rightmost, lowest one",
         {"EvaLayout, 10, 10, 5, 5", "t, 30, 40", "A, n,", "A, , n", "A, , n"},
         {{"n", 7, 9}},
         300,
         300,
         {At(45, 38, 40, 9)}},
        {"- in the first column and + in the first grid row extend nothing",
         {"EvaLayout, 0, 0, 5, 5", "t, 30, 30", "10, +, a", "10, -, b"},
         {{"a", 1, 1}, {"b", 1, 1}},
         300,
         300,
         {At(35, 0, 30, 10), At(35, 15, 30, 10)}},
        {"spans with + add nothing to their first row's automatic height",
         {"EvaLayout, 10, 10, 5, 5", "t, A, A", "A, a, b", "20, +, ", "A, c, -"},
         {{"a", 40, 50}, {"b", 30, 12}, {"c", 90, 8}},
         300,
         300,
         {At(10, 10, 40, 37), At(55, 10, 30, 12), At(10, 52, 75, 8)}},
        {"lower-case x is 0 pixels, X expands",
         {"EvaLayout, 10, 10, 5, 5", "t, A", "x, a", "X, b", "X, c"},
         {{"a", 20, 20}, {"b", 20, 20}, {"c", 20, 20}},
         100,
         100,
         {At(10, 10, 20, 0), At(10, 15, 20, 35), At(10, 55, 20, 35)}},
        {"a negative pixel size is shown in place; text that is no number is 0",
         {"EvaLayout, ten, -3, 5, 5", "t, -5, 20", "zz, a, b"},
         {{"a", 20, 20}, {"b", 20, 20}},
         100,
         100,
         {ShownInPlace(), At(0, 0, 20, 0)}},
        {"the second window of a name, cells past the last column, unknown names",
         {"EvaLayout, 10, 10, 5, 5", "t, 30", "A, dup, past", "A, ghost"},
         {{"dup", 20, 20}, {"dup", 25, 25}, {"past", 20, 20}},
         100,
         100,
         {At(10, 10, 30, 20), Hidden(), Hidden()}},
        {"short rows and a missing column row",
         {"EvaLayout, 10, 10, 5, 5"},
         {{"a", 20, 20}},
         100,
         100,
         {Hidden()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEvaWindows windows;
        CEvaLayout layout(windows);
        std::vector<HWND> handles;
        for (const WindowSpec& spec : c.windows) {
            handles.push_back(windows.Create(spec.width, spec.height));
            layout.AddComponent(handles.back(), spec.name);
        }
        layout.SetLayout(MakeLayout("case", c.lines));
        // The result counts the registered components, including those that were hidden or left in
        // place.
        EXPECT_EQ(static_cast<int>(handles.size()), layout.DoLayout(c.clientWidth, c.clientHeight));
        EXPECT_EQ(c.expected, Placements(windows, handles));
    }
}

// The free width is the client width minus 85 (two margins, one gap and the 60-pixel label), so
// 600 gives 515, 100 gives 15 and 80 gives -5, which moves nothing.
TEST(EvaLayoutTest, ANewSizeRedistributesTheCachedGridAndChangesInvalidateIt)
{
    FakeEvaWindows windows;
    CEvaLayout layout(windows);
    const HWND vehlabel = windows.Create(60, 16);
    const HWND vehcombo = windows.Create(250, 21);
    layout.AddComponent(vehlabel, "vehlabel");
    layout.AddComponent(vehcombo, "vehcombo");
    layout.SetLayout(MakeLayout("vehicle", kVehicle));
    layout.DoLayout(400, 300);
    EXPECT_EQ(At(75, 45, 315, 21), Placements(windows, {vehcombo})[0]);

    // The same grid, other free space: wider, narrower, then too narrow to move.
    layout.DoLayout(600, 300);
    EXPECT_EQ(At(75, 45, 515, 21), Placements(windows, {vehcombo})[0]);
    layout.DoLayout(100, 50);
    EXPECT_EQ(At(75, 45, 15, 21), Placements(windows, {vehcombo})[0]);
    // Earlier layouts already moved this window. Without the reset, Placements would report the
    // old rectangle instead of "in place".
    windows.At(vehcombo).moves = 0;
    layout.DoLayout(80, 50);
    EXPECT_EQ(ShownInPlace(), Placements(windows, {vehcombo})[0]);
    EXPECT_EQ(At(10, 45, 60, 21), Placements(windows, {vehlabel})[0]);

    // A window registered later takes its place in the grid at the next layout.
    const HWND varlabel = windows.Create(90, 30);
    // The new window is 90 wide and 30 high, so it widens column 0 from 60 and sets the height of
    // its own row. Had the cached measurements been kept, neither change would show.
    layout.AddComponent(varlabel, "varlabel");
    layout.DoLayout(400, 300);
    EXPECT_EQ(At(10, 45, 90, 21), Placements(windows, {vehlabel})[0]) << "column 0 is wider";
    EXPECT_EQ(At(10, 71, 90, 30), Placements(windows, {varlabel})[0]);

    // Another layout; then no components at all.
    layout.SetLayout(MakeLayout("other", {"EvaLayout, 0, 0, 0, 0", "t, X", "X, varlabel"}));
    EXPECT_EQ(3, layout.DoLayout(50, 40));
    EXPECT_EQ((std::vector<Placement>{Hidden(), Hidden(), At(0, 0, 50, 40)}),
              Placements(windows, {vehlabel, vehcombo, varlabel}));
    layout.ClearComponents();
    EXPECT_EQ(0, layout.DoLayout(50, 40));
    EXPECT_EQ(-1, layout.FindComponent("varlabel"));
}

// Row and column indexes leave out the two leading rows and the leading cell of each row. The five
// vehicle rows therefore give 3 grid rows, GetCell(1, 1) is the third cell of the fourth line, and
// GetColumnSpec(0) is "A", not "veh".
TEST(EvaLayoutTest, LookUpsReadMissingRowsAndCellsAsEmpty)
{
    FakeEvaWindows windows;
    CEvaLayout layout(windows);
    EXPECT_EQ(0, layout.GetHeaderCellCount());
    EXPECT_EQ(0, layout.GetGridRowCount());
    layout.AddComponent(windows.Create(1, 1), "a");
    // Registering a window under a span mark is accepted, but FindComponent never returns it, so
    // "-" in a cell can't be taken for a window.
    layout.AddComponent(windows.Create(1, 1), "-");
    layout.SetLayout(MakeLayout("x", kVehicle));
    EXPECT_EQ(3, layout.GetHeaderCellCount());
    EXPECT_EQ(3, layout.GetGridRowCount());
    EXPECT_EQ("vehcombo", layout.GetCell(1, 1));
    EXPECT_EQ("", layout.GetCell(0, 0));
    EXPECT_EQ("", layout.GetCell(3, 0));
    EXPECT_EQ("", layout.GetCell(1, 7));
    EXPECT_EQ("A", layout.GetColumnSpec(0));
    EXPECT_EQ("X", layout.GetColumnSpec(1));
    EXPECT_EQ("", layout.GetColumnSpec(2));
    EXPECT_EQ(0, layout.FindComponent("a"));
    EXPECT_EQ(-1, layout.FindComponent("A"));
    EXPECT_EQ(-1, layout.FindComponent("-"));
    EXPECT_EQ(-1, layout.FindComponent("+"));
    EXPECT_EQ(-1, layout.FindComponent(""));

    // Nothing written into the shared empty objects survives the next look-up.
    g_emptyLayoutCell = "junk";
    g_emptyLayoutRow.push_back("junk");
    EXPECT_EQ("", layout.GetCell(9, 9));
    EXPECT_TRUE(g_emptyLayoutRow.empty());
    g_emptyLayout.AddRow({"junk"});
    CEvaLayoutSet set;
    EXPECT_EQ(0, set.GetAt(0).GetRowCount());
    EXPECT_EQ("", set.GetEmpty().GetName());
}

// Names match with their case, and an index out of range on either side gives an unnamed, empty
// layout. GetEmpty gives the same until a layout called "empty" is added, and from then on returns
// that one.
TEST(EvaLayoutTest, ALayoutSetFindsByExactNameAndIndex)
{
    CEvaLayoutSet set;
    set.Add(MakeLayout("vehicle", kVehicle));
    set.Add(MakeLayout("bt", {"EvaLayout, 1, 2, 3, 4"}));
    EXPECT_EQ(0, set.Find("vehicle"));
    EXPECT_EQ(1, set.Find("bt"));
    EXPECT_EQ(-1, set.Find("BT"));
    EXPECT_EQ(-1, set.Find("empty"));
    EXPECT_EQ("bt", set.GetAt(1).GetName());
    EXPECT_EQ("", set.GetAt(2).GetName());
    EXPECT_EQ("", set.GetAt(-1).GetName());
    EXPECT_EQ(0, set.GetEmpty().GetRowCount());

    set.Add(MakeLayout("empty", {" EvaLayout, 10, 10, 5, 5"}));
    EXPECT_EQ("empty", set.GetEmpty().GetName());
    EXPECT_EQ((EvaLayoutRow{"EvaLayout", "10", "10", "5", "5"}), set.GetEmpty().GetRow(0));
    set.Clear();
    EXPECT_EQ(0, set.GetCount());
    EXPECT_EQ(-1, set.Find("vehicle"));
}
