// CIniMicrophoneComboBox: the microphone algorithm, bound to [ck5050audio] algorithm.
#pragma once

#include "Quillon/config/win32/IniTableList.h"

// Rows from the microphone table.
class CIniMicrophoneComboBox : public CIniTableComboBox
{
public:
    CIniMicrophoneComboBox(CWnd* parent, UINT id);

    // The first row of that value; row 0 when there is none.
    void SetValue(const CString& value) override;
};
