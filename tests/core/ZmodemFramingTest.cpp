// Tests of the ZMODEM writers: hex and binary headers, data subpackets, escaping and CRC-16.
#include "Quillon/protocols/ZmodemFraming.h"
#include "Quillon/protocols/Crc16.h"
#include "Quillon/protocols/Crc32.h"
#include "core/support/ZmodemPipe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zmtest::Bytes;

Bytes Ascii(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(Crc16, MatchesTheStandardCheckValueAndTable)
{
    const std::string check = "123456789";
    EXPECT_EQ(0x31C3, Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()));
    // Entry 1 is the polynomial 0x1021 itself, entry 2 is it shifted left by one, and entry 3 is
    // both combined, 0x1021 ^ 0x2042 = 0x3063. These few entries fix the polynomial and the bit
    // order, high bit first.
    EXPECT_EQ(0x0000, g_crc16Table[0]);
    EXPECT_EQ(0x1021, g_crc16Table[1]);
    EXPECT_EQ(0x2042, g_crc16Table[2]);
    EXPECT_EQ(0x3063, g_crc16Table[3]);
}

TEST(Crc32, MatchesTheStandardCheckValue)
{
    // Crc32Update neither presets nor inverts, so the caller has to start from all ones and invert
    // the result at the end to get the standard value.
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : std::string("123456789")) {
        crc = Crc32Update(crc, static_cast<uint8_t>(c));
    }
    EXPECT_EQ(0xCBF43926u, ~crc);
}

TEST(ZmodemHexHeader, IsWrittenExactlyAsTheProtocolGivesIt)
{
    struct Case
    {
        const char* what;
        uint8_t type;
        uint32_t value;
        Bytes expected;
    };
    // The two pads, ZDLE and 'B' that open a hex header. Fourteen lower-case digits follow: type,
    // the four value bytes low byte first, then the CRC. So 0x23002800 is written as 00 28 00 23.
    const Bytes head = {0x2A, 0x2A, 0x18, 0x42};
    const Case cases[] = {
        {"ZRINIT 00 28 00 23", ZRINIT, 0x23002800,
         zmtest::Concat({head, Ascii("01002800239137"), {0x0D, 0x8A, 0x11}})},
        {"ZRQINIT", ZRQINIT, 0,
         zmtest::Concat({head, Ascii("00000000000000"), {0x0D, 0x8A, 0x11}})},
        {"ZFIN has no XON", ZFIN, 0, zmtest::Concat({head, Ascii("0800000000022d"), {0x0D, 0x8A}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, zmtest::HexHeaderBytes(c.type, c.value));
    }
    // 4 bytes of opening, 14 digits, CR, 0x8A and XON make 21. ZACK, like ZFIN, goes without the
    // XON and is one byte shorter.
    EXPECT_EQ(21u, zmtest::HexHeaderBytes(ZRINIT, 0x23002800).size());
    EXPECT_EQ(20u, zmtest::HexHeaderBytes(ZACK, 1234).size());
}

TEST(ZmodemEscaping, FollowsTheRulesWithAndWithoutEscapeControl)
{
    struct Case
    {
        uint8_t byte;
        bool escapeControl;
        Bytes sent;
    };
    // An escaped byte is ZDLE and the byte XOR 0x40, as in 0x11 to 0x51; only 0x7F and 0xFF have
    // codes of their own, 'l' and 'm'. Escape control adds the bytes with bits 5 and 6 both clear,
    // so 0x8D is escaped but 0xA0 is not. 0x6B equals the ZCRCW code, yet goes plain as data
    // because a code counts only after ZDLE.
    const Case cases[] = {
        {0x18, false, {0x18, 'X'}},  {0x18, true, {0x18, 'X'}},   {0x10, false, {0x18, 0x50}},
        {0x11, false, {0x18, 0x51}}, {0x13, false, {0x18, 0x53}}, {0x90, false, {0x18, 0xD0}},
        {0x91, false, {0x18, 0xD1}}, {0x93, false, {0x18, 0xD3}}, {0x13, true, {0x18, 0x53}},
        {0x91, true, {0x18, 0xD1}},  {0x7F, false, {0x7F}},       {0x7F, true, {0x18, 'l'}},
        {0xFF, false, {0xFF}},       {0xFF, true, {0x18, 'm'}},   {0x01, false, {0x01}},
        {0x01, true, {0x18, 0x41}},  {0x8D, false, {0x8D}},       {0x8D, true, {0x18, 0xCD}},
        {0x20, true, {0x20}},        {0x41, true, {0x41}},        {0xA0, true, {0xA0}},
        {0x6B, true, {0x6B}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte)
                                        << " escape control " << c.escapeControl);
        // Only the start of the output is compared, since the CRC at its end differs from case to
        // case and may hold escapes too.
        const Bytes sub = zmtest::SubpacketBytes({c.byte}, ZCRCE, c.escapeControl);
        ASSERT_GE(sub.size(), c.sent.size() + 2);
        EXPECT_EQ(c.sent, Bytes(sub.begin(), sub.begin() + c.sent.size()));
        // The frame end itself always goes as ZDLE and the code.
        EXPECT_EQ(0x18, sub[c.sent.size()]);
        EXPECT_EQ(ZCRCE, sub[c.sent.size() + 1]);
    }
}

TEST(ZmodemDataHeader, TypeByteIsEscapedOnlyWithEscapeControl)
{
    // CRC of 0A 00 00 00 00 is 0x46AE: nothing in it to escape either way.
    EXPECT_EQ((Bytes{0x2A, 0x18, 0x41, 0x0A, 0, 0, 0, 0, 0x46, 0xAE}), zmtest::DataHeaderBytes(0));
    // 0x0A ^ 0x40 is 'J' and each zero becomes 0x40. The CRC stays 46 AE because it covers the
    // bytes before escaping.
    EXPECT_EQ((Bytes{0x2A, 0x18, 0x41, 0x18, 'J', 0x18, 0x40, 0x18, 0x40, 0x18, 0x40, 0x18, 0x40,
                     0x46, 0xAE}),
              zmtest::DataHeaderBytes(0, true));
}

TEST(ZmodemSubpacket, CarriesCrcOverDataAndEndCodeAndXonOnlyAfterZcrcw)
{
    struct Case
    {
        uint8_t end;
        Bytes tail; // after the data: ZDLE, the code, the CRC high byte first, XON after ZCRCW
    };
    // The data is "abc" in each case, so the CRCs differ only through the end code that they
    // cover.
    const Case cases[] = {
        {ZCRCE, {0x18, 'h', 0x69, 0xBA}},
        {ZCRCG, {0x18, 'i', 0x79, 0x9B}},
        {ZCRCQ, {0x18, 'j', 0x49, 0xF8}},
        {ZCRCW, {0x18, 'k', 0x59, 0xD9, 0x11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << char(c.end));
        EXPECT_EQ(zmtest::Concat({Ascii("abc"), c.tail}),
                  zmtest::SubpacketBytes(Ascii("abc"), c.end));
    }
}

TEST(ZmodemSubpacket, EmptyDataIsJustTheEnd)
{
    // With no data the CRC runs over the single code 'k', which gives DD CD.
    EXPECT_EQ((Bytes{0x18, 'k', 0xDD, 0xCD, 0x11}), zmtest::SubpacketBytes({}, ZCRCW));
}

} // namespace
