// CMaskedNumericEdit: an edit field that holds only an integer: digits and one leading minus.
#pragma once

#include <windows.h>

#include "framework/ui/Edit.h"

// Typing, pasting and window text all pass through one reduction (Reduce), so the field never
// shows anything else: a typed key that would change the reduced text is refused, and a pasted
// or set text is replaced by its reduced form. The range is only kept for the spin button that
// drives the field; the field checks nothing against it. UI thread only.
class CMaskedNumericEdit : public CEdit
{
public:
    // At most `wholeDigits` digits, and a leading minus when `allowNegative`.
    void SetIntegerForm(int wholeDigits, bool allowNegative);
    void SetRange(int minimum, int maximum);
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }

    // The digits of `text` in their order (the first wholeDigits of them), after one minus when
    // a minus comes before the first digit: "a-1b2-3" gives "-123", "1-2" gives "12", "--" "-".
    CString Reduce(const wchar_t* text) const;

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The field's text with the selection replaced by `text`, and where that insertion ends.
    CString ReplaceSelection(const CString& text, int* end) const;
    void Paste();

    int m_wholeDigits = 9;
    bool m_allowNegative = true;
    int m_minimum = 0;
    int m_maximum = 0;
};
