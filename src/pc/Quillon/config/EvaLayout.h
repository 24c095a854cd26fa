// CEvaLayout: places registered child windows in the grid that a layout text describes.
#pragma once

#include "Quillon/config/EvaNamedLayout.h"
#include "Quillon/config/EvaWindows.h"

#include <string>
#include <vector>

// One registered window.
struct EvaComponent
{
    std::string name;
    HWND window = nullptr;
    bool placed = false; // the current layout names it
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = 0;
    int lastRow = 0;
    EvaRect rect; // at registration, screen coordinates; only its size is used
};

// A layout text: row 0 "EvaLayout, margin x, margin y, gap x, gap y"; row 1 a tag, then one
// size rule per column; further rows a size rule, then one cell per column. "X" shares
// the free space, "" or "A" takes the largest window of the track, anything else is pixels. A
// cell names a window, or is "-" (the window to the left spans it) or "+" (the window above).
// The grid is cached until components or the layout change; DoLayout at a new size only
// redistributes the free space. Sizes add up in 64 bits, so no text or window overflows them.
// UI thread only.
class CEvaLayout
{
public:
    explicit CEvaLayout(IEvaWindows& windows = PlatformEvaWindows()) : m_windows(windows) {}
    CEvaLayout(const CEvaLayout&) = delete;
    CEvaLayout& operator=(const CEvaLayout&) = delete;

    // Registers `window` under `name` with its present size.
    void AddComponent(HWND window, const char* name);
    void ClearComponents();
    void SetLayout(EvaNamedLayout layout);

    // Shows and places every window the layout names, hides every other registered window, in
    // a client area of that size. A window whose rectangle comes out negative is shown but not
    // moved. Returns the number of registered windows.
    int DoLayout(int clientWidth, int clientHeight);
    // Builds the grid from the layout and the components, unless it is valid already.
    void Precalculate();

    int GetHeaderCellCount() const;
    int GetGridRowCount() const;
    // Cell of a grid row and column; the shared empty text when missing.
    const std::string& GetCell(int row, int column) const;
    const std::string& GetColumnSpec(int column) const;
    // Index of the first component of exactly that name; -1 for "", "-", "+" and unknown names.
    int FindComponent(const std::string& name) const;
    // The largest registered size of the windows in the track that do not span out of it; 0
    // when there is none.
    long long AutoColumnWidth(int column) const;
    long long AutoRowHeight(int row) const;

private:
    int GetColumnCount() const;
    long long LargestInTrack(bool column, int track) const;
    void PlaceComponents();

    IEvaWindows& m_windows;

    bool m_valid = false;
    int m_marginX = 0;
    int m_marginY = 0;
    int m_gapX = 0;
    int m_gapY = 0;
    long long m_fixedWidth = 0;
    long long m_fixedHeight = 0;
    std::vector<long long> m_columnX;
    std::vector<long long> m_columnWidth;
    std::vector<long long> m_columnShift;
    std::vector<long long> m_rowHeight;
    std::vector<long long> m_rowY;
    std::vector<long long> m_rowShift;
    std::vector<int> m_expandingColumns;
    std::vector<int> m_expandingRows;
    std::vector<EvaComponent> m_components;
    EvaNamedLayout m_layout;
};
