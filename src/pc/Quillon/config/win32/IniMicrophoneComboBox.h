// CIniMicrophoneComboBox: the microphone algorithm, bound to [ck5050audio] algorithm.
#pragma once

#include "Quillon/config/IniControl.h"
#include "framework/ui/ComboBox.h"

class CIniMicrophoneComboBox : public CComboBox, public IIniControl
{
public:
    CIniMicrophoneComboBox(CWnd* parent, UINT id);

    // The first row of that value; row 0 when there is none.
    void SetValue(const CString& value) override;
    CString GetValue() override;
    void Reset() override;
};
