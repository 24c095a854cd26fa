// Tests of the iPod-protocol frame: the request makers' bytes, the receive state machine, the
// reply tests and readers.
#include "Quillon/protocols/IpodPacket.h"

#include "Quillon/link/SerialInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Indices of the bytes for which ParseByte answered true.
std::vector<size_t> Feed(CIpodPacket& parser, const Bytes& bytes)
{
    // The parser is not reset after a completed frame and keeps its state between calls. A single
    // good frame gives one index, that of its checksum: {8} for nine bytes.
    std::vector<size_t> completed;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (parser.ParseByte(bytes[i])) {
            completed.push_back(i);
        }
    }
    return completed;
}

// Just the bytes after the command, without lingo, length or checksum: 03 01 for the settings
// read.
Bytes Payload(const CIpodPacket& p)
{
    return Bytes(p.m_payload, p.m_payload + p.m_size);
}

Bytes Frame(CIpodPacket& p)
{
    const BYTE* f = p.BuildFrame();
    return Bytes(f, f + p.FrameSize());
}

// A link that keeps what was written and takes at most `limit` bytes a write.
class CCaptureLink : public ISerialInterface
{
public:
    int IsBluetooth() override { return 0; }
    int Read(BYTE*, int) override { return 0; }
    int BytesAvailable() override { return 0; }
    // Takes the smaller of size and limit and returns that number, as a link with a full buffer
    // might. Counting the calls shows whether the sender tries again with the rest.
    int Write(const BYTE* buffer, int size) override
    {
        ++writes;
        const int n = size < limit ? size : limit;
        written.insert(written.end(), buffer, buffer + n);
        return n;
    }
    int SetBaudRate(int baud) override { return baud; }

    Bytes written;
    int writes = 0;
    // 1 << 20 is 1048576 bytes, far above the longest frame, so writes are complete unless a test
    // lowers it.
    int limit = 1 << 20;
};

struct RequestCase
{
    const char* name;
    std::function<CIpodPacket*(CIpodPacket*)> make;
    Bytes wire;
};

// Layout: FF 55, LEN, lingo, command with the high byte first, payload, checksum. LEN counts from
// the lingo to the end of the payload, and the checksum brings the sum from LEN on to 0 modulo
// 256. For ReadVehicleSettings, 05 + 04 + 01 + 80 + 03 + 01 is 8E, and 100 - 8E gives 72.
const RequestCase kRequests[] = {
    {"ReadVehicleSettings",
     ReadVehicleSettingsRequest,
     {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x03, 0x01, 0x72}},
    {"WriteVehicleSettings",
     [](CIpodPacket* p) { return WriteVehicleSettingsRequest(p, 0x12, 0x34); },
     {0xFF, 0x55, 0x07, 0x04, 0x01, 0x80, 0x03, 0x00, 0x12, 0x34, 0x2B}},
    {"ReadSetting",
     ReadSettingRequest,
     {0xFF, 0x55, 0x06, 0x04, 0x01, 0x80, 0x04, 0x01, 0x00, 0x70}},
    {"ReadSoftwareVersion",
     ReadSoftwareVersionRequest,
     {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x05, 0x01, 0x70}},
    {"ReadBootloaderVersion",
     ReadBootloaderVersionRequest,
     {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x06, 0x01, 0x6F}},
    {"ReadModuleVersion",
     ReadModuleVersionRequest,
     {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x07, 0x01, 0x6E}},
    {"ReadIpodEnabled",
     ReadIpodEnabledRequest,
     {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x09, 0x01, 0x6C}},
    {"WriteIpodEnabled",
     [](CIpodPacket* p) { return WriteIpodEnabledRequest(p, 0x01); },
     {0xFF, 0x55, 0x06, 0x04, 0x01, 0x80, 0x09, 0x00, 0x01, 0x6B}},
    {"LegacyReset", LegacyResetRequest, {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x01, 0x00, 0x75}},
    {"Reset", ResetRequest, {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x08, 0x00, 0x6E}},
    {"SwitchProtocol", SwitchProtocolRequest, {0xFF, 0x55, 0x04, 0x04, 0x01, 0x81, 0x00, 0x76}},
};

TEST(IpodPacket, RequestMakersBuildTheirFramesAndParseBack)
{
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.name);
        CIpodPacket request;
        // A maker starts from scratch whatever the packet held.
        request.m_lingo = 9;
        request.AppendByte(0xEE);
        // A maker returns the packet it was given, which allows a call such as
        // Send(ResetRequest(new CIpodPacket), 0).
        ASSERT_EQ(c.make(&request), &request);
        EXPECT_EQ(request.m_lingo, 4);
        EXPECT_EQ(Frame(request), c.wire);
        EXPECT_EQ(request.Checksum(), c.wire.back());

        CCaptureLink link;
        EXPECT_TRUE(request.SendTo(&link));
        EXPECT_EQ(link.written, c.wire);
        EXPECT_EQ(link.writes, 1);
        // The 7 are two sync bytes, one for LEN, one for the lingo, two for the command and one
        // for the checksum: a payload of 2 makes a frame of 9.
        EXPECT_EQ(static_cast<int>(c.wire.size()), request.m_size + 7);

        CIpodPacket parser;
        EXPECT_EQ(Feed(parser, c.wire), std::vector<size_t>{c.wire.size() - 1});
        EXPECT_EQ(parser.m_lingo, 4);
        EXPECT_EQ(parser.m_command, request.m_command);
        EXPECT_EQ(Payload(parser), Payload(request));
    }
}

TEST(IpodPacket, SendToIsFalseForAShortWrite)
{
    CIpodPacket request;
    ReadVehicleSettingsRequest(&request);
    CCaptureLink link;
    // One byte less than the nine of this frame. SendTo must report the failure and not write the
    // remainder.
    link.limit = 8;
    EXPECT_FALSE(request.SendTo(&link));
    EXPECT_EQ(link.writes, 1);
}

// LEN counts the two command bytes of lingo 4: a frame of [03 01] with LEN 04 would end its payload
// after 03 and fail its checksum.
TEST(IpodPacket, TheSettingsReadParsesAsLingo4Command0180)
{
    const Bytes wire = {0xFF, 0x55, 0x05, 0x04, 0x01, 0x80, 0x03, 0x01, 0x72};
    CIpodPacket parser;
    EXPECT_EQ(Feed(parser, wire), std::vector<size_t>{8});
    EXPECT_EQ(parser.m_lingo, 4);
    EXPECT_EQ(parser.m_command, 0x0180);
    EXPECT_EQ(Payload(parser), (Bytes{0x03, 0x01}));

    CIpodPacket shortLength;
    // 73 is the right checksum for all these bytes with LEN 04 (04 + 04 + 01 + 80 + 03 + 01 is
    // 8D), so the frame fails for its length alone. The parser takes 01 for the checksum, where 74
    // would be needed.
    EXPECT_TRUE(Feed(shortLength, {0xFF, 0x55, 0x04, 0x04, 0x01, 0x80, 0x03, 0x01, 0x73}).empty());
}

// Each reply frame against all four tests and readers.
struct ReplyCase
{
    const char* name;
    Bytes wire;
    // At most one of these is true in a row, as the shapes exclude each other by payload size.
    bool ack, byte, pair, triple;
};

// A match needs lingo 0, command 80 and the exact size: 00 alone for an ack, or 03 followed by
// one, two or three values. Lingo 0 has a one-byte command, so the pair's LEN is 1 + 1 + 3 = 5.
// The rows without a match each break one of these conditions.
const ReplyCase kReplies[] = {
    {"pair 03 0A 0B",
     {0xFF, 0x55, 0x05, 0x00, 0x80, 0x03, 0x0A, 0x0B, 0x63},
     false,
     false,
     true,
     false},
    {"ack 00", {0xFF, 0x55, 0x03, 0x00, 0x80, 0x00, 0x7D}, true, false, false, false},
    {"byte 03 01", {0xFF, 0x55, 0x04, 0x00, 0x80, 0x03, 0x01, 0x78}, false, true, false, false},
    {"triple 03 03 02 00",
     {0xFF, 0x55, 0x06, 0x00, 0x80, 0x03, 0x03, 0x02, 0x00, 0x72},
     false,
     false,
     false,
     true},
    {"ack with status 01", {0xFF, 0x55, 0x03, 0x00, 0x80, 0x01, 0x7C}, false, false, false, false},
    {"pair with status 00",
     {0xFF, 0x55, 0x05, 0x00, 0x80, 0x00, 0x0A, 0x0B, 0x66},
     false,
     false,
     false,
     false},
    {"pair from lingo 1",
     {0xFF, 0x55, 0x05, 0x01, 0x80, 0x03, 0x0A, 0x0B, 0x62},
     false,
     false,
     false,
     false},
    {"pair with command 81",
     {0xFF, 0x55, 0x05, 0x00, 0x81, 0x03, 0x0A, 0x0B, 0x62},
     false,
     false,
     false,
     false},
    {"five bytes 03 ...",
     {0xFF, 0x55, 0x07, 0x00, 0x80, 0x03, 0x01, 0x02, 0x03, 0x04, 0x6C},
     false,
     false,
     false,
     false},
};

TEST(IpodPacket, ReplyTestsAndReadersTakeOnlyTheirShape)
{
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.name);
        CIpodPacket reply;
        // Every row is a sound frame with a correct checksum, including those that match nothing,
        // so a refusal below comes from the reply tests and not from the parser.
        ASSERT_EQ(Feed(reply, c.wire), std::vector<size_t>{c.wire.size() - 1});
        EXPECT_EQ(IsAckReply(reply), c.ack);
        EXPECT_EQ(IsByteReply(reply), c.byte);
        EXPECT_EQ(IsPairReply(reply), c.pair);
        EXPECT_EQ(IsTripleReply(reply), c.triple);

        // EE occurs in none of the frames, so it shows that a reader which answers false has left
        // its outputs alone. Values start at m_payload[1], since m_payload[0] holds the leading
        // 03.
        BYTE x = 0xEE, y = 0xEE, z = 0xEE;
        EXPECT_EQ(GetByteReply(reply, x), c.byte);
        EXPECT_EQ(x, c.byte ? reply.m_payload[1] : 0xEE);
        x = 0xEE;
        EXPECT_EQ(GetPairReply(reply, x, y), c.pair);
        EXPECT_EQ(x, c.pair ? reply.m_payload[1] : 0xEE);
        EXPECT_EQ(y, c.pair ? reply.m_payload[2] : 0xEE);
        x = y = 0xEE;
        EXPECT_EQ(GetTripleReply(reply, x, y, z), c.triple);
        EXPECT_EQ(x, c.triple ? reply.m_payload[1] : 0xEE);
        EXPECT_EQ(y, c.triple ? reply.m_payload[2] : 0xEE);
        EXPECT_EQ(z, c.triple ? reply.m_payload[3] : 0xEE);
    }
    // The loop compares the readers with the packet's own payload; here the values are checked
    // against fixed numbers, which also settles their order.
    CIpodPacket pair;
    Feed(pair, kReplies[0].wire);
    BYTE x = 0, y = 0;
    ASSERT_TRUE(GetPairReply(pair, x, y));
    EXPECT_EQ(x, 0x0A);
    EXPECT_EQ(y, 0x0B);
}

// Streams of bytes and the frames the parser takes out of them.
struct StreamCase
{
    const char* name;
    Bytes wire;
    // Positions in `wire` of the bytes that complete a frame; empty if the parser takes none.
    std::vector<size_t> completed;
};

// A 55 before any FF is ignored, while bytes between FF and 55 do not cancel the FF. LEN 00
// announces a two-byte length, high byte first: 00 01 02 is 258, which in lingo 0 leaves a payload
// of 256, one too many. Where a good frame follows a dropped one, its index shows that the parser
// has found the sync again.
const StreamCase kStreams[] = {
    {"noise before the sync",
     {0x00, 0x55, 0x12, 0xFF, 0x55, 0x05, 0x00, 0x80, 0x03, 0x0A, 0x0B, 0x63},
     {11}},
    {"FF, other bytes, then 55",
     {0xFF, 0x01, 0xFF, 0x02, 0x55, 0x05, 0x00, 0x80, 0x03, 0x0A, 0x0B, 0x63},
     {11}},
    {"long length form 00 00 05",
     {0xFF, 0x55, 0x00, 0x00, 0x05, 0x00, 0x80, 0x03, 0x0A, 0x0B, 0x63},
     {10}},
    {"wrong checksum, then a good frame",
     {0xFF, 0x55, 0x05, 0x00, 0x80, 0x03, 0x0A, 0x0B, 0x64, 0xFF, 0x55, 0x05, 0x00, 0x80, 0x03,
      0x0A, 0x0B, 0x63},
     {17}},
    {"LEN 2 is dropped at the command",
     {0xFF, 0x55, 0x02, 0x00, 0x80, 0x7E, 0xFF, 0x55, 0x03, 0x00, 0x80, 0x00, 0x7D},
     {12}},
    // Lingo 4 without payload is dropped like the others, so its checksum is not taken as payload.
    {"lingo 4 with LEN 3 is dropped", {0xFF, 0x55, 0x03, 0x04, 0x01, 0x80, 0x78, 0x78}, {}},
    {"LEN 258 (payload 256) is dropped",
     {0xFF, 0x55, 0x00, 0x01, 0x02, 0x00, 0x80, 0xFF, 0x55, 0x03, 0x00, 0x80, 0x00, 0x7D},
     {13}},
};

TEST(IpodPacket, ParserSynchronisesAndDropsDamagedFrames)
{
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.name);
        CIpodPacket parser;
        std::vector<size_t> completed;
        for (size_t i = 0; i < c.wire.size(); ++i) {
            if (parser.ParseByte(c.wire[i])) {
                completed.push_back(i);
                parser.Reset(); // as every caller does
            }
        }
        EXPECT_EQ(completed, c.completed);
    }
}

TEST(IpodPacket, LongLengthFormHasTheShortFormsChecksum)
{
    const Bytes longForm = {0xFF, 0x55, 0x00, 0x00, 0x05, 0x00, 0x80, 0x03, 0x0A, 0x0B, 0x63};
    CIpodPacket parser;
    ASSERT_EQ(Feed(parser, longForm), std::vector<size_t>{10});
    // m_length holds the decoded value and not the 00 marker. The marker and the high byte are
    // both 0 here and add nothing to the sum, hence the same checksum 63 as in the short form.
    EXPECT_EQ(parser.m_length, 5);
    EXPECT_TRUE(IsPairReply(parser));
    EXPECT_EQ(parser.Checksum(), 0x63);
}

TEST(IpodPacket, LargestPayloadUsesTheLongFormBothWays)
{
    CIpodPacket big;
    big.m_lingo = 4;
    big.m_command = 0x0180;
    for (int i = 0; i < 300; ++i) {
        big.AppendByte(static_cast<BYTE>(i));
    }
    EXPECT_EQ(big.m_size, 255); // appends beyond 255 are ignored
    const Bytes wire = Frame(big);
    // Two sync bytes, three for the long length, 258 counted by LEN (lingo 1, command 2, payload
    // 255) and the checksum, 264 in all. 258 is 0102. The same LEN is dropped for lingo 0, whose
    // shorter command would leave 256 bytes of payload: the limit is on the payload, not on LEN.
    ASSERT_EQ(wire.size(), 2u + 3u + 258u + 1u);
    EXPECT_EQ((Bytes{wire[2], wire[3], wire[4]}), (Bytes{0x00, 0x01, 0x02}));
    unsigned sum = 0;
    // Starts behind the sync bytes, which are not part of the sum; the length bytes are.
    for (size_t i = 2; i < wire.size(); ++i) {
        sum += wire[i];
    }
    EXPECT_EQ(sum & 0xFF, 0u);

    CIpodPacket parser;
    EXPECT_EQ(Feed(parser, wire), std::vector<size_t>{wire.size() - 1});
    EXPECT_EQ(Payload(parser), Payload(big));
}

TEST(IpodPacket, TrueRepeatsForTheChecksumByteUntilReset)
{
    const Bytes pair = {0xFF, 0x55, 0x05, 0x00, 0x80, 0x03, 0x0A, 0x0B, 0x63};
    CIpodPacket parser;
    ASSERT_EQ(Feed(parser, pair), std::vector<size_t>{8});
    EXPECT_TRUE(parser.ParseByte(0x63));
    EXPECT_TRUE(parser.ParseByte(0x63));
    // After this byte the parser is searching for a sync again, so 63 on its own no longer counts,
    // and the whole frame fed next is found without a Reset.
    EXPECT_FALSE(parser.ParseByte(0x64)); // any other byte ends the frame
    EXPECT_FALSE(parser.ParseByte(0x63));

    ASSERT_EQ(Feed(parser, pair), std::vector<size_t>{8});
    // Reset right after a completed frame stops the repeats at once and clears the fields, so a
    // caller has to read the packet before resetting it.
    parser.Reset();
    EXPECT_FALSE(parser.ParseByte(0x63));
    EXPECT_EQ(parser.m_size, 0);
    EXPECT_EQ(parser.m_lingo, 0);
    EXPECT_EQ(parser.m_parseState, 0);
}

} // namespace
