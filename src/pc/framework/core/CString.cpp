// CString: text operations and the formatter, the same output on every platform.
#include "framework/core/CString.h"

#include <algorithm>
#include <cstring>

namespace {

// A fixed list, independent of the locale: other Unicode spaces, such as the no-break space
// U+00A0, are not trimmed.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Only A to Z are folded, so CompareNoCase still tells accented capitals from their small letters,
// in the same way on every platform.
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Lets Compare and CompareNoCase share CompareUnits.
wchar_t NoFold(wchar_t c)
{
    return c;
}

// With 16-bit units a surrogate pair must order after U+E000..U+FFFF, as the character it
// encodes does with 32-bit units; this weight makes unit order equal code-point order.
std::uint32_t Weight(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    // The two ranges trade places: 0xD800..0xDFFF becomes 0xF800..0xFFFF, and 0xE000..0xFFFF
    // becomes 0xD800..0xF7FF. No two units share a weight, so equal weights still mean equal
    // units.
    if (u >= 0xD800 && u <= 0xDFFF) {
        return u + 0x2000;
    }
    if (u >= 0xE000 && u <= 0xFFFF) {
        return u - 0x800;
    }
    return u;
}

// Returns -1, 0 or 1, decided by the first unit that differs; a null b counts as empty. If one
// text runs out first it is the smaller, so "ab" comes before "abc". The end of a is its stored
// length, so a NUL inside a does not end it, while b ends at its first NUL.
int CompareUnits(const std::wstring& a, const wchar_t* b, wchar_t (*fold)(wchar_t))
{
    if (b == nullptr) {
        b = L"";
    }
    for (std::size_t i = 0;; ++i) {
        const bool endA = i >= a.size();
        const bool endB = b[i] == 0;
        if (endA || endB) {
            return endA == endB ? 0 : (endA ? -1 : 1);
        }
        const std::uint32_t wa = Weight(fold(a[i]));
        const std::uint32_t wb = Weight(fold(b[i]));
        if (wa != wb) {
            return wa < wb ? -1 : 1;
        }
    }
}

// With 16-bit units a code point above 0xFFFF becomes a surrogate pair. U+1F600 less 0x10000 is
// 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00. With wider
// units it is stored as one.
void AppendCodePoint(std::wstring& out, std::uint32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

// One parsed directive: %[flags][width][.precision][size]conversion.
struct Directive
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    // The least number of characters to write; longer output is not cut.
    int width = 0;
    // -1 means not given, which differs from 0: "%.0s" writes no text and "%s" writes all of it.
    int precision = -1;
    unsigned sizeBytes = 0; // 0: the argument's own (promoted) size
    // Stays 0 when the format ends before a conversion character, which is how Run notices an
    // unfinished directive.
    wchar_t conversion = 0;
};

// Run copies plain text and hands each directive to ParseDirective and then to Emit, both of which
// take arguments from the same list in order. The arguments are reached by pointers into the
// caller's initializer_list, so a Formatter must not outlive the call that made it.
class Formatter
{
public:
    Formatter(std::wstring& out, std::initializer_list<CStringFormatArg> args)
        : m_out(out), m_next(args.begin()), m_end(args.end())
    {}

    // Appends to the output and never clears it. A null format adds nothing.
    void Run(const wchar_t* format)
    {
        if (format == nullptr) {
            return;
        }
        const wchar_t* p = format;
        while (*p != 0) {
            if (*p != L'%') {
                m_out += *p++;
                continue;
            }
            // Remembers the percent sign, so that a directive that cannot be carried out is copied
            // whole: "50%" comes out as "50%".
            const wchar_t* start = p++;
            Directive d;
            p = ParseDirective(p, d);
            if (d.conversion == 0) {
                m_out.append(start, p); // format ends inside a directive
                return;
            }
            ++p;
            if (!Emit(d)) {
                m_out.append(start, p); // unknown conversion: shown as written
            }
        }
    }

private:
    // Gives null once the list is used up and does not move past its end, so a format with too
    // many directives reads nothing beyond it.
    const CStringFormatArg* NextArg() { return m_next != m_end ? m_next++ : nullptr; }

    // Serves a '*' width or precision. A missing argument counts as 0; a text argument also counts
    // as 0 but is used up.
    int NextIntArg()
    {
        const CStringFormatArg* arg = NextArg();
        if (arg == nullptr) {
            return 0;
        }
        if (arg->GetKind() == CStringFormatArg::Kind::Signed) {
            return static_cast<int>(arg->GetSigned());
        }
        if (arg->GetKind() == CStringFormatArg::Kind::Unsigned) {
            return static_cast<int>(arg->GetUnsigned());
        }
        return 0;
    }

    // Returns a pointer to the conversion character itself, not past it; Run steps over it after
    // checking that the format has not ended there.
    const wchar_t* ParseDirective(const wchar_t* p, Directive& d)
    {
        // Flags may come in any order and may repeat. A '0' here is a flag, so "%08d" has the zero
        // flag and width 8.
        for (;; ++p) {
            if (*p == L'-') {
                d.left = true;
            } else if (*p == L'+') {
                d.plus = true;
            } else if (*p == L' ') {
                d.space = true;
            } else if (*p == L'0') {
                d.zero = true;
            } else if (*p == L'#') {
                d.alt = true;
            } else {
                break;
            }
        }
        if (*p == L'*') {
            d.width = NextIntArg();
            if (d.width < 0) {
                // A negative width from an argument means left alignment: -8 acts like "%-8d".
                d.left = true;
                d.width = -d.width;
            }
            ++p;
        } else {
            while (*p >= L'0' && *p <= L'9') {
                // Capped after each digit, so the next multiplication cannot overflow an int
                // however many digits the format holds.
                d.width = std::min(d.width * 10 + (*p++ - L'0'), 100000);
            }
        }
        if (*p == L'.') {
            ++p;
            // A dot without digits means precision 0.
            d.precision = 0;
            if (*p == L'*') {
                d.precision = NextIntArg();
                if (d.precision < 0) {
                    // A negative precision from an argument counts as none given.
                    d.precision = -1;
                }
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9') {
                    d.precision = std::min(d.precision * 10 + (*p++ - L'0'), 100000);
                }
            }
        }
        // "hh" must be tested before "h", or its second h would be taken for the conversion.
        if (p[0] == L'h' && p[1] == L'h') {
            d.sizeBytes = 1;
            p += 2;
        } else if (p[0] == L'h') {
            d.sizeBytes = 2;
            ++p;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            d.sizeBytes = 4;
            p += 3;
        } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            // Sets no size, because the argument knows its own. I32 and I64 must be tested before
            // the loop below, which skips an 'I' and would leave the '3' or '6' as the conversion.
            p += 3;
        } else {
            // These prefixes are skipped: each argument carries its own size, so "%d" prints a
            // 64-bit value in full and "%ld" gives the same on every platform.
            while (*p == L'l' || *p == L'L' || *p == L'j' || *p == L'z' || *p == L't' ||
                   *p == L'I' || *p == L'w') {
                ++p;
            }
        }
        d.conversion = *p;
        return p;
    }

    // False means an unknown conversion, which Run then copies as written. A missing or unsuitable
    // argument still gives true and simply writes nothing.
    bool Emit(const Directive& d)
    {
        switch (d.conversion) {
        case L'%':
            m_out += L'%';
            return true;
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            EmitInteger(d, NextArg());
            return true;
        case L'c':
        case L'C':
            EmitChar(d, NextArg());
            return true;
        case L's':
        case L'S':
            EmitText(d, NextArg());
            return true;
        default:
            return false;
        }
    }

    // Pads with blanks, even when the zero flag is set; EmitInteger handles zero padding itself
    // before coming here.
    void EmitPadded(const Directive& d, const std::wstring& body)
    {
        const std::size_t pad =
            body.size() < static_cast<std::size_t>(d.width) ? d.width - body.size() : 0;
        if (!d.left) {
            m_out.append(pad, L' ');
        }
        m_out += body;
        if (d.left) {
            m_out.append(pad, L' ');
        }
    }

    // Builds the digits last one first, adds the padding zeros and the octal zero at the back,
    // then reverses everything once. The sign or hex prefix is kept apart so that zeros can go
    // between it and the digits.
    void EmitInteger(const Directive& d, const CStringFormatArg* arg)
    {
        if (arg == nullptr || (arg->GetKind() != CStringFormatArg::Kind::Signed &&
                               arg->GetKind() != CStringFormatArg::Kind::Unsigned)) {
            return;
        }
        // As printf sees it: the argument promoted to at least int, then cut to h/hh if given.
        const unsigned bytes = d.sizeBytes != 0 ? d.sizeBytes : std::max(arg->GetBytes(), 4u);
        const unsigned bits = bytes * 8;
        // Shifting a 64-bit value by 64 is undefined in C++, so the full width gets its mask
        // separately.
        const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        const std::uint64_t raw = arg->GetKind() == CStringFormatArg::Kind::Signed
                                      ? static_cast<std::uint64_t>(arg->GetSigned())
                                      : arg->GetUnsigned();
        std::uint64_t magnitude = raw & mask;
        bool negative = false;
        const bool isSigned = d.conversion == L'd' || d.conversion == L'i';
        // The top bit of the chosen size is the sign. With "%hhd", 200 has bit 7 set and becomes
        // 256 - 200 = 56, shown as "-56". Working unsigned also handles the lowest int, whose
        // magnitude 2147483648 does not fit an int.
        if (isSigned && ((magnitude >> (bits - 1)) & 1) != 0) {
            negative = true;
            magnitude = (~magnitude + 1) & mask;
        }

        const unsigned base = (d.conversion == L'x' || d.conversion == L'X') ? 16
                              : d.conversion == L'o'                         ? 8
                                                                             : 10;
        const wchar_t* digitSet = d.conversion == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
        std::wstring digits;
        for (std::uint64_t v = magnitude; v != 0; v /= base) {
            digits += digitSet[v % base];
        }
        // The loop makes no digit for zero, so one is added here, except with precision 0, where
        // zero prints no digits, as in printf.
        if (digits.empty() && d.precision != 0) {
            digits = L"0";
        }
        // Appended zeros become leading ones after the reversal: "%.5d" of 42 has "24", then
        // "24000", and prints "00042".
        if (d.precision > 0 && digits.size() < static_cast<std::size_t>(d.precision)) {
            digits.append(d.precision - digits.size(), L'0');
        }
        // The back holds the leading digit at this point, so a zero is added only if there is none
        // yet: "%#o" of 8 prints "010".
        if (d.alt && base == 8 && (digits.empty() || digits.back() != L'0')) {
            digits += L'0';
        }
        std::reverse(digits.begin(), digits.end());

        std::wstring prefix;
        // Signs belong to d and i alone, and '+' wins over the blank flag.
        if (isSigned) {
            if (negative) {
                prefix = L"-";
            } else if (d.plus) {
                prefix = L"+";
            } else if (d.space) {
                prefix = L" ";
            }
        } else if (d.alt && base == 16 && magnitude != 0) {
            prefix = d.conversion == L'X' ? L"0X" : L"0x";
        }

        const std::size_t length = prefix.size() + digits.size();
        // Zeros go between sign and digits: "%06d" of -42 prints "-00042". Left alignment or a
        // given precision switches this off, and blanks are used instead.
        if (d.zero && !d.left && d.precision < 0 && length < static_cast<std::size_t>(d.width)) {
            m_out += prefix;
            m_out.append(d.width - length, L'0');
            m_out += digits;
            return;
        }
        EmitPadded(d, prefix + digits);
    }

    void EmitChar(const Directive& d, const CStringFormatArg* arg)
    {
        if (arg == nullptr || (arg->GetKind() != CStringFormatArg::Kind::Signed &&
                               arg->GetKind() != CStringFormatArg::Kind::Unsigned)) {
            return;
        }
        std::uint64_t code = arg->GetKind() == CStringFormatArg::Kind::Signed
                                 ? static_cast<std::uint64_t>(arg->GetSigned())
                                 : arg->GetUnsigned();
        if (arg->GetBytes() == 1) {
            // A signed char 0xE9 arrives as -23 with all its upper bits set; the mask brings it
            // back to 0xE9.
            code &= 0xFF; // an 8-bit char is Latin-1 here, whatever its signedness
        }
        std::wstring body;
        AppendCodePoint(body, static_cast<std::uint32_t>(code));
        EmitPadded(d, body);
    }

    void EmitText(const Directive& d, const CStringFormatArg* arg)
    {
        if (arg == nullptr) {
            return;
        }
        // Without a precision the limit is the largest size_t, which in effect is no limit.
        const std::size_t limit =
            d.precision >= 0 ? static_cast<std::size_t>(d.precision) : static_cast<std::size_t>(-1);
        std::wstring body;
        // The argument's kind, not the conversion letter, tells wide from narrow text, so "%s" and
        // "%S" do the same with either.
        if (arg->GetKind() == CStringFormatArg::Kind::WideText) {
            const wchar_t* text = arg->GetWide() != nullptr ? arg->GetWide() : L"(null)";
            for (std::size_t i = 0; text[i] != 0 && i < limit; ++i) {
                body += text[i];
            }
        } else if (arg->GetKind() == CStringFormatArg::Kind::NarrowText) {
            const char* text = arg->GetNarrow();
            if (text == nullptr) {
                body = std::wstring(L"(null)").substr(0, limit);
            } else {
                for (std::size_t i = 0; text[i] != 0 && i < limit; ++i) {
                    // Through unsigned char, so that bytes from 0x80 up become U+0080 to U+00FF
                    // and are not sign-extended.
                    body += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
                }
            }
        } else {
            // A number given for a text conversion writes nothing, not even the padding.
            return;
        }
        EmitPadded(d, body);
    }

    std::wstring& m_out;
    const CStringFormatArg* m_next;
    const CStringFormatArg* m_end;
};

} // namespace

// Copies exactly length units, including any NUL among them, so the text must hold that many. Null
// text or a length of zero or less gives an empty string.
CString::CString(const wchar_t* text, int length)
{
    if (text != nullptr && length > 0) {
        m_text.assign(text, static_cast<std::size_t>(length));
    }
}

CString::CString(wchar_t ch, int repeat)
{
    if (repeat > 0) {
        m_text.assign(static_cast<std::size_t>(repeat), ch);
    }
}

// Each byte becomes the character with the same number. A null pointer gives an empty string
// whatever the length says.
CString CString::FromLatin1(const char* text, std::size_t length)
{
    CString result;
    if (text != nullptr) {
        result.m_text.reserve(length);
        for (std::size_t i = 0; i < length; ++i) {
            result.m_text += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
        }
    }
    return result;
}

CString CString::FromLatin1(const char* nulTerminated)
{
    return FromLatin1(nulTerminated, nulTerminated != nullptr ? std::strlen(nulTerminated) : 0);
}

// All or nothing: one character above 0xFF empties the output and gives false, so the caller never
// gets a partly converted text. An empty string succeeds with empty output.
bool CString::ToLatin1(std::string& out) const
{
    out.clear();
    out.reserve(m_text.size());
    for (wchar_t c : m_text) {
        if (static_cast<std::uint32_t>(c) > 0xFF) {
            out.clear();
            return false;
        }
        out += static_cast<char>(static_cast<unsigned char>(c));
    }
    return true;
}

// An index outside the text gives NUL, which cannot be told from a NUL stored inside it.
wchar_t CString::GetAt(int index) const
{
    return (index >= 0 && index < GetLength()) ? m_text[static_cast<std::size_t>(index)] : L'\0';
}

// Null empties the string, whereas appending null with += leaves it unchanged.
CString& CString::operator=(const wchar_t* text)
{
    m_text = text != nullptr ? text : L"";
    return *this;
}

CString& CString::operator=(wchar_t ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(const wchar_t* text)
{
    if (text != nullptr) {
        m_text += text;
    }
    return *this;
}

CString& CString::operator+=(wchar_t ch)
{
    m_text += ch;
    return *this;
}

// Orders by code point and not by the rules of a language, so the result is the same for every
// locale.
int CString::Compare(const wchar_t* other) const
{
    return CompareUnits(m_text, other, NoFold);
}

int CString::CompareNoCase(const wchar_t* other) const
{
    return CompareUnits(m_text, other, FoldAscii);
}

// A negative start searches from the beginning. A start equal to the length is allowed and finds
// nothing; one beyond it gives -1 without a search.
int CString::Find(wchar_t ch, int start) const
{
    if (start < 0) {
        start = 0;
    }
    if (start > GetLength()) {
        return -1;
    }
    const std::size_t at = m_text.find(ch, static_cast<std::size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// An empty or null sub is found at start itself, even at the very end: in "abc" from 3 the result
// is 3.
int CString::Find(const wchar_t* sub, int start) const
{
    if (start < 0) {
        start = 0;
    }
    if (start > GetLength()) {
        return -1;
    }
    const std::size_t at = m_text.find(sub != nullptr ? sub : L"", static_cast<std::size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

// first is clamped before count, whose limit depends on it: "hello" with first 3 and count 10
// gives "lo". A negative first becomes 0 without shortening count, so -2 and 3 give "hel".
CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

// Clamping first keeps the start between 0 and the length; a count larger than the text gives all
// of it.
CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

// Changes the string itself and returns it, so calls can be chained; it does not make a trimmed
// copy.
CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    std::size_t i = 0;
    while (i < m_text.size() && IsBlank(m_text[i])) {
        ++i;
    }
    m_text.erase(0, i);
    return *this;
}

// A text of blanks alone brings n down to 0 and becomes empty; the test of n comes first, so
// nothing is read before the start.
CString& CString::TrimRight()
{
    std::size_t n = m_text.size();
    while (n > 0 && IsBlank(m_text[n - 1])) {
        --n;
    }
    m_text.erase(n);
    return *this;
}

// Adds to what out already holds. The Formatter lives for this one statement, within the lifetime
// of args.
void CString::FormatInto(std::wstring& out, const wchar_t* format,
                         std::initializer_list<CStringFormatArg> args)
{
    Formatter(out, args).Run(format);
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_text + b.m_text);
}

// Works on a copy, so a stays as it was; a null b gives just that copy.
CString operator+(const CString& a, const wchar_t* b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const wchar_t* a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, wchar_t b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(wchar_t a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}
