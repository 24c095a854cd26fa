// One iPod Accessory Protocol frame of the legacy devices: builder, byte-by-byte receive parser,
// the request makers and the reply tests and readers.
#include "Quillon/protocols/IpodPacket.h"

#include "Quillon/link/SerialInterface.h"

#include <cstring>
#include <initializer_list>

namespace {

// Encodes, decodes and classifies the frames exchanged with legacy devices. A request maker fills
// a packet's fields, and SendTo encodes them and hands the bytes to the link. In the other
// direction ParseByte fills the same fields one byte at a time, and once it answers true the reply
// tests and readers look at them. Both directions share the fields and Checksum, so a packet must
// be reset between uses.
constexpr BYTE kSync1 = 0xFF;
constexpr BYTE kSync2 = 0x55;
// Lingo 4 carries a 16-bit command.
constexpr BYTE kLongCommandLingo = 4;
// Shared by the makers below except the protocol switch. The first payload byte selects the item;
// for items 03 and 09, which have both forms, the second byte is 01 to read and 00 to write.
constexpr WORD kSettingsCommand = 0x0180;
constexpr WORD kSwitchCommand = 0x0181;
constexpr WORD kReplyCommand = 0x0080;
constexpr BYTE kAckStatus = 0x00;
constexpr BYTE kValueStatus = 0x03;

// Resets first, so nothing of an earlier frame or half-finished parse reaches the request.
// Returning the packet lets a caller chain the send onto the maker.
CIpodPacket* MakeRequest(CIpodPacket* packet, WORD command, std::initializer_list<BYTE> payload)
{
    packet->Reset();
    packet->m_lingo = kLongCommandLingo;
    packet->m_command = command;
    for (BYTE b : payload) {
        packet->AppendByte(b);
    }
    return packet;
}

// The size must match exactly, because the status byte 03 is common to the byte, pair and triple
// replies and the size alone tells them apart.
bool IsReply(const CIpodPacket& packet, WORD size, BYTE status)
{
    return packet.m_lingo == 0 && packet.m_command == kReplyCommand && packet.m_size == size &&
           packet.m_payload[0] == status;
}

} // namespace

void CIpodPacket::Reset()
{
    m_parseState = kParseSync1;
    m_lengthState = 0;
    m_length = 0;
    m_lingo = 0;
    m_command = 0;
    m_commandBytes = 0;
    std::memset(m_payload, 0, sizeof m_payload);
    m_size = 0;
    m_cursor = 0;
    m_frame.reset();
}

void CIpodPacket::AppendByte(BYTE b)
{
    if (m_cursor < kMaxPayload) {
        m_payload[m_cursor++] = b;
        m_size = m_cursor;
    }
}

int CIpodPacket::Length() const
{
    // The lingo takes one byte and the command two for lingo 4, otherwise one. The
    // vehicle-settings read has 2 payload bytes, so LEN is 2 + 3 = 5.
    return m_size + (m_lingo == kLongCommandLingo ? 3 : 2);
}

int CIpodPacket::FrameSize() const
{
    const int len = Length();
    // Sync, length field, LEN bytes, checksum. LEN 5 gives 2 + 1 + 5 + 1 = 9 bytes; lingo 4 with
    // 255 payload bytes has LEN 258 and gives 2 + 3 + 258 + 1 = 264.
    return 2 + (len > 255 ? 3 : 1) + len + 1;
}

BYTE* CIpodPacket::BuildFrame()
{
    m_frame.reset();
    // Around the payload go at most 9 bytes: 2 sync, 3 length, 1 lingo, 2 command and 1 checksum.
    // The 10 covers that.
    m_frame = std::make_unique<BYTE[]>(static_cast<size_t>(m_size) + 10);
    BYTE* f = m_frame.get();
    int at = 0;
    f[at++] = kSync1;
    f[at++] = kSync2;
    const int len = Length();
    // LEN 258 goes out as 00 01 02; the low byte is written by the line after this block in both
    // forms.
    if (len > 255) {
        f[at++] = 0x00;
        f[at++] = static_cast<BYTE>(len >> 8);
    }
    f[at++] = static_cast<BYTE>(len);
    f[at++] = m_lingo;
    if (m_lingo == kLongCommandLingo) {
        f[at++] = static_cast<BYTE>(m_command >> 8);
    }
    f[at++] = static_cast<BYTE>(m_command);
    std::memcpy(f + at, m_payload, m_size);
    at += m_size;
    f[at] = Checksum();
    return f;
}

bool CIpodPacket::SendTo(ISerialInterface* link)
{
    const BYTE* frame = BuildFrame();
    const int size = FrameSize();
    return link != nullptr && link->Write(frame, size) == size;
}

BYTE CIpodPacket::Checksum() const
{
    const int len = Length();
    // For the vehicle-settings read the sum is 05 + 04 + 01 + 80 + 03 + 01 = 8E hex, so the
    // checksum is 72 and the whole frame FF 55 05 04 01 80 03 01 72.
    unsigned sum = static_cast<unsigned>(len >> 8) + static_cast<unsigned>(len & 0xFF) + m_lingo;
    if (m_lingo == kLongCommandLingo) {
        sum += static_cast<unsigned>(m_command >> 8);
    }
    sum += m_command & 0xFFu;
    for (int i = 0; i < m_size; ++i) {
        sum += m_payload[i];
    }
    return static_cast<BYTE>(0u - sum);
}

bool CIpodPacket::ParseByte(BYTE b)
{
    switch (m_parseState) {
    case kParseSync2:
        if (b == kSync2) {
            m_length = 0;
            m_lengthState = 0;
            m_parseState = kParseLength;
        }
        return false;
    case kParseLength:
        if (ParseLength(b)) {
            m_parseState = kParseLingo;
        }
        return false;
    case kParseLingo:
        m_lingo = b;
        m_command = 0;
        m_commandBytes = 0;
        m_parseState = kParseCommand;
        return false;
    case kParseCommand: {
        if (!ParseCommand(b)) {
            return false;
        }
        // What follows the command: LEN less the lingo and command bytes. A frame without payload
        // carries no reply of these devices and is dropped, for lingo 4 as for the others.
        const int size = static_cast<int>(m_length) - (m_lingo == kLongCommandLingo ? 3 : 2);
        if (size <= 0 || size >= 256) {
            m_parseState = kParseSync1;
            return false;
        }
        m_size = static_cast<WORD>(size);
        m_cursor = 0;
        m_parseState = kParsePayload;
        return false;
    }
    case kParsePayload:
        if (PutPayloadByte(b)) {
            m_parseState = kParseChecksum;
        }
        return false;
    case kParseChecksum:
        if (b == Checksum()) {
            return true;
        }
        m_parseState = kParseSync1;
        return false;
    default:
        // kParseSync1, and any value an owner left behind: look for the next FF.
        m_parseState = b == kSync1 ? kParseSync2 : kParseSync1;
        return false;
    }
}

bool CIpodPacket::ParseLength(BYTE b)
{
    switch (m_lengthState) {
    case 0:
        if (b == 0x00) {
            m_lengthState = 1;
            return false;
        }
        m_length = b;
        m_lengthState = 3;
        return true;
    case 1:
        // In the long form 00 01 02, the 01 becomes 0x0100 here and the 02 is merged in by the
        // default case, giving 258.
        m_length = static_cast<WORD>(b << 8);
        m_lengthState = 2;
        return false;
    default:
        m_length = static_cast<WORD>(m_length | b);
        m_lengthState = 3;
        return true;
    }
}

bool CIpodPacket::ParseCommand(BYTE b)
{
    if (m_lingo != kLongCommandLingo) {
        m_command = b;
        m_commandBytes = 1;
        return true;
    }
    // Depends on state 3 having zeroed m_commandBytes; a leftover count would make the high byte
    // be taken as the low one.
    if (m_commandBytes == 0) {
        m_command = static_cast<WORD>(b << 8);
        m_commandBytes = 1;
        return false;
    }
    m_command = static_cast<WORD>(m_command | b);
    m_commandBytes = 2;
    return true;
}

bool CIpodPacket::PutPayloadByte(BYTE b)
{
    if (m_cursor < m_size) {
        m_payload[m_cursor++] = b;
    }
    // True with the last byte itself, so the next byte is the checksum. State 4 has already
    // refused size 0, which would otherwise swallow a byte.
    return m_cursor >= m_size;
}

CIpodPacket* ReadVehicleSettingsRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x03, 0x01});
}

CIpodPacket* WriteVehicleSettingsRequest(CIpodPacket* packet, BYTE vehicle, BYTE browse)
{
    return MakeRequest(packet, kSettingsCommand, {0x03, 0x00, vehicle, browse});
}

CIpodPacket* ReadSettingRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x04, 0x01, 0x00});
}

CIpodPacket* ReadSoftwareVersionRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x05, 0x01});
}

CIpodPacket* ReadBootloaderVersionRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x06, 0x01});
}

CIpodPacket* ReadModuleVersionRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x07, 0x01});
}

CIpodPacket* ReadIpodEnabledRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x09, 0x01});
}

CIpodPacket* WriteIpodEnabledRequest(CIpodPacket* packet, BYTE value)
{
    return MakeRequest(packet, kSettingsCommand, {0x09, 0x00, value});
}

CIpodPacket* LegacyResetRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x01, 0x00});
}

CIpodPacket* ResetRequest(CIpodPacket* packet)
{
    return MakeRequest(packet, kSettingsCommand, {0x08, 0x00});
}

CIpodPacket* SwitchProtocolRequest(CIpodPacket* packet)
{
    // The one request with its own command. The identifier waits for an acknowledgement to it, not
    // for a value reply.
    return MakeRequest(packet, kSwitchCommand, {0x00});
}

bool IsAckReply(const CIpodPacket& packet)
{
    return IsReply(packet, 1, kAckStatus);
}

bool IsByteReply(const CIpodPacket& packet)
{
    return IsReply(packet, 2, kValueStatus);
}

bool IsPairReply(const CIpodPacket& packet)
{
    return IsReply(packet, 3, kValueStatus);
}

bool IsTripleReply(const CIpodPacket& packet)
{
    return IsReply(packet, 4, kValueStatus);
}

bool GetByteReply(const CIpodPacket& packet, BYTE& x)
{
    if (!IsByteReply(packet)) {
        return false;
    }
    // Byte 0 is the status, so values start at index 1: the payload 03 01 yields 1.
    x = packet.m_payload[1];
    return true;
}

bool GetPairReply(const CIpodPacket& packet, BYTE& x, BYTE& y)
{
    if (!IsPairReply(packet)) {
        return false;
    }
    x = packet.m_payload[1];
    y = packet.m_payload[2];
    return true;
}

bool GetTripleReply(const CIpodPacket& packet, BYTE& x, BYTE& y, BYTE& z)
{
    if (!IsTripleReply(packet)) {
        return false;
    }
    x = packet.m_payload[1];
    y = packet.m_payload[2];
    z = packet.m_payload[3];
    return true;
}
