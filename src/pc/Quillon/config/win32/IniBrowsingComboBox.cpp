// CIniBrowsingComboBox: rows from the browsing-mode table.
#include "Quillon/config/win32/IniBrowsingComboBox.h"

#include "Quillon/config/win32/IniTableList.h"

CIniBrowsingComboBox::CIniBrowsingComboBox(CWnd* parent, UINT id) : IIniControl(L"cdc", L"browsing")
{
    Create(kIniListStyle, kIniListRect, parent, id);
    Reset();
}

void CIniBrowsingComboBox::SetValue(const CString& value)
{
    SelectLastRowOf(*this, BrowsingModeTable, value);
}

CString CIniBrowsingComboBox::GetValue()
{
    return SelectedValue(*this, BrowsingModeTable);
}

void CIniBrowsingComboBox::Reset()
{
    FillFromTable(*this, BrowsingModeTable);
}
