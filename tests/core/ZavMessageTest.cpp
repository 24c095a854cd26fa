// Tests of the Zav frame: encoding, the receive state machine and the big-endian reads.
#include "Quillon/protocols/ZavMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds `bytes` and returns the indices of the bytes for which ParseByte answered true.
std::vector<size_t> Feed(CZavMessage& parser, const Bytes& bytes)
{
    // Returning positions and not a count lets the tests check both that exactly one frame
    // completed and that it did so on its checksum byte.
    std::vector<size_t> completed;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (parser.ParseByte(bytes[i])) {
            completed.push_back(i);
        }
    }
    return completed;
}

// Copies m_size bytes, so the result stays valid when the parser later replaces its payload.
Bytes Payload(const CZavMessage& m)
{
    return Bytes(m.m_payload.get(), m.m_payload.get() + m.m_size);
}

// The 6 extra bytes are one sync, two length, two command and one checksum byte. BuildFrame
// returns a bare pointer, so the length has to be worked out here.
Bytes Frame(CZavMessage& m)
{
    const uint8_t* f = m.BuildFrame();
    return Bytes(f, f + m.m_size + 6);
}

// One frame in both forms, so that the same row checks building (payload to wire) and parsing
// (wire to payload).
struct FrameCase
{
    const char* name;
    uint16_t command;
    Bytes payload;
    Bytes wire;
};

// The checksum makes the bytes after AA sum to 0 modulo 256. For ConfigSendFile 0x02 + 0x81 =
// 0x83, and 0x100 - 0x83 = 0x7D.
const FrameCase kFrames[] = {
    {"Auth", 0x0000, {0x00, 0x01}, {0xAA, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0xFD}},
    {"ConfigSendFile", 0x0281, {}, {0xAA, 0x00, 0x00, 0x02, 0x81, 0x7D}},
    {"LocalIdRead",
     0x0100,
     {0x00, 0x00, 0x00, 0x02},
     {0xAA, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0xF9}},
};

TEST(ZavMessage, BuildsAndParsesTheKnownFrames)
{
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.name);
        CZavMessage request(static_cast<int>(c.payload.size()));
        request.m_command = c.command;
        for (uint8_t b : c.payload) {
            request.AppendByte(b);
        }
        EXPECT_EQ(Frame(request), c.wire);

        CZavMessage parser(100);
        EXPECT_EQ(Feed(parser, c.wire), std::vector<size_t>{c.wire.size() - 1});
        EXPECT_EQ(parser.m_command, c.command);
        EXPECT_EQ(Payload(parser), c.payload);
        // After a complete frame the cursor is at the payload start, ready for the reads, and the
        // state is back at 0, ready for the next sync byte.
        EXPECT_EQ(parser.m_cursor, 0);
        EXPECT_EQ(parser.m_parseState, 0);
    }
}

TEST(ZavMessage, AppendsAreBigEndianAndBoundedByTheCapacity)
{
    // Exactly 2 + 4 bytes, so both values fit and the single byte after them must throw.
    CZavMessage m(6);
    m.AppendUInt16(0x1234);
    m.AppendUInt32(0x89ABCDEF);
    EXPECT_EQ(Payload(m), (Bytes{0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF}));
    EXPECT_THROW(m.AppendByte(0), CZavMessageException);

    CZavMessage none(0);
    EXPECT_THROW(none.AppendByte(0), CZavMessageException);
    // A four-byte append has to throw when only three bytes fit.
    CZavMessage three(3);
    EXPECT_THROW(three.AppendUInt32(1), CZavMessageException);
}

TEST(ZavMessage, EmptyPayloadGoesStraightFromCommandToChecksum)
{
    CZavMessage parser(100);
    const Bytes wire{0xAA, 0x00, 0x00, 0x02, 0x81, 0x7D};
    // The state after each byte. The low command byte leads from 4 directly to 6, passing over 5,
    // because a length of 0 leaves no payload to collect.
    const int expected[] = {1, 2, 3, 4, 6, 0};
    for (size_t i = 0; i < wire.size(); ++i) {
        const bool done = parser.ParseByte(wire[i]);
        EXPECT_EQ(done, i == wire.size() - 1) << "byte " << i;
        EXPECT_EQ(parser.m_parseState, expected[i]) << "byte " << i;
    }
    EXPECT_EQ(parser.m_size, 0);
    EXPECT_EQ(parser.m_command, 0x0281);
}

TEST(ZavMessage, WrongChecksumIsDroppedSilentlyAndTheNextFrameParses)
{
    CZavMessage parser(100);
    // The right checksum is 0xFD. With 0xFE the sum is 0x03 + 0xFE = 0x101, whose low byte is 1
    // and not 0.
    Bytes bad{0xAA, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0xFE};
    EXPECT_TRUE(Feed(parser, bad).empty());
    // The parser has returned to waiting for a sync byte by itself, so the next frame needs no
    // reset by the owner.
    EXPECT_EQ(parser.m_parseState, 0);

    const Bytes good{0xAA, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0xF9};
    EXPECT_EQ(Feed(parser, good), std::vector<size_t>{good.size() - 1});
    EXPECT_EQ(parser.m_command, 0x0100);
    EXPECT_EQ(Payload(parser), (Bytes{0x00, 0x00, 0x00, 0x02}));
}

TEST(ZavMessage, SkipsNoiseBeforeSyncAndTakesSyncBytesInsideAFrameAsData)
{
    // 0xAA as length high byte would mean 43520 bytes, so it appears in the command, payload and
    // checksum here; the leading noise has no sync byte.
    CZavMessage frame(3);
    frame.m_command = 0xAAAA;
    frame.AppendByte(0xAA);
    frame.AppendByte(0x55);
    frame.AppendByte(0xAA);
    Bytes wire = Frame(frame);
    Bytes stream{0x00, 0x55, 0xFF, 0x7D};
    stream.insert(stream.end(), wire.begin(), wire.end());

    CZavMessage parser(100);
    // A single completion at the very end shows that the noise was skipped and that no inner 0xAA
    // restarted the frame.
    EXPECT_EQ(Feed(parser, stream), std::vector<size_t>{stream.size() - 1});
    EXPECT_EQ(parser.m_command, 0xAAAA);
    EXPECT_EQ(Payload(parser), (Bytes{0xAA, 0x55, 0xAA}));

    // A checksum that happens to be 0xAA is data too.
    CZavMessage sum(1);
    sum.m_command = 0x0000;
    sum.AppendByte(0x55); // 256 - (1 + 0x55) = 0xAA
    wire = Frame(sum);
    // Confirms the premise first: without a 0xAA checksum the check below would prove nothing.
    ASSERT_EQ(wire.back(), 0xAA);
    EXPECT_EQ(Feed(parser, wire), std::vector<size_t>{wire.size() - 1});
    EXPECT_EQ(parser.m_parseState, 0);
}

// A completed payload may be read until the next length is in. The sync byte and the high length
// byte leave it alone; the low length byte already sets the new m_size, so the old content must be
// used or copied before that.
TEST(ZavMessage, CompletedFrameStaysUntilTheNextLengthArrives)
{
    CZavMessage parser(100);
    Feed(parser, {0xAA, 0x00, 0x02, 0x00, 0x00, 0x12, 0x34, 0xB8});
    ASSERT_EQ(Payload(parser), (Bytes{0x12, 0x34}));
    Feed(parser, {0xAA, 0x00});
    EXPECT_EQ(Payload(parser), (Bytes{0x12, 0x34}));
    Feed(parser, {0x05});
    EXPECT_EQ(parser.m_size, 5);
}

TEST(ZavMessage, ReadsCheckWhatRemains)
{
    CZavMessage parser(100);
    Feed(parser, {0xAA, 0x00, 0x03, 0x00, 0x00, 0x12, 0x34, 0x56, 0x61});
    ASSERT_EQ(parser.m_size, 3);
    // Two bytes left: the value, and the cursor ends at m_size.
    parser.m_cursor = 1;
    EXPECT_EQ(parser.ReadUInt16(), 0x3456);
    EXPECT_EQ(parser.m_cursor, 3);
    // The cursor stands at m_size, so nothing remains to read.
    EXPECT_THROW(parser.ReadUInt16(), CZavMessageException);
    // One byte left.
    parser.m_cursor = 2;
    EXPECT_THROW(parser.ReadUInt16(), CZavMessageException);
    // A failed read leaves the cursor where it was; the one remaining byte is not consumed.
    EXPECT_EQ(parser.m_cursor, 2);

    parser.m_cursor = 0;
    // Three bytes remain and four are needed.
    EXPECT_THROW(parser.ReadUInt32(), CZavMessageException);
    CZavMessage four(4);
    four.AppendUInt32(0xDEADBEEF);
    four.m_cursor = 0;
    EXPECT_EQ(four.ReadUInt32(), 0xDEADBEEFu);
}

TEST(ZavMessage, LargestFrameCarries65535Bytes)
{
    CZavMessage big(0xFFFF);
    big.m_command = 0x0102;
    for (int i = 0; i < 0xFFFF; ++i) {
        // The cast keeps the low byte. As 7 is odd, the pattern repeats only after 256 bytes, so a
        // shifted or lost byte shows in the comparison.
        big.AppendByte(static_cast<uint8_t>(i * 7));
    }
    const Bytes wire = Frame(big);
    ASSERT_EQ(wire.size(), 0xFFFFu + 6);
    EXPECT_EQ(wire[1], 0xFF);
    EXPECT_EQ(wire[2], 0xFF);
    // The sum starts after the sync byte and includes the checksum, so it must be 0 modulo 256.
    unsigned sum = 0;
    for (size_t i = 1; i < wire.size(); ++i) {
        sum += wire[i];
    }
    EXPECT_EQ(sum & 0xFF, 0u);

    // The size given to the constructor does not limit reception: a parser made with 100 takes a
    // payload of 65535 bytes.
    CZavMessage parser(100);
    EXPECT_EQ(Feed(parser, wire), std::vector<size_t>{wire.size() - 1});
    EXPECT_EQ(parser.m_command, 0x0102);
    EXPECT_EQ(Payload(parser), Payload(big));
}

TEST(ZavMessage, PayloadBeyondSixteenBitsIsNotFramed)
{
    // LEN would wrap and the frame buffer would be too small for the payload.
    CZavMessage m(0x10000);
    // Nothing has been appended, so the size of 65536 alone makes BuildFrame throw.
    EXPECT_THROW(m.BuildFrame(), CZavMessageException);
}

TEST(ZavMessage, OwnerResetRestartsTheParserMidFrame)
{
    CZavMessage parser(100);
    Feed(parser, {0xAA, 0x00, 0x10, 0x00});
    parser.Restart();
    const Bytes auth{0xAA, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0xFD};
    EXPECT_EQ(Feed(parser, auth), std::vector<size_t>{auth.size() - 1});
}

} // namespace
