// Test support for ZMODEM: the back-to-back pipe, wire builders and decoders, scratch folders.
#include "core/support/ZmodemPipe.h"

#include "Quillon/protocols/Crc32.h"
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"

namespace zmtest {

namespace {

// The context is the ZmodemEnd set by its constructor. Without a sink the write is only recorded,
// so one end can be tested with no peer.
int CaptureWrite(void* context, const uint8_t* data, int length)
{
    auto* end = static_cast<ZmodemEnd*>(context);
    end->writes.emplace_back(data, data + length);
    if (end->sink) {
        end->sink(data, static_cast<size_t>(length));
    }
    return length;
}

void CaptureEvent(ZmdSession*, void* context, int event, int value)
{
    auto* end = static_cast<ZmodemEnd*>(context);
    end->events.emplace_back(event, value);
    if (end->onEvent) {
        end->onEvent(*end, event, value);
    }
}

// What the framing writers produce, captured from a scratch session.
struct Scratch
{
    // Points the session's output at this object's own buffer, so a Scratch must not be copied or
    // moved: the context would still name the old buffer.
    Scratch(bool escapeControl)
    {
        session.write = [](void* context, const uint8_t* data, int length) {
            auto* out = static_cast<Bytes*>(context);
            out->insert(out->end(), data, data + length);
            return length;
        };
        session.context = &out;
        session.parser.escapeControl = escapeControl ? 1 : 0;
    }
    ZmdSession session;
    Bytes out;
};

// Accepts lower-case digits only; anything else gives -1, which makes ParseHexHeader refuse the
// whole header.
int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool IsDataHeader(const Bytes& w)
{
    // The type byte may itself be escaped, in which case it follows a second ZDLE with bit 0x40
    // flipped. Only headers in the BIN16 format count.
    return w.size() >= 4 && w[0] == ZPAD && w[1] == ZDLE && w[2] == ZFMT_BIN16 &&
           (w[3] == ZDATA || (w[3] == ZDLE && w.size() > 4 && w[4] == (ZDATA ^ 0x40)));
}

// Undoes the escaping of a binary header's bytes after its format byte.
Bytes Unescape(const Bytes& w, size_t from)
{
    Bytes out;
    for (size_t i = from; i < w.size(); ++i) {
        if (w[i] == ZDLE && i + 1 < w.size()) {
            const uint8_t e = w[++i];
            // Two letters stand for fixed bytes; others have bit 0x40 flipped back, so ZDLE 0x51
            // gives 0x11. A ZDLE that is the last byte is copied as it is.
            out.push_back(e == 'l' ? 0x7F : e == 'm' ? 0xFF : static_cast<uint8_t>(e ^ 0x40));
        } else {
            out.push_back(w[i]);
        }
    }
    return out;
}

} // namespace

ZmodemEnd::ZmodemEnd()
{
    session.write = &CaptureWrite;
    session.event = &CaptureEvent;
    // The session holds this address, so an end must stay where it was constructed.
    session.context = this;
    ZmdReset(&session);
}

ZmodemEnd::~ZmodemEnd()
{
    ZmdReset(&session);
}

size_t ZmodemEnd::Count(int event) const
{
    size_t n = 0;
    for (const auto& e : events) {
        n += e.first == event ? 1 : 0;
    }
    return n;
}

void ZmodemEnd::Feed(const Bytes& bytes)
{
    ZmdProcessInput(&session, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::optional<HexHeader> ParseHexHeader(const Bytes& w)
{
    // Twenty bytes are the four lead bytes, fourteen hex digits and the line end. Only the first
    // ten digits are decoded, w[4] to w[13]; the CRC is not checked.
    if (w.size() < 20 || w[0] != ZPAD || w[1] != ZPAD || w[2] != ZDLE || w[3] != ZFMT_HEX) {
        return std::nullopt;
    }
    uint8_t bytes[5];
    for (int i = 0; i < 5; ++i) {
        const int hi = HexValue(w[4 + 2 * i]);
        const int lo = HexValue(w[5 + 2 * i]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return HexHeader{bytes[0], ZmdGetU32(bytes + 1)};
}

std::vector<HexHeader> HexHeaders(const std::vector<Bytes>& writes)
{
    std::vector<HexHeader> headers;
    for (const auto& w : writes) {
        if (auto h = ParseHexHeader(w)) {
            headers.push_back(*h);
        }
    }
    return headers;
}

std::string Headers(const std::vector<HexHeader>& headers)
{
    std::string text;
    for (const auto& h : headers) {
        text += Header(h.type, h.value);
    }
    return text;
}

// Gives a dialogue a text form that compares and prints as one string: type 1 with value 35
// becomes "[1 35]".
std::string Header(uint8_t type, uint32_t value)
{
    return "[" + std::to_string(type) + " " + std::to_string(value) + "]";
}

// Gives one letter per data header, from the write right after it. Further subpackets of the same
// frame are not looked at, and a header that is the last write adds nothing.
std::string DataFrameEnds(const std::vector<Bytes>& writes)
{
    std::string ends;
    for (size_t i = 0; i + 1 < writes.size(); ++i) {
        if (!IsDataHeader(writes[i])) {
            continue;
        }
        // Escaped data never puts 'h' to 'k' after ZDLE, so the first such pair ends the data.
        const Bytes& sub = writes[i + 1];
        for (size_t k = 0; k + 1 < sub.size(); ++k) {
            if (sub[k] == ZDLE && sub[k + 1] >= ZCRCE && sub[k + 1] <= ZCRCW) {
                // The frame ends are consecutive codes, so the difference picks the letter: ZCRCE
                // gives 'e' and ZCRCW, three higher, gives 'w'.
                ends += "egqw"[sub[k + 1] - ZCRCE];
                break;
            }
            // Steps over the escaped byte so that the scan stays aligned on whole pairs.
            if (sub[k] == ZDLE) {
                ++k;
            }
        }
    }
    return ends;
}

std::vector<uint32_t> DataPositions(const std::vector<Bytes>& writes)
{
    std::vector<uint32_t> positions;
    for (const auto& w : writes) {
        if (IsDataHeader(w)) {
            // Starting at 3 skips ZPAD, ZDLE and the format byte, so the position is at raw[1] to
            // raw[4]. A header cut shorter than that is left out.
            const Bytes raw = Unescape(w, 3); // type, P0 to P3, CRC
            if (raw.size() >= 5) {
                positions.push_back(ZmdGetU32(raw.data() + 1));
            }
        }
    }
    return positions;
}

bool IsCancelSequence(const Bytes& w)
{
    // Eight CAN and ten backspace bytes; the write must hold exactly these 18.
    Bytes expected(8, 0x18);
    expected.insert(expected.end(), 10, 0x08);
    return w == expected;
}

Bytes HexHeaderBytes(uint8_t type, uint32_t value)
{
    Scratch s(false);
    uint8_t p[4];
    ZmdPutU32(p, value);
    ZmdSendHexHeader(&s.session, type, p);
    return s.out;
}

Bytes DataHeaderBytes(uint32_t position, bool escapeControl)
{
    Scratch s(escapeControl);
    uint8_t p[4];
    ZmdPutU32(p, position);
    ZmdSendBinHeader(&s.session, p);
    return s.out;
}

Bytes SubpacketBytes(const Bytes& data, uint8_t frameEnd, bool escapeControl)
{
    Scratch s(escapeControl);
    ZmdSendData(&s.session, data.data(), static_cast<uint32_t>(data.size()), frameEnd);
    return s.out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

namespace {

// The escapes every ZMODEM writer applies (no escape control).
void PutEscaped(Bytes& out, uint8_t b)
{
    // Flipping bit 0x40 moves a byte out of the control range: 0x11 goes out as ZDLE 0x51, and
    // 0x91 as ZDLE 0xD1.
    if (b == 0x18 || b == 0x10 || b == 0x11 || b == 0x13 || b == 0x90 || b == 0x91 || b == 0x93) {
        out.push_back(ZDLE);
        out.push_back(static_cast<uint8_t>(b ^ 0x40));
    } else {
        out.push_back(b);
    }
}

void PutCrc32(Bytes& out, uint32_t crc)
{
    // Completes the CRC begun at 0xFFFFFFFF. The bytes go out lowest first and are escaped like
    // data, so the field can take more than four bytes.
    crc = ~crc;
    for (int i = 0; i < 4; ++i) {
        PutEscaped(out, static_cast<uint8_t>(crc >> (8 * i)));
    }
}

} // namespace

Bytes Bin32HeaderBytes(uint8_t type, uint32_t value)
{
    Bytes out = {ZPAD, ZDLE, ZFMT_BIN32};
    uint8_t bytes[5] = {type};
    ZmdPutU32(bytes + 1, value);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        PutEscaped(out, b);
        // The CRC covers the type and value before escaping, and not the three lead bytes.
        crc = Crc32Update(crc, b);
    }
    PutCrc32(out, crc);
    return out;
}

Bytes Subpacket32Bytes(const Bytes& data, uint8_t frameEnd)
{
    Bytes out;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        PutEscaped(out, b);
        crc = Crc32Update(crc, b);
    }
    out.push_back(ZDLE);
    out.push_back(frameEnd);
    // The frame end counts towards the CRC, but the ZDLE in front of it does not.
    PutCrc32(out, Crc32Update(crc, frameEnd));
    if (frameEnd == ZCRCW) {
        out.push_back(XON);
    }
    return out;
}

ZmodemPipe::ZmodemPipe()
{
    // Both sinks hold this pipe's address, so it must not be copied or moved. They only queue
    // bytes; Pump delivers them.
    a.sink = [this](const uint8_t* d, size_t n) { Write(AtoB, d, n); };
    b.sink = [this](const uint8_t* d, size_t n) { Write(BtoA, d, n); };
}

void ZmodemPipe::Write(Direction d, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = data[i];
        // Dropped bytes are counted too, so a filter's index refers to what was written and not to
        // what got through.
        const size_t index = m_seen[d]++;
        if (!filter[d] || filter[d](index, byte)) {
            m_queue[d].push_back(byte);
        }
    }
}

void ZmodemPipe::Pump()
{
    for (bool moved = true; moved;) {
        moved = false;
        for (int d = 0; d < 2; ++d) {
            // A held direction keeps its bytes and does not count as movement, so the loop still
            // ends while it is held.
            if (hold[d] || m_queue[d].empty()) {
                continue;
            }
            Bytes chunk;
            // Emptied before Feed, because feeding can make a session write again; such bytes wait
            // in the queues for a later turn.
            chunk.swap(m_queue[d]);
            (d == AtoB ? b : a).Feed(chunk);
            moved = true;
        }
    }
}

void ZmodemPipe::Advance(uint32_t ms, uint32_t step)
{
    Pump();
    // Time passes in whole steps, so 250 ms in steps of 100 advances 300. The step must not be
    // zero, or the loop would not end.
    for (uint32_t t = 0; t < ms; t += step) {
        ZmdTick(&a.session, step);
        ZmdTick(&b.session, step);
        m_now += step;
        Pump();
    }
}

bool ZmodemPipe::RunUntil(const std::function<bool()>& done, uint32_t limitMs, uint32_t step)
{
    Pump();
    // The condition is tested before the limit, so one met by the last step still counts. A limit
    // of 1000 with steps of 100 allows ten steps and eleven tests.
    for (uint32_t t = 0; !done(); t += step) {
        if (t >= limitMs) {
            return false;
        }
        Advance(step, step);
    }
    return true;
}

std::wstring TempDir::Prefix() const
{
    // Appending an empty name adds the trailing separator, so a file name can be joined directly
    // to the result.
    return WideOf(Path() / "");
}

std::wstring TempDir::File(const std::wstring& name) const
{
    return WideOf(Path() / zmtest::PathOf(name));
}

std::filesystem::path PathOf(const std::wstring& wide)
{
    if constexpr (sizeof(wchar_t) == 2) {
        return std::filesystem::path(wide);
    } else {
        // With a wider wchar_t each character is taken as one UTF-32 unit, which keeps the locale
        // out of the conversion. WideOf does the reverse.
        return std::filesystem::path(std::u32string(wide.begin(), wide.end()));
    }
}

std::wstring WideOf(const std::filesystem::path& path)
{
    if constexpr (sizeof(wchar_t) == 2) {
        return path.wstring();
    } else {
        const std::u32string text = path.u32string();
        return std::wstring(text.begin(), text.end());
    }
}

} // namespace zmtest
