// One iPod Accessory Protocol frame of the legacy devices: builder, byte-by-byte receive parser,
// the request makers and the reply tests and readers.
#pragma once

#include "framework/core/Types.h"

#include <memory>

class ISerialInterface;

// Frame on the wire: FF 55, LEN (one byte, or 00 and LEN big-endian when LEN > 255), lingo,
// command (two bytes, big-endian, for lingo 4; one byte otherwise), payload, checksum. LEN counts
// lingo, command and payload; the checksum makes the byte sum of everything after FF 55 zero.
//
// Not thread-safe: one thread at a time uses a packet. Fields are public because the receive
// parser's owners reset and read them directly, as with the Zav frame.
class CIpodPacket
{
public:
    static constexpr int kMaxPayload = 255;

    // Cleared as Reset leaves it.
    CIpodPacket() { Reset(); }
    ~CIpodPacket() = default;

    CIpodPacket(const CIpodPacket&) = delete;
    CIpodPacket& operator=(const CIpodPacket&) = delete;

    // Every field 0, the payload too; the frame buffer released.
    void Reset();

    // Stores `b` at the cursor and advances it while the cursor is below 255; the size follows the
    // cursor. Further bytes are ignored.
    void AppendByte(BYTE b);

    // Encodes the frame into m_frame (valid until the next call, Reset or destruction) and returns
    // it; FrameSize() tells its length.
    BYTE* BuildFrame();
    // Bytes of the frame BuildFrame writes for the current fields.
    int FrameSize() const;
    // BuildFrame, then one write of the whole frame; true when the link took all of it.
    bool SendTo(ISerialInterface* link);

    // The checksum of the current fields (a zero byte of the long length form adds nothing).
    BYTE Checksum() const;

    // One step of the receive state machine. True only for a byte that matches the checksum of a
    // complete frame; the frame then stays in the fields, and a further byte equal to the checksum
    // answers true again, until the caller resets the packet. Damaged frames vanish silently.
    bool ParseByte(BYTE b);
    // One length byte; true when LEN is complete.
    bool ParseLength(BYTE b);
    // One command byte; true when the command is complete.
    bool ParseCommand(BYTE b);
    // One payload byte; true when the payload is complete.
    bool PutPayloadByte(BYTE b);

    // Frame parser states; an owner restarts the parser by setting kParseSync1 (0).
    enum ParseState : int
    {
        kParseSync1 = 0, // waiting for FF
        kParseSync2 = 1, // waiting for 55
        kParseLength = 2,
        kParseLingo = 3,
        kParseCommand = 4,
        kParsePayload = 5,
        kParseChecksum = 6,
    };
    int m_parseState;
    int m_lengthState; // 0 first byte, 1 after a 00 (long form), 2 after the high byte, 3 done
    WORD m_length;     // LEN as received
    BYTE m_lingo;
    WORD m_command;
    WORD m_commandBytes; // command bytes taken so far
    BYTE m_payload[256];
    WORD m_size;
    WORD m_cursor;
    std::unique_ptr<BYTE[]> m_frame;

private:
    // LEN for the current fields: lingo, command and payload.
    int Length() const;
};

// Request makers: each resets `packet`, fills it with one request of lingo 4 and returns it. The
// caller owns the packet.
CIpodPacket* ReadVehicleSettingsRequest(CIpodPacket* packet);
CIpodPacket* WriteVehicleSettingsRequest(CIpodPacket* packet, BYTE vehicle, BYTE browse);
CIpodPacket* ReadSettingRequest(CIpodPacket* packet);
CIpodPacket* ReadSoftwareVersionRequest(CIpodPacket* packet);
CIpodPacket* ReadBootloaderVersionRequest(CIpodPacket* packet);
CIpodPacket* ReadModuleVersionRequest(CIpodPacket* packet);
CIpodPacket* ReadIpodEnabledRequest(CIpodPacket* packet);
CIpodPacket* WriteIpodEnabledRequest(CIpodPacket* packet, BYTE value);
// Reset for software before 3.2.0.
CIpodPacket* LegacyResetRequest(CIpodPacket* packet);
// Reset for software 3.2.0 and later.
CIpodPacket* ResetRequest(CIpodPacket* packet);
// Asks the device to change to the Zav protocol.
CIpodPacket* SwitchProtocolRequest(CIpodPacket* packet);

// Reply tests: lingo 0, command 0x0080, exactly the payload size of the reply and its status byte
// (00 for the acknowledgement, 03 for the others).
bool IsAckReply(const CIpodPacket& packet);
bool IsByteReply(const CIpodPacket& packet);
bool IsPairReply(const CIpodPacket& packet);
bool IsTripleReply(const CIpodPacket& packet);

// Reply readers: the values after the status byte when the matching test holds; otherwise false
// and the outputs untouched.
bool GetByteReply(const CIpodPacket& packet, BYTE& x);
bool GetPairReply(const CIpodPacket& packet, BYTE& x, BYTE& y);
bool GetTripleReply(const CIpodPacket& packet, BYTE& x, BYTE& y, BYTE& z);
