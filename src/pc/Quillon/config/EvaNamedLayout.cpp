// EvaNamedLayout: row and cell look-ups, and the shared empty objects.
#include "Quillon/config/EvaNamedLayout.h"

// Bounds-checked row and cell look-ups that answer a miss with shared global objects, cleared on
// each miss. Callers get references, so a result from a miss refers to the same object as later
// misses.
EvaLayoutRow g_emptyLayoutRow;
std::string g_emptyLayoutCell;
EvaNamedLayout g_emptyLayout;

EvaLayoutRow& ResetSharedEmptyRow()
{
    g_emptyLayoutRow.clear();
    g_emptyLayoutCell.clear();
    return g_emptyLayoutRow;
}

EvaNamedLayout& ResetSharedEmptyLayout()
{
    g_emptyLayout = EvaNamedLayout();
    return g_emptyLayout;
}

const EvaLayoutRow& EvaNamedLayout::GetRow(int row) const
{
    if (row < 0 || row >= GetRowCount()) {
        return ResetSharedEmptyRow();
    }
    return m_rows[static_cast<std::size_t>(row)];
}

const std::string& EvaNamedLayout::GetCell(int row, int cell) const
{
    const EvaLayoutRow& cells = GetRow(row);
    // A missing row arrives here as the empty shared row, so this one test covers both cases.
    if (cell < 0 || cell >= static_cast<int>(cells.size())) {
        ResetSharedEmptyRow();
        return g_emptyLayoutCell;
    }
    return cells[static_cast<std::size_t>(cell)];
}
