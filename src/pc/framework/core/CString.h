// CString: the class library's wide text, with a printf-style formatter of our own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

class CString;

// One argument of CString::Format, captured with its type so that the formatter never reads a
// va_list: a CString or std::wstring passes safely, and a mismatch prints nothing instead of
// reading garbage. Integers keep their size, so %x of -1 gives as many digits as the argument has.
class CStringFormatArg
{
public:
    enum class Kind
    {
        Signed,
        Unsigned,
        WideText,
        NarrowText
    };

    template <typename T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) CStringFormatArg(T value)
    {
        using Int = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                std::type_identity<T>>::type;
        m_bytes = sizeof(Int);
        if constexpr (std::is_same_v<Int, wchar_t> || std::is_same_v<Int, char16_t> ||
                      std::is_same_v<Int, char32_t> || std::is_same_v<Int, bool>) {
            m_kind = Kind::Unsigned;
            m_unsigned = static_cast<std::uint64_t>(value);
        } else if constexpr (std::is_signed_v<Int>) {
            m_kind = Kind::Signed;
            m_signed = static_cast<std::int64_t>(value);
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = static_cast<std::uint64_t>(value);
        }
    }
    CStringFormatArg(const wchar_t* text) : m_kind(Kind::WideText), m_wide(text) {}
    CStringFormatArg(const char* text) : m_kind(Kind::NarrowText), m_narrow(text) {}
    CStringFormatArg(const std::wstring& text) : m_kind(Kind::WideText), m_wide(text.c_str()) {}
    CStringFormatArg(const CString& text);

    Kind GetKind() const { return m_kind; }
    unsigned GetBytes() const { return m_bytes; }
    std::int64_t GetSigned() const { return m_signed; }
    std::uint64_t GetUnsigned() const { return m_unsigned; }
    const wchar_t* GetWide() const { return m_wide; }
    const char* GetNarrow() const { return m_narrow; }

private:
    Kind m_kind = Kind::Signed;
    unsigned m_bytes = 0;
    union
    {
        std::int64_t m_signed = 0;
        std::uint64_t m_unsigned;
        const wchar_t* m_wide;
        const char* m_narrow;
    };
};

class CString
{
public:
    CString() = default;
    CString(const wchar_t* text) : m_text(text != nullptr ? text : L"") {}
    CString(const wchar_t* text, int length);
    explicit CString(wchar_t ch, int repeat = 1);
    explicit CString(std::wstring text) : m_text(std::move(text)) {}

    // 8-bit text where byte n is character n, the same on every platform (no locale involved).
    static CString FromLatin1(const char* text, std::size_t length);
    static CString FromLatin1(const char* nulTerminated);
    // The reverse: false (and `out` empty) when a character lies above 255. A character above
    // U+FFFF is above 255 whatever the size of wchar_t.
    bool ToLatin1(std::string& out) const;

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // The character at `index`; 0 when the index lies outside the text.
    wchar_t GetAt(int index) const;
    wchar_t operator[](int index) const { return GetAt(index); }

    const wchar_t* GetString() const { return m_text.c_str(); }
    operator const wchar_t*() const { return m_text.c_str(); }
    const std::wstring& Str() const { return m_text; }

    CString& operator=(const wchar_t* text);
    CString& operator=(wchar_t ch);
    CString& operator+=(const CString& text);
    CString& operator+=(const wchar_t* text);
    CString& operator+=(wchar_t ch);

    // Ordinal comparison by character code (surrogate pairs order as the characters they encode),
    // and the same with only A-Z and a-z folded; results < 0, 0, > 0.
    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    // Index of the first occurrence at or after `start`, -1 when none.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;

    // Substrings; out-of-range counts and positions are clamped to the text.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // Remove blank, tab, CR, LF, vertical tab and form feed.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();

    // printf-style: %d %i %u %x %X %o %c %s %% with flags - + space 0 #, width and precision
    // (digits or *), and the size modifiers h hh l ll I64 (l and ll only document intent: an
    // argument prints at its own size). %s takes wide or 8-bit text, a CString or std::wstring.
    template <typename... Args>
    void Format(const wchar_t* format, const Args&... args)
    {
        std::wstring out;
        FormatInto(out, format, {CStringFormatArg(args)...});
        m_text = std::move(out);
    }
    template <typename... Args>
    void AppendFormat(const wchar_t* format, const Args&... args)
    {
        std::wstring out; // an argument may point into this text
        FormatInto(out, format, {CStringFormatArg(args)...});
        m_text += out;
    }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const wchar_t* b);
    friend CString operator+(const wchar_t* a, const CString& b);
    friend CString operator+(const CString& a, wchar_t b);
    friend CString operator+(wchar_t a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CString& a, const wchar_t* b) { return a.Compare(b) < 0; }
    friend bool operator<(const wchar_t* a, const CString& b) { return b.Compare(a) > 0; }

private:
    static void FormatInto(std::wstring& out, const wchar_t* format,
                           std::initializer_list<CStringFormatArg> args);

    std::wstring m_text;
};

inline CStringFormatArg::CStringFormatArg(const CString& text)
    : m_kind(Kind::WideText), m_wide(text.GetString())
{}
