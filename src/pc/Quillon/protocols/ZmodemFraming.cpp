// ZMODEM headers and data subpackets with their escaping and CRC-16, and the input parser, which
// also takes 32-bit-CRC headers and the data that follows them.
#include "Quillon/protocols/ZmodemFraming.h"

#include "Quillon/protocols/Crc16.h"
#include "Quillon/protocols/Crc32.h"
#include "Quillon/protocols/ZmodemEngine.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace {

// For each byte, 0 when it goes unchanged, else the byte sent after ZDLE. Row 1 applies while
// the peer asked for control characters to be escaped.
using EscapeRow = std::array<uint8_t, 256>;

// Builds both rows at compile time. Row 0 escapes ZDLE, 0x10, XON and XOFF, plus 0x90, 0x91 and
// 0x93; row 1 adds the rest of 0x00-0x1F and 0x80-0x9F, and 0x7F and 0xFF.
constexpr std::array<EscapeRow, 2> MakeEscapes()
{
    std::array<EscapeRow, 2> rows{};
    for (unsigned b = 0; b < 256; ++b) {
        const bool always =
            b == 0x18 || b == 0x10 || b == 0x11 || b == 0x13 || b == 0x90 || b == 0x91 || b == 0x93;
        // Flipping bit 6 moves a control byte into a printable column: 0x11 becomes 0x51, which
        // HandleByte flips back. No escaped byte flips to 0, so 0 is free to mean "unchanged".
        const uint8_t flipped = static_cast<uint8_t>(b ^ 0x40);
        rows[0][b] = always ? flipped : 0;
        // 0x7F and 0xFF need letters of their own: flipped, they would be 0x3F and 0xBF, which
        // fail the receiver's (c & 0x60) == 0x40 test.
        if (b == 0x7F) {
            rows[1][b] = 'l';
        } else if (b == 0xFF) {
            rows[1][b] = 'm';
        } else if (always || (b & 0x60) == 0) {
            rows[1][b] = flipped;
        }
    }
    return rows;
}

constexpr std::array<EscapeRow, 2> kEscapes = MakeEscapes();

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes one or two bytes and returns the new end, so callers size their buffers for two per byte.
inline uint8_t* PutEscaped(uint8_t* out, uint8_t b, const EscapeRow& row)
{
    const uint8_t e = row[b];
    if (e == 0) {
        *out++ = b;
    } else {
        *out++ = ZDLE;
        *out++ = e;
    }
    return out;
}

inline uint8_t* PutHex(uint8_t* out, uint8_t b)
{
    *out++ = static_cast<uint8_t>(kHexDigits[b >> 4]);
    *out++ = static_cast<uint8_t>(kHexDigits[b & 0x0F]);
    return out;
}

inline void Emit(ZmdSession* s, const uint8_t* begin, const uint8_t* end)
{
    ZmdWrite(s, begin, static_cast<int>(end - begin));
}

// The current header, and the data that follows it, carry a CRC-32 (else a CRC-16).
inline bool WideCrc(const ZmdParser& p)
{
    return p.format == ZFMT_BIN32;
}

inline int32_t CrcLength(const ZmdParser& p)
{
    return WideCrc(p) ? 4 : 2;
}

inline uint32_t CrcStart(const ZmdParser& p)
{
    // The CRC-32 starts at all ones and is inverted at the end; the CRC-16 starts at 0 and is used
    // as it stands. CrcStart and CrcFinish must therefore agree on the format.
    return WideCrc(p) ? 0xFFFFFFFFu : 0;
}

inline uint32_t CrcUpdate(const ZmdParser& p, uint32_t crc, uint8_t c)
{
    return WideCrc(p) ? Crc32Update(crc, c) : Crc16Update(static_cast<uint16_t>(crc), c);
}

inline uint32_t CrcFinish(const ZmdParser& p, uint32_t crc)
{
    return WideCrc(p) ? ~crc : crc;
}

// A CRC-16 travels high byte first, a CRC-32 low byte first.
bool CrcMatches(const ZmdParser& p, uint32_t crc, const uint8_t received[4])
{
    // Received bytes 78 56 34 12 stand for the CRC-32 0x12345678, while 12 34 stand for the CRC-16
    // 0x1234.
    if (WideCrc(p)) {
        return crc ==
               (static_cast<uint32_t>(received[0]) | (static_cast<uint32_t>(received[1]) << 8) |
                (static_cast<uint32_t>(received[2]) << 16) |
                (static_cast<uint32_t>(received[3]) << 24));
    }
    return (crc & 0xFFFF) == ((static_cast<uint32_t>(received[0]) << 8) | received[1]);
}

constexpr bool IsFlowControl(uint8_t b)
{
    return b == 0x11 || b == 0x13 || b == 0x91 || b == 0x93;
}

// Bytes that a data subpacket never carries as they are: ZDLE (also CAN) and flow control.
constexpr std::array<bool, 256> MakeSpecials()
{
    std::array<bool, 256> specials{};
    for (unsigned b = 0; b < 256; ++b) {
        specials[b] = b == ZDLE || IsFlowControl(static_cast<uint8_t>(b));
    }
    return specials;
}

constexpr std::array<bool, 256> kSpecials = MakeSpecials();

// In the middle of a subpacket, a run of plain bytes is stored and folded into the CRC in one
// step: what the byte-by-byte steps would do to each of them. Returns how many it took.
template <typename Fold>
uint32_t TakePlainRun(ZmdParser& p, const uint8_t* data, uint32_t count, Fold fold)
{
    const uint32_t limit = std::min(count, ZMD_RX_BUFFER - p.dataCount);
    uint8_t* out = p.data + p.dataCount;
    uint32_t crc = p.dataCrc;
    uint32_t n = 0;
    while (n < limit && !kSpecials[data[n]]) {
        out[n] = data[n];
        crc = fold(crc, data[n]);
        ++n;
    }
    if (n > 0) {
        p.dataCount += n;
        p.dataCrc = crc;
        p.canRun = 0;
        p.needHigh = 1;
    }
    return n;
}

uint32_t TakePlainRun(ZmdParser& p, const uint8_t* data, uint32_t count)
{
    if (WideCrc(p)) {
        return TakePlainRun(p, data, count,
                            [](uint32_t crc, uint8_t b) { return Crc32Update(crc, b); });
    }
    return TakePlainRun(p, data, count, [](uint32_t crc, uint8_t b) -> uint32_t {
        return Crc16Update(static_cast<uint16_t>(crc), b);
    });
}

// Lower-case digits only: upper-case letters are no digits in a header.
inline int HexValue(uint8_t b)
{
    if (b >= '0' && b <= '9') {
        return b - '0';
    }
    if (b >= 'a' && b <= 'f') {
        return b - 'a' + 10;
    }
    return -1;
}

// Leaves canRun alone, so a run of CAN bytes goes on counting even when one of them breaks a
// header or a subpacket.
void ResetParser(ZmdParser& p)
{
    p.state = ZMD_P_HUNT;
    p.escapesOn = 0;
    p.hexMode = 0;
}

void SendRposAtOffset(ZmdSession* s)
{
    uint8_t p[4];
    ZmdPutU32(p, s->offset);
    ZmdSendHexHeader(s, ZRPOS, p);
}

// Something damaged arrived: a header, or the subpacket after one. The first damage after an
// intact header is answered: a header with ZRPOS at the offset while a file is coming in (the data
// is wanted again from there), else with ZNAK; a subpacket with ZRPOS while receiving ZDATA. Then
// the parser hunts for the next intact header without answering what it skips: the rest of a
// window or a stream is still on its way, and each stray '*' in it would draw another answer.
// Only a whole header or subpacket that failed its CRC counts towards the refusal bound.
void Damaged(ZmdSession* s, bool complete)
{
    ZmdParser& p = s->parser;
    if (complete || !p.resync) {
        if (p.state >= ZMD_P_DATA_START) {
            ZmdSendRpos(s);
        } else if (s->direction == ZMD_RECEIVING && s->state == ZMD_RX_DATA) {
            SendRposAtOffset(s);
        } else if (p.state >= ZMD_P_PAD) {
            ZmdSendNak(s);
        }
    }
    if (complete) {
        ZmdOnRefused(s);
    }
    p.resync = 1;
    ResetParser(p);
}

// Frame types whose header the peer follows with a subpacket.
inline bool CarriesData(uint8_t frameType)
{
    return frameType == ZDATA || frameType == ZFILE || frameType == ZSINIT || frameType == ZCOMMAND;
}

// A header with a good CRC is complete. Returns true (the byte is consumed).
bool AfterHeader(ZmdSession* s)
{
    const uint32_t generation = s->generation;
    const uint8_t frameType = s->parser.frameType;
    s->parser.resync = 0;
    const bool dataFollows = ZmdOnHeader(s);
    // The owner may have reset or restarted the session from an event: leave its parser alone.
    if (s->generation == generation) {
        if (dataFollows) {
            s->parser.state = ZMD_P_DATA_START;
        } else {
            // A refused header's subpacket is skipped: nothing in it is a header to answer.
            s->parser.resync = CarriesData(frameType) ? 1 : 0;
            ResetParser(s->parser);
        }
    }
    return true;
}

// After a good subpacket the parser either expects another one of the same frame, keeping its
// frame type and CRC width, or hunts for a new header. As in AfterHeader, a changed generation
// means the parser now belongs to a new or idle session.
bool AfterData(ZmdSession* s)
{
    const uint32_t generation = s->generation;
    const bool more = ZmdOnData(s);
    if (s->generation == generation) {
        if (more) {
            s->parser.state = ZMD_P_DATA_START;
        } else {
            ResetParser(s->parser);
        }
    }
    return true;
}

// The parser state handles the byte c, after the CAN count, flow control, escapes and hex digits
// have been dealt with. Returns true when c is consumed, false when it is to be examined again in
// the new state.
bool HandleInState(ZmdSession* s, uint8_t c)
{
    ZmdParser& p = s->parser;
    switch (p.state) {
    case ZMD_P_HUNT:
        if (c == ZPAD) {
            p.state = ZMD_P_PAD;
            return false;
        }
        return true;
    case ZMD_P_PAD:
        if (c == ZPAD) {
            return true;
        }
        if (c == ZDLE) {
            p.state = ZMD_P_FORMAT;
            return true;
        }
        Damaged(s, false);
        return false;
    case ZMD_P_FORMAT:
        p.format = c;
        if (c == ZFMT_BIN16 || c == ZFMT_BIN16_ALT || c == ZFMT_BIN32 || c == ZFMT_HEX) {
            const bool hex = c == ZFMT_HEX;
            p.escapesOn = hex ? 0 : 1;
            p.hexMode = hex ? 1 : 0;
            p.headerCrc = CrcStart(p);
            p.state = ZMD_P_TYPE;
            return true;
        }
        Damaged(s, false);
        return false;
    case ZMD_P_TYPE:
        p.frameType = c;
        p.headerCount = 0;
        p.headerCrc = CrcUpdate(p, p.headerCrc, c);
        p.escapesOn = 1;
        p.state = ZMD_P_HEADER;
        return true;
    case ZMD_P_HEADER:
        p.header[p.headerCount++] = c;
        p.headerCrc = CrcUpdate(p, p.headerCrc, c);
        p.escapesOn = 1;
        if (p.headerCount == 4) {
            p.headerCrc = CrcFinish(p, p.headerCrc);
            p.headerCrcCount = 0;
            p.state = ZMD_P_HEADER_CRC;
        }
        return true;
    case ZMD_P_HEADER_CRC:
        p.headerCrcBytes[p.headerCrcCount++] = c;
        // Escapes stay on up to the last CRC byte only: a subpacket's first byte then reaches
        // ZMD_P_DATA_START unescaped, which turns them on for the data.
        p.escapesOn = p.headerCrcCount < CrcLength(p) ? 1 : 0;
        if (p.headerCrcCount < CrcLength(p)) {
            return true;
        }
        if (p.hexMode) {
            p.lineEndCount = 0;
            p.escapesOn = 0;
            p.hexMode = 0;
            p.state = ZMD_P_LINE_END;
            return true;
        }
        if (!ZmdCheckHeaderCrc(s)) {
            Damaged(s, true);
            return false;
        }
        return AfterHeader(s);
    case ZMD_P_LINE_END:
        if (p.lineEndCount == 0 && (c == 0x0D || c == 0x8D)) {
            p.lineEndCount = 1;
            return true;
        }
        if (p.lineEndCount == 1 && c == 0x8A) {
            if (!ZmdCheckHeaderCrc(s)) {
                Damaged(s, true);
                return false;
            }
            return AfterHeader(s);
        }
        Damaged(s, false);
        return false;
    case ZMD_P_DATA_START:
        p.dataCount = 0;
        p.dataCrc = CrcStart(p);
        p.escapesOn = 1;
        p.hexMode = 0;
        p.state = ZMD_P_DATA;
        return false;
    case ZMD_P_DATA:
        if (p.dataCount >= ZMD_RX_BUFFER) {
            Damaged(s, true); // no frame end within the longest subpacket taken
            return false;
        }
        p.data[p.dataCount++] = c;
        p.dataCrc = CrcUpdate(p, p.dataCrc, c);
        p.escapesOn = 1;
        return true;
    case ZMD_P_FRAME_END:
        p.frameEnd = c;
        p.dataCrc = CrcFinish(p, CrcUpdate(p, p.dataCrc, c));
        p.dataCrcCount = 0;
        p.escapesOn = 1;
        p.state = ZMD_P_DATA_CRC;
        return true;
    case ZMD_P_DATA_CRC:
        p.dataCrcBytes[p.dataCrcCount++] = c;
        p.escapesOn = p.dataCrcCount < CrcLength(p) ? 1 : 0;
        if (p.dataCrcCount < CrcLength(p)) {
            return true;
        }
        if (!ZmdCheckDataCrc(s)) {
            Damaged(s, true);
            return false;
        }
        return AfterData(s);
    default:
        ResetParser(p);
        return false;
    }
}

// One byte: the CAN count, flow control, escapes, hex digits, a cancel, then the parser state.
// Returns true when it is consumed.
bool HandleByte(ZmdSession* s, uint8_t b)
{
    ZmdParser& p = s->parser;
    if (b == ZDLE) {
        ++p.canRun;
    } else {
        p.canRun = 0;
    }
    if (IsFlowControl(b)) {
        return true;
    }
    if (p.escapesOn && b == ZDLE) {
        p.escapesOn = 0;
        p.escapePending = 1;
        return true;
    }
    uint8_t c = b;
    if (p.hexMode && (p.needHigh || p.needLow)) {
        const int digit = HexValue(b);
        if (digit < 0) {
            Damaged(s, false);
            return false;
        }
        if (p.needHigh) {
            p.hexByte = static_cast<uint8_t>(digit << 4);
            p.needHigh = 0;
            p.needLow = 1;
            return true;
        }
        c = static_cast<uint8_t>(p.hexByte | digit);
        p.needLow = 0;
    }
    if (p.escapePending) {
        p.escapePending = 0;
        if (p.state == ZMD_P_DATA && c >= ZCRCE && c <= ZCRCW) {
            p.state = ZMD_P_FRAME_END;
        } else if (c == 'l') {
            c = 0x7F;
        } else if (c == 'm') {
            c = 0xFF;
        } else if ((c & 0x60) == 0x40) {
            c ^= 0x40;
        } else {
            Damaged(s, false);
        }
    }
    if (p.canRun >= 5) {
        ZmdOnCancel(s);
        ResetParser(s->parser);
        return true;
    }
    const bool consumed = HandleInState(s, c);
    if (consumed) {
        s->parser.needHigh = 1;
    }
    return consumed;
}

} // namespace

void ZmdPutU32(uint8_t p[4], uint32_t value)
{
    // Low byte first: 1024 (0x400) becomes 00 04 00 00.
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t ZmdGetU32(const uint8_t p[4])
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void ZmdSendHexHeader(ZmdSession* s, uint8_t frameType, const uint8_t p[4])
{
    // 21 bytes at most: 4 of lead-in, 14 hex digits (type, four bytes, CRC-16), the two line-end
    // bytes and an XON.
    uint8_t buffer[21];
    uint8_t* out = buffer;
    *out++ = ZPAD;
    *out++ = ZPAD;
    *out++ = ZDLE;
    *out++ = ZFMT_HEX;
    out = PutHex(out, frameType);
    uint16_t crc = Crc16Update(0, frameType);
    for (int i = 0; i < 4; ++i) {
        out = PutHex(out, p[i]);
        crc = Crc16Update(crc, p[i]);
    }
    out = PutHex(out, static_cast<uint8_t>(crc >> 8));
    out = PutHex(out, static_cast<uint8_t>(crc));
    *out++ = 0x0D;
    *out++ = 0x8A;
    if (frameType != ZFIN && frameType != ZACK) {
        *out++ = XON;
    }
    Emit(s, buffer, out);
}

void ZmdSendBinHeader(ZmdSession* s, const uint8_t p[4])
{
    const EscapeRow& row = kEscapes[s->parser.escapeControl ? 1 : 0];
    // Three fixed bytes, then the type, four position bytes and two CRC bytes, each of which may
    // double when escaped.
    uint8_t buffer[3 + 7 * 2];
    uint8_t* out = buffer;
    *out++ = ZPAD;
    *out++ = ZDLE;
    *out++ = ZFMT_BIN16;
    out = PutEscaped(out, ZDATA, row);
    uint16_t crc = Crc16Update(0, ZDATA);
    for (int i = 0; i < 4; ++i) {
        out = PutEscaped(out, p[i], row);
        crc = Crc16Update(crc, p[i]);
    }
    out = PutEscaped(out, static_cast<uint8_t>(crc >> 8), row);
    out = PutEscaped(out, static_cast<uint8_t>(crc), row);
    Emit(s, buffer, out);
}

void ZmdSendData(ZmdSession* s, const uint8_t* data, uint32_t length, uint8_t frameEnd)
{
    // Escaping can at most double the data; frame end, CRC and XON take at most 7 more.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[2 * size_t{length} + 7]);
    if (!buffer) {
        return;
    }
    const EscapeRow& row = kEscapes[s->parser.escapeControl ? 1 : 0];
    uint8_t* out = buffer.get();
    uint16_t crc = 0;
    for (uint32_t i = 0; i < length; ++i) {
        out = PutEscaped(out, data[i], row);
        // The CRC covers the plain byte, not its escaped form, because the receiver unescapes
        // before it sums.
        crc = Crc16Update(crc, data[i]);
    }
    *out++ = ZDLE;
    *out++ = frameEnd;
    crc = Crc16Update(crc, frameEnd);
    out = PutEscaped(out, static_cast<uint8_t>(crc >> 8), row);
    out = PutEscaped(out, static_cast<uint8_t>(crc), row);
    if (frameEnd == ZCRCW) {
        *out++ = XON;
    }
    Emit(s, buffer.get(), out);
}

void ZmdSendNak(ZmdSession* s)
{
    const uint8_t zero[4] = {};
    ZmdSendHexHeader(s, ZNAK, zero);
}

bool ZmdSendRpos(ZmdSession* s)
{
    if (s->parser.frameType != ZDATA || s->direction != ZMD_RECEIVING) {
        return false;
    }
    SendRposAtOffset(s);
    return true;
}

void ZmdWrite(ZmdSession* s, const uint8_t* data, int length)
{
    if (length > 0) {
        s->lineBusyUs += ZmdWireUs(s, static_cast<uint32_t>(length));
    }
    if (s->write != nullptr) {
        s->write(s->context, data, length);
    }
}

uint64_t ZmdWireUs(const ZmdSession* s, uint64_t bytes)
{
    // Ten bits a byte (8N1), rounded up.
    return s->lineRate == 0 ? 0 : (bytes * 10'000'000u + s->lineRate - 1) / s->lineRate;
}

bool ZmdCheckHeaderCrc(const ZmdSession* s)
{
    // Valid only when the last CRC byte is in, since headerCrc has been finished by then.
    return CrcMatches(s->parser, s->parser.headerCrc, s->parser.headerCrcBytes);
}

bool ZmdCheckDataCrc(const ZmdSession* s)
{
    return CrcMatches(s->parser, s->parser.dataCrc, s->parser.dataCrcBytes);
}

uint32_t ZmdProcessInput(ZmdSession* s, const uint8_t* data, uint32_t count)
{
    if (count > 0 && s->direction == ZMD_RECEIVING) {
        s->silence = 0;
        s->repeats = 0;
    }
    uint32_t i = 0;
    while (i < count && s->direction != ZMD_IDLE) {
        const ZmdParser& p = s->parser;
        if (p.state == ZMD_P_DATA && p.escapesOn && !p.escapePending && !p.hexMode) {
            const uint32_t taken = TakePlainRun(s->parser, data + i, count - i);
            if (taken > 0) {
                i += taken;
                continue;
            }
        }
        if (HandleByte(s, data[i])) {
            ++i;
        }
    }
    return i;
}
