// CIniMicrophoneComboBox: rows from the microphone table.
#include "Quillon/config/win32/IniMicrophoneComboBox.h"

// Binds the list to its key and table, and picks the row for a loaded value.
CIniMicrophoneComboBox::CIniMicrophoneComboBox(CWnd* parent, UINT id)
    : CIniTableComboBox(parent, id, L"ck5050audio", L"algorithm", MicrophoneAlgorithmTable)
{}

void CIniMicrophoneComboBox::SetValue(const CString& value)
{
    const int count = TableCount(m_table);
    for (int row = 0; row < GetCount(); ++row) {
        int index = RowTableIndex(*this, row, count);
        // A row without a table index is skipped. The value comes untrimmed from the file, so " 4"
        // matches nothing and ends at row 0.
        if (index >= 0 && value == m_table[index].value) {
            SetCurSel(row);
            return;
        }
    }
    SetCurSel(0);
}
