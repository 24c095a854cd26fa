// EvaNamedLayout: one named layout text as rows of cells, and the shared empty row, cell and
// layout.
#pragma once

#include "Quillon/config/CsvTokenizer.h"

#include <string>
#include <vector>

class EvaNamedLayout
{
public:
    explicit EvaNamedLayout(const char* name = "") : m_name(name != nullptr ? name : "") {}

    const std::string& GetName() const { return m_name; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    void AddRow(EvaLayoutRow row) { m_rows.push_back(std::move(row)); }

    // The row, or the shared empty row when there is none at `row`.
    const EvaLayoutRow& GetRow(int row) const;
    // The cell, or the shared empty text when the row or the cell is missing.
    const std::string& GetCell(int row, int cell) const;

private:
    std::string m_name;
    std::vector<EvaLayoutRow> m_rows;
};

// What out-of-range look-ups hand out. They are emptied every time they are handed out, so that
// nothing written into one survives into the next look-up.
extern EvaLayoutRow g_emptyLayoutRow;
extern std::string g_emptyLayoutCell;
extern EvaNamedLayout g_emptyLayout;

// Empty the shared row (and the shared cell with it) or the shared layout, and return it.
EvaLayoutRow& ResetSharedEmptyRow();
EvaNamedLayout& ResetSharedEmptyLayout();
