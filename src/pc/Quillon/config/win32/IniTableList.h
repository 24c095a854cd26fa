// The row work that the table-driven drop-down lists of the form share, and their common class.
#pragma once

#include "Quillon/config/IniControl.h"
#include "Quillon/config/IniValueTables.h"
#include "framework/ui/ComboBox.h"

// The styles and creation size of every drop-down list of the form (the height is the list's).
constexpr DWORD kIniListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr RECT kIniListRect = {0, 0, 250, 100};

// Removes every row, the last first.
void RemoveAllRows(CComboBox& list);
// Removes every row, appends the texts of `table` in order with the table index as item data
// and selects row 0.
void FillFromTable(CComboBox& list, const IniValueRecord* table);
// The table index that row `row` stands for; -1 when there is no such row.
int RowTableIndex(const CComboBox& list, int row, int tableCount);
// Selects each row whose value is `value` (the last such row stays selected); true when one was.
bool SelectLastRowOf(CComboBox& list, const IniValueRecord* table, const CString& value);
// The table value of the selected row; "" when no row is selected.
CString SelectedValue(const CComboBox& list, const IniValueRecord* table);

// A drop-down list of the form whose rows are the texts of one value table, bound to one key.
class CIniTableComboBox : public CComboBox, public IIniControl
{
public:
    // Creates the list as control `id` of `parent`, filled by Reset.
    CIniTableComboBox(CWnd* parent, UINT id, const wchar_t* section, const wchar_t* key,
                      const IniValueRecord* table);

    // Selects the last row of that value; a value no row has leaves the selection as it is.
    void SetValue(const CString& value) override;
    CString GetValue() override;
    // Every row of the table, the first selected.
    void Reset() override;

protected:
    const IniValueRecord* const m_table;
};
