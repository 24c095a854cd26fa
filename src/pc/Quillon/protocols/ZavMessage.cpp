// One Zav frame: builder, byte-by-byte receive parser and big-endian payload appends and reads.
#include "Quillon/protocols/ZavMessage.h"

#include <new>

namespace {

// The parser leaves state 0 only on this byte. The format has no escaping, so the same value
// inside a frame is ordinary data.
constexpr uint8_t kSync = 0xAA;
constexpr int kMaxPayload = 0xFFFF;

// A buffer of `n` bytes, or null when it cannot be had: a failed allocation is reported by the
// caller as CZavMessageException.
std::unique_ptr<uint8_t[]> TryAllocate(int n)
{
    // The callers pass only values from 0 up, so the cast cannot turn a negative count into a huge
    // one.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
}

} // namespace

CZavMessage::CZavMessage(int capacity)
{
    AllocatePayload(capacity);
}

CZavMessage::~CZavMessage() = default;

uint8_t* CZavMessage::BuildFrame()
{
    // Dropping the old frame first means that a throw below leaves m_frame null, not a stale
    // frame.
    m_frame.reset();
    // LEN carries 16 bits: a larger payload would not fit the buffer that LEN sizes.
    if (m_size < 0 || m_size > kMaxPayload || (m_size > 0 && !m_payload)) {
        throw CZavMessageException();
    }
    const int len = m_size;
    m_frame = TryAllocate(len + 11);
    if (!m_frame) {
        throw CZavMessageException();
    }
    uint8_t* f = m_frame.get();
    f[0] = kSync;
    f[1] = static_cast<uint8_t>(len >> 8);
    f[2] = static_cast<uint8_t>(len);
    f[3] = static_cast<uint8_t>(m_command >> 8);
    f[4] = static_cast<uint8_t>(m_command);
    for (int i = 0; i < len; ++i) {
        f[5 + i] = m_payload[i];
    }
    unsigned sum = 0;
    for (int i = 1; i < 5 + len; ++i) {
        sum += f[i];
    }
    // Two's complement of the sum over LEN, command and payload. Command 0 with payload 00 01 sums
    // to 2 + 1 = 3 and gives 0xFD; a sum whose low byte is 0 gives 256, which the cast turns into
    // 0.
    f[5 + len] = static_cast<uint8_t>(256 - (sum & 0xFF));
    return f;
}

void CZavMessage::AppendByte(uint8_t b)
{
    // The limit is m_size, so the buffer's extra byte is not available to appends.
    if (!m_payload || m_cursor >= m_size) {
        throw CZavMessageException();
    }
    m_payload[m_cursor++] = b;
}

void CZavMessage::AppendUInt16(uint16_t v)
{
    AppendByte(static_cast<uint8_t>(v >> 8));
    AppendByte(static_cast<uint8_t>(v));
}

void CZavMessage::AppendUInt32(uint32_t v)
{
    AppendByte(static_cast<uint8_t>(v >> 24));
    AppendByte(static_cast<uint8_t>(v >> 16));
    AppendByte(static_cast<uint8_t>(v >> 8));
    AppendByte(static_cast<uint8_t>(v));
}

uint16_t CZavMessage::ReadUInt16()
{
    // The check comes before the cursor moves, so a read that throws leaves the cursor where it
    // was.
    if (!m_payload || m_cursor >= m_size || m_size - m_cursor < 2) {
        throw CZavMessageException();
    }
    const uint8_t* p = &m_payload[m_cursor];
    m_cursor = static_cast<uint16_t>(m_cursor + 2);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t CZavMessage::ReadUInt32()
{
    if (!m_payload || m_cursor >= m_size || m_size - m_cursor < 4) {
        throw CZavMessageException();
    }
    const uint8_t* p = &m_payload[m_cursor];
    m_cursor = static_cast<uint16_t>(m_cursor + 4);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void CZavMessage::AllocatePayload(int n)
{
    m_payload.reset();
    // The size is set even if the allocation then fails, so a null m_payload has to be tested
    // separately from m_size. Zero bytes still get a buffer of one. The cursor is left alone.
    m_size = n;
    if (n >= 0) {
        m_payload = TryAllocate(n + 1);
    }
}

bool CZavMessage::ParseByte(uint8_t b)
{
    switch (m_parseState) {
    case kParseLengthHigh:
        m_remaining += b * 256;
        m_checksum = static_cast<uint16_t>(m_checksum - b);
        m_parseState = kParseLengthLow;
        return false;
    case kParseLengthLow:
        m_remaining += b;
        m_checksum = static_cast<uint16_t>(m_checksum - b);
        AllocatePayload(m_remaining);
        m_command = 0;
        m_parseState = kParseCommandHigh;
        return false;
    case kParseCommandHigh:
        m_command = static_cast<uint16_t>(m_command + b * 256);
        m_checksum = static_cast<uint16_t>(m_checksum - b);
        m_parseState = kParseCommandLow;
        return false;
    case kParseCommandLow:
        m_command = static_cast<uint16_t>(m_command + b);
        m_checksum = static_cast<uint16_t>(m_checksum - b);
        m_cursor = 0;
        m_parseState = m_remaining > 0 ? kParsePayload : kParseChecksum;
        return false;
    case kParsePayload:
        m_checksum = static_cast<uint16_t>(m_checksum - b);
        AppendByte(b);
        if (--m_remaining == 0) {
            m_parseState = kParseChecksum;
        }
        return false;
    case kParseChecksum:
        m_cursor = 0;
        m_parseState = kParseSync;
        return b == (m_checksum & 0xFF);
    default:
        // kParseSync, and any value an owner left behind: look for the next sync byte.
        if (b == kSync) {
            m_checksum = 256;
            m_remaining = 0;
            m_parseState = kParseLengthHigh;
        } else {
            m_parseState = kParseSync;
        }
        return false;
    }
}
