// One Zav frame: builder, byte-by-byte receive parser and big-endian payload appends and reads.
#pragma once

#include <cstdint>
#include <memory>

// The one line rate Zav devices speak (8N1).
constexpr int kZavBaudRate = 115200;

// Thrown by value when a buffer cannot be allocated or an append or read would leave the payload.
class CZavMessageException
{};

// Frame on the wire: AA, LEN (u16), command (u16), LEN payload bytes, checksum; big-endian, no
// escaping. The checksum makes the 8-bit sum of every byte after the sync byte 0.
//
// Request handlers derive from this class (the handler is its own request frame); the Zav driver
// and the device identifier each own one as their receive buffer. Owners restart the parser by
// setting m_parseState and m_cursor to 0, so the fields stay public. Not thread-safe: one thread at
// a time uses an instance.
class CZavMessage
{
public:
    // A message whose payload holds `capacity` bytes for appends (or reads).
    explicit CZavMessage(int capacity);
    virtual ~CZavMessage();

    CZavMessage(const CZavMessage&) = delete;
    CZavMessage& operator=(const CZavMessage&) = delete;

    // Encodes the frame into m_frame (valid until the next call or destruction) and returns it;
    // the frame is m_size + 6 bytes long. Throws when the payload cannot be framed or the buffer
    // cannot be allocated.
    uint8_t* BuildFrame();

    void AppendByte(uint8_t b);
    void AppendUInt16(uint16_t v);
    void AppendUInt32(uint32_t v);

    // Big-endian reads at the cursor; throw when fewer bytes than the value needs remain.
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();

    // Replaces the payload buffer with one for `n` bytes (contents undefined). When the allocation
    // fails the buffer stays null and the next append throws.
    void AllocatePayload(int n);

    // One step of the receive state machine. True exactly when `b` completed a frame with a correct
    // checksum; the frame is then in m_command, m_payload and m_size with m_cursor at 0 and stays
    // there until the next frame's length has been read. Frames with a wrong checksum vanish.
    bool ParseByte(uint8_t b);

    uint16_t m_command = 0;
    std::unique_ptr<uint8_t[]> m_payload; // always one byte larger than m_size
    int m_size = 0;
    std::unique_ptr<uint8_t[]> m_frame;
    uint16_t m_cursor = 0;
    // Starts the frame parser afresh: it looks for the next sync byte.
    void Restart()
    {
        m_parseState = kParseSync;
        m_cursor = 0;
    }

    // Frame parser states; Restart (or setting kParseSync, 0) starts the parser afresh.
    enum ParseState : int
    {
        kParseSync = 0,
        kParseLengthHigh = 1,
        kParseLengthLow = 2,
        kParseCommandHigh = 3,
        kParseCommandLow = 4,
        kParsePayload = 5,
        kParseChecksum = 6,
    };
    int m_parseState = kParseSync;
    int m_remaining = 0; // the length being assembled, then the payload bytes still expected
    uint16_t m_checksum = 256;
};
