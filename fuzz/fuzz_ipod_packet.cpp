// Fuzz target: arbitrary bytes through the iPod-protocol receive parser and the reply readers;
// every completed frame must rebuild into a frame that parses back to the same fields.
#include "FuzzCheck.h"

#include "Quillon/protocols/IpodPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A reader sets its outputs exactly when its test holds, and agrees with the test.
void CheckReaders(const CIpodPacket& p)
{
    const int shapes = (IsAckReply(p) ? 1 : 0) + (IsByteReply(p) ? 1 : 0) +
                       (IsPairReply(p) ? 1 : 0) + (IsTripleReply(p) ? 1 : 0);
    Check(shapes <= 1);
    BYTE x = 0xA5, y = 0xA5, z = 0xA5;
    Check(GetByteReply(p, x) == IsByteReply(p));
    Check(IsByteReply(p) ? x == p.m_payload[1] : x == 0xA5);
    x = 0xA5;
    Check(GetPairReply(p, x, y) == IsPairReply(p));
    Check(IsPairReply(p) ? (x == p.m_payload[1] && y == p.m_payload[2]) : (x == 0xA5 && y == 0xA5));
    x = y = 0xA5;
    Check(GetTripleReply(p, x, y, z) == IsTripleReply(p));
    Check(IsTripleReply(p) ? (x == p.m_payload[1] && y == p.m_payload[2] && z == p.m_payload[3])
                           : (x == 0xA5 && y == 0xA5 && z == 0xA5));
}

void CheckRoundTrip(const CIpodPacket& received)
{
    CIpodPacket copy;
    copy.m_lingo = received.m_lingo;
    copy.m_command = received.m_command;
    for (int i = 0; i < received.m_size; ++i) {
        copy.AppendByte(received.m_payload[i]);
    }
    Check(copy.Checksum() == received.Checksum());
    const BYTE* frame = copy.BuildFrame();
    const int size = copy.FrameSize();
    Check(size <= received.m_size + 10);
    CIpodPacket parser;
    int completed = 0;
    for (int i = 0; i < size; ++i) {
        completed += parser.ParseByte(frame[i]) ? 1 : 0;
    }
    Check(completed == 1 && parser.m_lingo == received.m_lingo &&
          parser.m_command == received.m_command && parser.m_size == received.m_size &&
          std::memcmp(parser.m_payload, received.m_payload, received.m_size) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIpodPacket parser;
    for (size_t i = 0; i < size; ++i) {
        if (parser.ParseByte(data[i])) {
            Check(parser.m_size >= 1 && parser.m_size <= 255);
            Check(parser.m_cursor == parser.m_size);
            CheckReaders(parser);
            CheckRoundTrip(parser);
            parser.Reset();
        }
        Check(parser.m_cursor <= 256 && parser.m_parseState >= 0 && parser.m_parseState <= 6);
    }
    // Readers on whatever a cut-off frame left behind.
    CheckReaders(parser);
    return 0;
}
