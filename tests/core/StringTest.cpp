// CString: formatting, 8-bit conversion, trimming and comparison give the same on every platform.
#if defined(_WIN32)
#include <windows.h> // before the core headers here and after them in SyncTest: both orders build
#endif

#include "framework/core/CString.h"
#include "framework/core/Thread.h"
#include "framework/core/Types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Formats into a fresh string and returns it, so that a call can stand inside a table row. The
// arguments are passed on by reference with their own types, which the size and text cases depend
// on.
template <typename... Args>
CString F(const wchar_t* format, const Args&... args)
{
    CString text;
    text.Format(format, args...);
    return text;
}

// Reduces a comparison result to -1, 0 or 1, so the tables can state a sign without relying on the
// size of the number.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// An unscoped enum, used to show that an enumerator can be printed with %d.
enum Stage
{
    kStageComplete = 6
};

// The text in actual is made while the table is built, before the loop compares anything. The line
// member holds the row's own __LINE__, since a failure inside the loop would otherwise point at
// the loop only.
struct FormatCase
{
    const wchar_t* expected;
    CString actual;
    int line;
};

} // namespace

TEST(CStringFormat, GivesTheSameTextOnEveryPlatform)
{
    const CString tag(L"(G2)");
    // Some rows worked out: 12345 / 1024 is 12 in integer division, so the text is 12kB; WORD 258
    // is 0x102 and prints as 0102 with %04x. A precision of 0 with the value 0 prints no digit, so
    // %3.0d gives three blanks. In %*.*s the arguments 5 and 2 are width and precision, which
    // leaves "ab" behind three blanks. 0xFFFFFFFF printed with %d is -1, because the directive
    // decides the sign and the argument its size.
    const FormatCase cases[] = {
        // The program's own formats.
        {L"3.2.0", F(L"%d.%d.%d", 3, 2, 0), __LINE__},
        {L"03.02.10", F(L"%02d.%02d.%02d", BYTE{3}, BYTE{2}, BYTE{10}), __LINE__},
        {L"0a|ff", F(L"%02x|%02x", 10, BYTE{255}), __LINE__},
        {L"04b0", F(L"%04x", 1200), __LINE__},
        {L"12kB / 300kB", F(L"%dkB / %dkB", 12345 / 1024, 307200 / 1024), __LINE__},
        {L"Bluetooth (G2):\t1.23", F(L"Bluetooth %s:\t%d.%d%d", tag, 1, 2, 3), __LINE__},
        {L"System:\t\t0014.02.0102", F(L"System:\t\t%04x.%02x.%04x", WORD{20}, BYTE{2}, WORD{258}),
         __LINE__},
        {L"\\StringFileInfo\\040904b0\\FileVersion",
         F(L"\\StringFileInfo\\%04x%04x\\%s", 0x0409, 0x04b0, L"FileVersion"), __LINE__},
        {L"E: CARD [FAT32]", F(L"%c: %s [%s]", L'E', L"CARD", std::wstring(L"FAT32")), __LINE__},
        {L"stage 6, 100%", F(L"stage %d, %d%%", kStageComplete, 100), __LINE__},
        // Flags, width and precision.
        {L"-42|+42| 42|  -42|-42  |00042|-0042",
         F(L"%d|%+d|% d|%5d|%-5d|%05d|%05d", -42, 42, 42, -42, -42, 42, -42), __LINE__},
        {L"007|  7|   |0x1f|017|0", F(L"%.3d|%3.0d|%3.0d|%#x|%#o|%#x", 7, 7, 0, 31, 15, 0),
         __LINE__},
        {L"  abc|abc  |ab|   ab", F(L"%5s|%-5s|%.2s|%*.*s", L"abc", L"abc", L"abc", 5, 2, L"abc"),
         __LINE__},
        {L"FFFF|ffff", F(L"%X|%x", 0xFFFF, 0xFFFF), __LINE__},
        // Sizes: the argument's own, promoted to int, or cut by h and hh.
        {L"4294967295|ffffffff|-1", F(L"%u|%x|%d", -1, -1, 0xFFFFFFFFu), __LINE__},
        {L"65535|ffff|-1|ff", F(L"%hu|%hx|%hd|%hhx", -1, -1, 65535, -1), __LINE__},
        {L"ffffffff|4294967295", F(L"%x|%u", short{-1}, static_cast<signed char>(-1)), __LINE__},
        {L"ffffffffffffffff|-9223372036854775808", F(L"%llx|%lld", -1LL, INT64_MIN), __LINE__},
        {L"4000000000|ffffffff", F(L"%lu|%lx", DWORD{4000000000u}, DWORD{0xFFFFFFFFu}), __LINE__},
        {L"1 0", F(L"%d %d", true, false), __LINE__},
        // Characters and text: 8-bit arguments are Latin-1; wide ones pass unchanged.
        {L"A\u00e9\u20ac\U0001F600", F(L"%c%c%c%c", 'A', '\xe9', 0x20AC, 0x1F600), __LINE__},
        {L"\u00e9t\u00e9|\U0001F600|\u0416", F(L"%s|%s|%s", "\xe9t\xe9", L"\U0001F600", L"\u0416"),
         __LINE__},
        {L"(null)", F(L"%s", static_cast<const wchar_t*>(nullptr)), __LINE__},
        // Faults in the call print nothing for the directive, never garbage.
        {L"x=|y", F(L"x=%d|y", L"text"), __LINE__},
        {L"missing:", F(L"missing:%d"), __LINE__},
        {L"a%qb|end%", F(L"a%qb|end%"), __LINE__},
    };
    for (const FormatCase& c : cases) {
        EXPECT_STREQ(c.expected, c.actual) << "case at line " << c.line;
    }
}

TEST(CStringFormat, ArgumentsMayBeTheTextBeingFormatted)
{
    CString text(L"ab");
    // Both arguments are the string that is being extended. "ab-ab" has to be complete before the
    // target changes, and is then added to "ab".
    text.AppendFormat(L"%s-%s", text, text);
    EXPECT_STREQ(L"abab-ab", text);
    // Format replaces the text, so the old content must still be readable while the new one is
    // made.
    text.Format(L"[%s]", text);
    EXPECT_STREQ(L"[abab-ab]", text);
}

TEST(CStringLatin1, EveryByteIsTheCharacterWithTheSameCode)
{
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    // The length is passed because the first byte is 0 and would otherwise end the text at once.
    const CString wide = CString::FromLatin1(all.data(), all.size());
    ASSERT_EQ(256, wide.GetLength());
    for (int i = 0; i < 256; ++i) {
        // Both sides are cast to the same unsigned type, as the size and sign of wchar_t differ
        // between platforms.
        ASSERT_EQ(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(wide[i])) << i;
    }
    std::string back;
    ASSERT_TRUE(wide.ToLatin1(back));
    EXPECT_EQ(all, back);
    // Without a length the text ends at its terminating zero.
    EXPECT_STREQ(L"FT232R \u00e9", CString::FromLatin1("FT232R \xe9"));
}

// U+00FF is the last character that converts. One character above it makes the whole conversion
// fail, wherever it stands in the text.
TEST(CStringLatin1, TextAbove255IsRefused)
{
    const struct
    {
        const wchar_t* text;
        bool convertible;
    } cases[] = {
        {L"", true},        {L"name=\u00ff", true},   {L"a\u0100", false},
        {L"\u20ac", false}, {L"x\U0001F600y", false},
    };
    for (const auto& c : cases) {
        // The stale text shows that a refusal clears the output and does not leave old or partial
        // bytes in it.
        std::string out = "stale";
        EXPECT_EQ(c.convertible, CString(c.text).ToLatin1(out)) << CString(c.text).GetLength();
        if (!c.convertible) {
            EXPECT_TRUE(out.empty());
        }
    }
}

// The no-break space U+00A0 is not removed, blanks inside the text stay, and a text of blanks
// alone becomes empty.
TEST(CStringTrim, RemovesBlankTabCrLfVtFfAtTheEnds)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* both;
        const wchar_t* left;
        const wchar_t* right;
    } cases[] = {
        {L" \t\r\n\v\fname = x\f\v\n\r\t ", L"name = x", L"name = x\f\v\n\r\t ",
         L" \t\r\n\v\fname = x"},
        {L"a b", L"a b", L"a b", L"a b"},
        {L" \t ", L"", L"", L""},
        {L"", L"", L"", L""},
        {L"\u00a0x\u00a0", L"\u00a0x\u00a0", L"\u00a0x\u00a0", L"\u00a0x\u00a0"},
    };
    for (const auto& c : cases) {
        // Three copies are needed because each trim changes the string it is called on.
        CString both(c.text), left(c.text), right(c.text);
        EXPECT_STREQ(c.both, both.Trim());
        EXPECT_STREQ(c.left, left.TrimLeft());
        EXPECT_STREQ(c.right, right.TrimRight());
    }
}

TEST(CStringCompare, NoCaseFoldsOnlyAsciiLetters)
{
    const struct
    {
        const wchar_t* a;
        const wchar_t* b;
        // The sign expected from Compare; the next member is the one from CompareNoCase. "B" comes
        // before "a" by code, 66 against 97, but after it once both are lower case. "_" is 95,
        // above "A" at 65 and below "a" at 97. Letters outside ASCII are not folded, so U+00E9
        // stays above U+00C9. With 16-bit units U+1F600 starts with 0xD83D, which would wrongly
        // sort before U+FFFF if units were compared.
        int exact;
        int noCase;
    } cases[] = {
        {L"General", L"GENERAL", 1, 0},
        {L"bluetooth", L"Bluetooth", 1, 0},
        {L"Key", L"Key", 0, 0},
        {L"ab", L"abc", -1, -1},
        {L"B", L"a", -1, 1},
        {L"_", L"A", 1, -1}, // folding goes to lower case, as the C library's does
        {L"\u00e9", L"\u00c9", 1, 1},
        {L"\uffff", L"\U0001F600", -1, -1}, // code-point order whatever the size of wchar_t
    };
    for (const auto& c : cases) {
        const CString a(c.a);
        EXPECT_EQ(c.exact, Sign(a.Compare(c.b))) << a.GetLength();
        EXPECT_EQ(c.noCase, Sign(a.CompareNoCase(c.b))) << a.GetLength();
        // The operators have to agree with the sign of Compare.
        EXPECT_EQ(c.exact == 0, a == c.b);
        EXPECT_EQ(c.exact < 0, a < CString(c.b));
    }
    // A literal may stand on either side of the operator.
    EXPECT_TRUE(L"x" == CString(L"x"));
    EXPECT_TRUE(CString(L"x") != L"y");
}

TEST(CStringSubstrings, OutOfRangePositionsAreClamped)
{
    const CString text(L"a=b=c");
    EXPECT_EQ(1, text.Find(L'='));
    // The search starts at position 2 and so passes over the first sign at 1.
    EXPECT_EQ(3, text.Find(L'=', 2));
    EXPECT_EQ(3, text.Find(L"=c"));
    EXPECT_EQ(-1, text.Find(L'=', 99));
    // Splits at the first equals sign: Find gives 1, Left(1) is "a", and Mid(2) on the next line
    // is "b=c", later signs included.
    EXPECT_STREQ(L"a", text.Left(text.Find(L'=')));
    EXPECT_STREQ(L"b=c", text.Mid(text.Find(L'=') + 1));
    EXPECT_STREQ(L"", text.Mid(99));
    // The start is raised to 0 but the count stays 2, so the result is "a=" and not empty.
    EXPECT_STREQ(L"a=", text.Mid(-3, 2));
    EXPECT_STREQ(L"", text.Left(-1));
    EXPECT_STREQ(L"a=b=c", text.Right(99));
    EXPECT_EQ(L'\0', text.GetAt(-1));
    // Index 5 is the length of the text, one past its last character, and gives the terminating
    // zero.
    EXPECT_EQ(L'\0', text[5]);
    EXPECT_STREQ(L"[a=b=c]", L"[" + text + L']');
}
