// CEvaLayout: the grid from the layout text, free space shared out, windows moved.
#include "Quillon/config/EvaLayout.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The C library's decimal reading: leading blanks and a sign, then digits; no number gives 0.
// Out-of-range numbers stop at the ends of int instead of overflowing.
int LayoutNumber(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Applied to margins and gaps only; a negative pixel rule of a track keeps its sign.
int NonNegative(int value)
{
    return value < 0 ? 0 : value;
}

// Guards the narrowing to int before a window is moved, since positions and extents are summed in
// 64 bits.
bool FitsWindow(long long value)
{
    return value >= 0 && value <= INT_MAX;
}

// Lays one axis out: tracks by their size rules, at positions from the margin with gaps between.
// Returns the fixed size: margins, gaps and every non-expanding track.
template <typename SpecOf, typename AutoOf>
long long LayOutTracks(int count, int margin, int gap, SpecOf specOf, AutoOf autoOf,
                       std::vector<long long>& position, std::vector<long long>& size,
                       std::vector<long long>& shift, std::vector<int>& expanding)
{
    position.assign(static_cast<std::size_t>(count), 0);
    size.assign(static_cast<std::size_t>(count), 0);
    shift.assign(static_cast<std::size_t>(count), 0);
    expanding.clear();
    long long running = margin;
    for (int i = 0; i < count; ++i) {
        // The gap stands before every track but the first. With margin 5, gap 3 and rules "40",
        // "X", "20" the positions are 5, 48 and 51, and the result is 76: 10 of margins, 6 of
        // gaps, 60 of pixels.
        const long long before = i == 0 ? 0 : gap;
        const std::string& spec = specOf(i);
        long long extent = 0;
        if (spec == "X") {
            // An expanding track counts as 0 here, so the cached positions do not depend on the
            // client size. The indexes are appended in ascending order, which ShareOut relies on
            // when it walks them with a single cursor.
            expanding.push_back(i);
        } else if (spec.empty() || spec == "A") {
            extent = autoOf(i);
        } else {
            extent = LayoutNumber(spec);
        }
        const auto at = static_cast<std::size_t>(i);
        size[at] = extent;
        position[at] = running + before;
        running += before + extent;
    }
    return running + margin;
}

// Gives every expanding track its share of the free space and moves the tracks after it on.
void ShareOut(long long available, long long fixed, const std::vector<int>& expanding,
              std::vector<long long>& size, std::vector<long long>& shift)
{
    // The 1 only avoids a division by zero; without expanding tracks the share is never used.
    const long long count = expanding.empty() ? 1 : static_cast<long long>(expanding.size());
    // The remainder of the division stays unused: 100 free pixels over three tracks give 33 each
    // and leave 1. When the fixed size exceeds the available one the share is negative, for
    // example -3 each for two tracks that are 6 short.
    const long long share = (available - fixed) / count; // rounds toward zero
    long long running = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < size.size(); ++i) {
        // Stored before the track's own share is added, because a track moves only by the shares
        // of those before it. With 176 available and 76 fixed, the tracks at 5, 48 and 51 get
        // shifts 0, 0 and 100, so the last one starts at 151. Shifts and expanding sizes are
        // overwritten rather than added to, so repeated calls do not accumulate.
        shift[i] = running;
        if (next < expanding.size() && static_cast<std::size_t>(expanding[next]) == i) {
            size[i] = share;
            running += share;
            ++next;
        }
    }
}

// The extent of the tracks first to last with one gap between each two.
long long SpanExtent(const std::vector<long long>& size, int first, int last, int gap)
{
    // A span also covers the gaps inside it: widths 40 and 100 with gap 3 make 143, while a single
    // track has no gap to add.
    long long extent = static_cast<long long>(gap) * (last - first);
    for (int i = first; i <= last; ++i) {
        extent += size[static_cast<std::size_t>(i)];
    }
    return extent;
}

} // namespace

void CEvaLayout::AddComponent(HWND window, const char* name)
{
    EvaComponent component;
    component.name = name != nullptr ? name : "";
    component.window = window;
    // The size is read once, here. A later resize of the window, including one made by DoLayout,
    // does not change what automatic tracks measure.
    component.rect = m_windows.GetWindowRect(window);
    m_components.push_back(std::move(component));
    m_valid = false;
}

void CEvaLayout::ClearComponents()
{
    // Only the registrations go; the windows themselves are neither hidden nor moved.
    m_components.clear();
    m_valid = false;
}

void CEvaLayout::SetLayout(EvaNamedLayout layout)
{
    m_layout = std::move(layout);
    m_valid = false;
}

int CEvaLayout::GetHeaderCellCount() const
{
    return m_layout.GetRowCount() < 2 ? 0 : static_cast<int>(m_layout.GetRow(1).size());
}

int CEvaLayout::GetColumnCount() const
{
    // The tag in front of the size rules is not a column. Row 1 alone decides the number of
    // columns, so surplus cells in a longer grid row are never placed.
    return std::max(GetHeaderCellCount() - 1, 0);
}

int CEvaLayout::GetGridRowCount() const
{
    return std::max(m_layout.GetRowCount() - 2, 0);
}

const std::string& CEvaLayout::GetCell(int row, int column) const
{
    // Has to come before the offsets are added: row -1 would otherwise reach the size rules in row
    // 1, and column -1 the size rule of the grid row.
    if (row < 0 || column < 0) {
        ResetSharedEmptyRow();
        return g_emptyLayoutCell;
    }
    return m_layout.GetCell(row + 2, column + 1);
}

const std::string& CEvaLayout::GetColumnSpec(int column) const
{
    if (column < 0) {
        ResetSharedEmptyRow();
        return g_emptyLayoutCell;
    }
    return m_layout.GetCell(1, column + 1);
}

int CEvaLayout::FindComponent(const std::string& name) const
{
    // Rejected before the search, so a window registered under one of these texts is never found
    // and the span marks keep their meaning.
    if (name.empty() || name == "-" || name == "+") {
        return -1;
    }
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        if (m_components[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Over the cells of one track: the largest registered width (of a column) or height (of a row) of
// the windows there whose next cell across the track does not extend them out of it.
long long CEvaLayout::LargestInTrack(bool column, int track) const
{
    const int cells = column ? GetGridRowCount() : GetColumnCount();
    // A grid row may hold more cells than there are columns, so the last column must not look at
    // its neighbour. Past the last row the look-up yields the empty text, which is no span mark.
    const bool hasNext = column ? track + 1 < GetColumnCount() : true; // past the last is empty
    const char* const span = column ? "-" : "+";
    bool found = false;
    long long largest = 0;
    for (int i = 0; i < cells; ++i) {
        const int index = FindComponent(column ? GetCell(i, track) : GetCell(track, i));
        // A window that spans onward is skipped because its size is spread over several tracks and
        // would make this one too large.
        if (index < 0 ||
            (hasNext && (column ? GetCell(i, track + 1) : GetCell(track + 1, i)) == span)) {
            continue;
        }
        const EvaRect& rect = m_components[static_cast<std::size_t>(index)].rect;
        const long long extent = column ? static_cast<long long>(rect.right) - rect.left
                                        : static_cast<long long>(rect.bottom) - rect.top;
        largest = found ? std::max(largest, extent) : extent;
        found = true;
    }
    return largest;
}

long long CEvaLayout::AutoColumnWidth(int column) const
{
    return LargestInTrack(true, column);
}

long long CEvaLayout::AutoRowHeight(int row) const
{
    return LargestInTrack(false, row);
}

void CEvaLayout::Precalculate()
{
    // Makes repeated layouts cheap: after a mere change of client size the text is not read again.
    if (m_valid) {
        return;
    }
    // Cell 0 of this row is the tag, so the numbers start at 1. A missing cell reads as empty text
    // and gives 0.
    m_marginX = NonNegative(LayoutNumber(m_layout.GetCell(0, 1)));
    m_marginY = NonNegative(LayoutNumber(m_layout.GetCell(0, 2)));
    m_gapX = NonNegative(LayoutNumber(m_layout.GetCell(0, 3)));
    m_gapY = NonNegative(LayoutNumber(m_layout.GetCell(0, 4)));
    for (EvaComponent& component : m_components) {
        // PlaceComponents only ever sets this flag, so a window dropped from the layout would
        // otherwise still count as placed.
        component.placed = false;
    }

    // Row rules stand in the first cell of each grid row, column rules together in row 1, hence
    // the two different look-ups.
    m_fixedHeight = LayOutTracks(
        GetGridRowCount(), m_marginY, m_gapY,
        [this](int row) -> const std::string& { return m_layout.GetCell(row + 2, 0); },
        [this](int row) { return AutoRowHeight(row); }, m_rowY, m_rowHeight, m_rowShift,
        m_expandingRows);
    m_fixedWidth = LayOutTracks(
        GetColumnCount(), m_marginX, m_gapX,
        [this](int column) -> const std::string& { return GetColumnSpec(column); },
        [this](int column) { return AutoColumnWidth(column); }, m_columnX, m_columnWidth,
        m_columnShift, m_expandingColumns);

    PlaceComponents();
    m_valid = true;
}

// Column by column, row by row: a name written twice is placed by its last cell in that order.
void CEvaLayout::PlaceComponents()
{
    const int columns = GetColumnCount();
    const int rows = GetGridRowCount();
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const int index = FindComponent(GetCell(row, column));
            if (index < 0) {
                continue;
            }
            EvaComponent& component = m_components[static_cast<std::size_t>(index)];
            // Starts again from a single cell, so an earlier cell with the same name leaves
            // nothing of its span behind.
            component.firstColumn = component.lastColumn = column;
            component.firstRow = component.lastRow = row;
            // Both directions are followed from the window's own cell only. A window covering two
            // by two cells needs "-" to its right and "+" below it; the diagonal cell is not
            // tested.
            while (component.lastColumn + 1 < columns &&
                   GetCell(row, component.lastColumn + 1) == "-") {
                ++component.lastColumn;
            }
            while (component.lastRow + 1 < rows && GetCell(component.lastRow + 1, column) == "+") {
                ++component.lastRow;
            }
            component.placed = true;
        }
    }
}

int CEvaLayout::DoLayout(int clientWidth, int clientHeight)
{
    Precalculate();
    // Must follow Precalculate, which supplies the fixed sizes and the lists of expanding tracks.
    // Both axes are shared out before any window is moved, since each rectangle needs both.
    ShareOut(clientWidth, m_fixedWidth, m_expandingColumns, m_columnWidth, m_columnShift);
    ShareOut(clientHeight, m_fixedHeight, m_expandingRows, m_rowHeight, m_rowShift);

    for (const EvaComponent& component : m_components) {
        if (!component.placed) {
            m_windows.ShowWindow(component.window, false);
            continue;
        }
        const auto firstColumn = static_cast<std::size_t>(component.firstColumn);
        const auto firstRow = static_cast<std::size_t>(component.firstRow);
        // The cached position holds margins, gaps and fixed tracks; the shift adds the expanding
        // tracks before it for this client size.
        const long long x = m_columnX[firstColumn] + m_columnShift[firstColumn];
        const long long y = m_rowY[firstRow] + m_rowShift[firstRow];
        const long long width =
            SpanExtent(m_columnWidth, component.firstColumn, component.lastColumn, m_gapX);
        const long long height =
            SpanExtent(m_rowHeight, component.firstRow, component.lastRow, m_gapY);
        // One value outside the range is enough to leave the window at its old rectangle, but it
        // is still shown below.
        if (FitsWindow(x) && FitsWindow(y) && FitsWindow(width) && FitsWindow(height)) {
            m_windows.MoveWindow(component.window, static_cast<int>(x), static_cast<int>(y),
                                 static_cast<int>(width), static_cast<int>(height));
        }
        m_windows.ShowWindow(component.window, true);
    }
    return static_cast<int>(m_components.size());
}
