// CNumSpinCtrl: range, buddy value and the step.
#include "kits/NumSpinCtrl.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

void CNumSpinCtrl::SetRangeAndDelta(double lower, double upper, double delta)
{
    m_lower = lower;
    m_upper = upper;
    m_delta = delta;
}

void CNumSpinCtrl::SetDecimalPlaces(int places)
{
    m_decimals = std::max(places, 0);
}

void CNumSpinCtrl::SetTrimTrailingZeros(bool trim)
{
    m_trimTrailingZeros = trim;
}

void CNumSpinCtrl::InitRange()
{
    double steps = m_delta > 0 ? std::floor((m_upper - m_lower) / m_delta + 0.5) : 0;
    SetRange32(0, static_cast<int>(std::clamp(steps, 0.0, 32767.0)));
    SetIntegerPos(GetPos());
}

double CNumSpinCtrl::GetPos() const
{
    HWND buddy = GetBuddy();
    if (buddy == nullptr) {
        return 0;
    }
    int length = ::GetWindowTextLengthW(buddy);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(buddy, text.data(), length + 1);
    return std::wcstod(text.data(), nullptr);
}

void CNumSpinCtrl::SetPos(double value)
{
    value = std::clamp(value, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    if (HWND buddy = GetBuddy()) {
        ::SetWindowTextW(buddy, Format(value).GetString());
    }
    SetIntegerPos(value);
}

void CNumSpinCtrl::SetIntegerPos(double value)
{
    if (m_delta > 0) {
        SetPos32(static_cast<int>(
            std::clamp(std::floor((value - m_lower) / m_delta + 0.5), 0.0, 32767.0)));
    }
}

CString CNumSpinCtrl::Format(double value) const
{
    wchar_t text[64] = {};
    std::swprintf(text, 64, L"%.*f", m_decimals, value);
    CString result(text);
    if (m_trimTrailingZeros && m_decimals > 0) {
        std::wstring digits = result.Str();
        digits.erase(digits.find_last_not_of(L'0') + 1);
        if (!digits.empty() && digits.back() == L'.') {
            digits.pop_back();
        }
        result = CString(digits);
    }
    // "-0" from a value that rounds to zero reads as 0.
    if (result == L"-0") {
        result = L"0";
    }
    return result;
}

bool CNumSpinCtrl::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message != WM_NOTIFY || header == nullptr || header->code != UDN_DELTAPOS) {
        return false;
    }
    const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
    SetPos(GetPos() + m_delta * step->iDelta);
    *result = 1; // the control's own position change is ours already
    return true;
}
