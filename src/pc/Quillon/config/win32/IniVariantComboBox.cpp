// CIniVariantComboBox: the refilter and the remembered variant.
#include "Quillon/config/win32/IniVariantComboBox.h"

#include "Quillon/config/IniValueTables.h"
#include "Quillon/config/win32/IniTableList.h"

// Offers the variants that fit m_vehicleFilter and keeps the chosen one across refills. Filtering
// makes row numbers differ from table indices, so each row carries its VariantTable index as item
// data. SetValue and GetValue update m_currentIndex, from which Reset restores the selection.
CIniVariantComboBox::CIniVariantComboBox(CWnd* parent) : IIniControl(L"vehicle", L"variant")
{
    Create(kIniListStyle, kIniListRect, parent, 1);
    Reset();
}

void CIniVariantComboBox::SetValue(const CString& value)
{
    const int count = TableCount(VariantTable);
    for (int index = 0; index < count; ++index) {
        if (value != VariantTable[index].value) {
            continue;
        }
        // Recorded even when no row shows this variant, so a later Reset under a fitting filter
        // can select it.
        m_currentIndex = index;
        for (int row = 0; row < GetCount(); ++row) {
            if (RowTableIndex(*this, row, count) == index) {
                SetCurSel(row);
            }
        }
    }
}

CString CIniVariantComboBox::GetValue()
{
    int index = RowTableIndex(*this, GetCurSel(), TableCount(VariantTable));
    if (index < 0) {
        return CString();
    }
    m_currentIndex = index;
    return VariantTable[index].value;
}

void CIniVariantComboBox::Reset()
{
    CString remembered = VariantTable[m_currentIndex].value;
    RemoveAllRows(*this);
    for (int index = 0; VariantTable[index].value != nullptr; ++index) {
        const wchar_t* filter = VariantTable[index].vehicleFilter;
        // A null filter offers the variant for every vehicle.
        if (filter == nullptr || m_vehicleFilter == filter) {
            int row = AddString(VariantTable[index].text);
            SetItemData(row, static_cast<DWORD_PTR>(index));
        }
    }
    SetCurSel(0);
    // If the remembered variant has no row now, row 0 stays selected.
    SetValue(remembered);
}
