// CMaskedNumericEdit: the reduction and the messages it filters.
#include "kits/MaskedNumericEdit.h"

#include <algorithm>
#include <string>

// Keeps an edit control's text down to an optional leading minus and a limited number of digits.
// Reduce defines the allowed form, and OnMessage applies it to each way in: a typed character is
// let through only if the resulting text would survive Reduce unchanged, while pasted or set text
// is cut down to what fits. Paste relies on SetWindowText coming back through the WM_SETTEXT case.
void CMaskedNumericEdit::SetIntegerForm(int wholeDigits, bool allowNegative)
{
    m_wholeDigits = wholeDigits;
    m_allowNegative = allowNegative;
}

void CMaskedNumericEdit::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

CString CMaskedNumericEdit::Reduce(const wchar_t* text) const
{
    std::wstring digits;
    bool minus = false;
    for (const wchar_t* ch = text != nullptr ? text : L""; *ch != L'\0'; ++ch) {
        if (*ch >= L'0' && *ch <= L'9') {
            // Surplus digits are dropped from the end. With three digits and a minus allowed,
            // "-12.345" becomes "-123".
            if (static_cast<int>(digits.size()) < m_wholeDigits) {
                digits += *ch;
            }
        } else if (*ch == L'-' && digits.empty() && m_allowNegative) {
            minus = true;
        }
    }
    return CString(minus ? L"-" + digits : digits);
}

CString CMaskedNumericEdit::ReplaceSelection(const CString& text, int* end) const
{
    int start = 0;
    int stop = 0;
    GetSel(start, stop);
    const std::wstring now = GetWindowText().Str();
    // Both ends are limited to the text just read, and stop is never below start, so the substr
    // calls stay in range.
    start = std::min(start, static_cast<int>(now.size()));
    stop = std::max(start, std::min(stop, static_cast<int>(now.size())));
    std::wstring before = now.substr(0, static_cast<size_t>(start)) + text.Str();
    if (end != nullptr) {
        *end = static_cast<int>(before.size());
    }
    return CString(before + now.substr(static_cast<size_t>(stop)));
}

void CMaskedNumericEdit::Paste()
{
    CString pasted;
    if (::OpenClipboard(m_hWnd)) {
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
                pasted = text;
                ::GlobalUnlock(data);
            }
        }
        ::CloseClipboard();
    }
    int end = 0;
    // Pasting "x3" after the 1 of "12" gives "1x32" with end 3; the part before it reduces to
    // "13", so the caret is 2.
    CString whole = ReplaceSelection(pasted, &end);
    // The caret goes where the pasted part ends in the reduced text.
    int caret = Reduce(whole.Left(end)).GetLength();
    SetWindowText(whole);
    SetSel(caret, caret);
}

bool CMaskedNumericEdit::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_CHAR: {
        const auto ch = static_cast<wchar_t>(wParam);
        if (ch == 0x16) { // Ctrl+V
            Paste();
            *result = 0;
            return true;
        }
        if (ch < 0x20) { // backspace and the other editing keys
            return false;
        }
        CString typed = ReplaceSelection(CString(ch), nullptr);
        // Typing 5 before "-12" gives "5-12", which reduces to "512"; the two differ, so the key
        // is swallowed.
        if (Reduce(typed) == typed) {
            return false;
        }
        *result = 0;
        return true;
    }
    case WM_PASTE:
        Paste();
        *result = 0;
        return true;
    case WM_SETTEXT: {
        // Goes to DefWindowProc because SetWindowText would lead back into this case without end.
        CString reduced = Reduce(reinterpret_cast<const wchar_t*>(lParam));
        *result = DefWindowProc(message, wParam, reinterpret_cast<LPARAM>(reduced.GetString()));
        return true;
    }
    default:
        return false;
    }
}
