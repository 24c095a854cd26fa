// CIniNameIndex: hashing and comparing names with only A-Z and a-z folded.
#include "Quillon/config/IniNameIndex.h"

namespace {

wchar_t Fold(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

std::size_t CIniNameHash::operator()(std::wstring_view name) const
{
    // FNV-1a over the folded characters.
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : name) {
        hash ^= static_cast<std::uint32_t>(Fold(c));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool CIniNameEqual::operator()(std::wstring_view a, std::wstring_view b) const
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) {
            return false;
        }
    }
    return true;
}
