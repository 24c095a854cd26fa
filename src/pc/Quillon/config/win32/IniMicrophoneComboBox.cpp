// CIniMicrophoneComboBox: rows from the microphone table.
#include "Quillon/config/win32/IniMicrophoneComboBox.h"

#include "Quillon/config/win32/IniTableList.h"

CIniMicrophoneComboBox::CIniMicrophoneComboBox(CWnd* parent, UINT id)
    : IIniControl(L"ck5050audio", L"algorithm")
{
    Create(kIniListStyle, kIniListRect, parent, id);
    Reset();
}

void CIniMicrophoneComboBox::SetValue(const CString& value)
{
    const int count = TableCount(MicrophoneAlgorithmTable);
    for (int row = 0; row < GetCount(); ++row) {
        int index = RowTableIndex(*this, row, count);
        if (index >= 0 && value == MicrophoneAlgorithmTable[index].value) {
            SetCurSel(row);
            return;
        }
    }
    SetCurSel(0);
}

CString CIniMicrophoneComboBox::GetValue()
{
    return SelectedValue(*this, MicrophoneAlgorithmTable);
}

void CIniMicrophoneComboBox::Reset()
{
    FillFromTable(*this, MicrophoneAlgorithmTable);
}
