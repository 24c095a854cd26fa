// Row work of the table-driven drop-down lists.
#include "Quillon/config/win32/IniTableList.h"

// Fills drop-down lists from value tables that end with a null value, and translates between rows
// and values. Each row carries its table index as item data, which FillFromTable writes and
// RowTableIndex reads back for selecting and reading. Removal counts down because deleting a row
// renumbers those after it.
void RemoveAllRows(CComboBox& list)
{
    for (int row = list.GetCount() - 1; row >= 0; --row) {
        list.DeleteString(row);
    }
}

void FillFromTable(CComboBox& list, const IniValueRecord* table)
{
    RemoveAllRows(list);
    for (int index = 0; table[index].value != nullptr; ++index) {
        int row = list.AddString(table[index].text);
        list.SetItemData(row, static_cast<DWORD_PTR>(index));
    }
    list.SetCurSel(0);
}

int RowTableIndex(const CComboBox& list, int row, int tableCount)
{
    if (row < 0 || row >= list.GetCount()) {
        return -1;
    }
    // An error result of -1 becomes a huge unsigned number, so the one comparison below rejects it
    // along with indices past the table's end.
    DWORD_PTR data = list.GetItemData(row);
    return data < static_cast<DWORD_PTR>(tableCount) ? static_cast<int>(data) : -1;
}

bool SelectLastRowOf(CComboBox& list, const IniValueRecord* table, const CString& value)
{
    const int count = TableCount(table);
    bool found = false;
    for (int row = 0; row < list.GetCount(); ++row) {
        int index = RowTableIndex(list, row, count);
        if (index >= 0 && value == table[index].value) {
            // The search goes on after a match: with matches in rows 2 and 5, row 5 stays
            // selected.
            list.SetCurSel(row);
            found = true;
        }
    }
    return found;
}

CString SelectedValue(const CComboBox& list, const IniValueRecord* table)
{
    int index = RowTableIndex(list, list.GetCurSel(), TableCount(table));
    return index >= 0 ? CString(table[index].value) : CString();
}

CIniTableComboBox::CIniTableComboBox(CWnd* parent, UINT id, const wchar_t* section,
                                     const wchar_t* key, const IniValueRecord* table)
    : IIniControl(section, key), m_table(table)
{
    Create(kIniListStyle, kIniListRect, parent, id);
    // Filling needs the window, so Create comes first.
    CIniTableComboBox::Reset();
}

void CIniTableComboBox::SetValue(const CString& value)
{
    SelectLastRowOf(*this, m_table, value);
}

CString CIniTableComboBox::GetValue()
{
    return SelectedValue(*this, m_table);
}

void CIniTableComboBox::Reset()
{
    FillFromTable(*this, m_table);
}
