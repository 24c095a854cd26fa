// CNumSpinCtrl: an up-down control that steps the number in its buddy field within a range.
#pragma once

#include <windows.h>

#include "framework/ui/SpinButtonCtrl.h"

// The buddy's text is the value; the control's own integer position only follows it. A step
// writes the buddy's number plus delta times the step, held at the range's ends (no wrapping),
// so that from a value outside the range a step goes to the nearest end. The parent must offer
// its notifications to the control (CWnd does). UI thread only.
class CNumSpinCtrl : public CSpinButtonCtrl
{
public:
    void SetRangeAndDelta(double lower, double upper, double delta);
    void SetDecimalPlaces(int places);
    void SetTrimTrailingZeros(bool trim);
    // Sets the control's integer range to the number of steps from lower to upper (at most
    // 32767) and its position from the buddy's number.
    void InitRange();
    // The buddy's number; 0 when there is no buddy or its text holds no number.
    double GetPos() const;
    // Writes `value`, held in the range, into the buddy and moves the position with it.
    void SetPos(double value);

protected:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CString Format(double value) const;
    void SetIntegerPos(double value);

    double m_lower = 0;
    double m_upper = 100;
    double m_delta = 1;
    int m_decimals = 0;
    bool m_trimTrailingZeros = true;
};
