// Test support for ZMODEM: two sessions wired back to back through byte queues the test
// controls (drop, corrupt, hold), wire builders and decoders, and a scratch folder.
#pragma once

#include "Quillon/protocols/ZmodemSession.h"
#include "core/support/TempFolder.h"
#include "core/support/TestBytes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zmtest {

using Bytes = std::vector<uint8_t>;

// One session with everything it wrote (one entry per write call) and every event it raised.
struct ZmodemEnd
{
    ZmodemEnd();
    ZmodemEnd(const ZmodemEnd&) = delete;
    ZmodemEnd& operator=(const ZmodemEnd&) = delete;
    ~ZmodemEnd();

    ZmdSession session;
    std::vector<Bytes> writes;
    std::vector<std::pair<int, int>> events; // (engine event, value)
    // Called after an event is recorded, inside the engine, as an owner's handler would be.
    std::function<void(ZmodemEnd&, int event, int value)> onEvent;
    // Where writes go besides `writes`; the pipe sets it.
    std::function<void(const uint8_t*, size_t)> sink;

    size_t Count(int event) const;
    bool Has(int event) const { return Count(event) > 0; }
    // Feeds bytes to this session's parser.
    void Feed(const Bytes& bytes);
};

// The hex header in one write, if the write is one.
struct HexHeader
{
    uint8_t type;
    uint32_t value; // P0 to P3, P0 the lowest
};
std::optional<HexHeader> ParseHexHeader(const Bytes& write);
// The hex headers among `writes`, in order.
std::vector<HexHeader> HexHeaders(const std::vector<Bytes>& writes);
// Headers as text, "[type value]" each, so that a failed comparison shows them.
std::string Headers(const std::vector<HexHeader>& headers);
std::string Header(uint8_t type, uint32_t value = 0);
// Frame-end codes of the subpackets that follow binary ZDATA headers in `writes`, as letters
// 'e', 'g', 'q', 'w' (ZCRCE, ZCRCG, ZCRCQ, ZCRCW).
std::string DataFrameEnds(const std::vector<Bytes>& writes);
// P of every binary ZDATA header in `writes`.
std::vector<uint32_t> DataPositions(const std::vector<Bytes>& writes);
bool IsCancelSequence(const Bytes& write);

// Wire builders, made by the framing writers (escape control off unless asked).
Bytes HexHeaderBytes(uint8_t type, uint32_t value);
Bytes DataHeaderBytes(uint32_t position, bool escapeControl = false);
Bytes SubpacketBytes(const Bytes& data, uint8_t frameEnd, bool escapeControl = false);
Bytes Concat(std::initializer_list<Bytes> parts);
// The 32-bit-CRC forms a standard sender writes (the engine itself never sends them): a binary
// header in format 'C', and a subpacket with its CRC-32 low byte first.
Bytes Bin32HeaderBytes(uint8_t type, uint32_t value);
Bytes Subpacket32Bytes(const Bytes& data, uint8_t frameEnd);

// Two sessions, A and B: what A writes is queued for B and the other way round. Nothing moves
// until Pump or Advance delivers it, so that the parsers are never re-entered.
class ZmodemPipe
{
public:
    enum Direction
    {
        AtoB = 0,
        BtoA = 1,
    };
    // Sees every byte on its way (index counts the bytes of that direction from 0); returns false
    // to drop it and may change it.
    using Filter = std::function<bool(size_t index, uint8_t& byte)>;

    ZmodemPipe();

    ZmodemEnd a;
    ZmodemEnd b;
    Filter filter[2];
    bool hold[2] = {false, false}; // held bytes stay queued until released

    // Delivers queued bytes until both queues are empty or held.
    void Pump();
    // Lets `ms` milliseconds pass in ticks of `step`, delivering bytes after every tick.
    void Advance(uint32_t ms, uint32_t step = 100);
    // Ticks and delivers until `done` holds or `limitMs` of simulated time have passed; returns
    // whether `done` held.
    bool RunUntil(const std::function<bool()>& done, uint32_t limitMs, uint32_t step = 100);
    size_t Queued(Direction d) const { return m_queue[d].size(); }
    uint64_t Now() const { return m_now; }

private:
    void Write(Direction d, const uint8_t* data, size_t length);

    Bytes m_queue[2];
    size_t m_seen[2] = {0, 0};
    uint64_t m_now = 0;
};

// A test's own folder, with its paths in the forms the engine takes.
class TempDir : public testsupport::TempFolder
{
public:
    // The folder's path with a trailing separator, as a wide string: the engine joins a receive
    // folder and a name without adding one.
    std::wstring Prefix() const;
    std::wstring File(const std::wstring& name) const;
};

// A path from wide text, naming the file that WideFopen opens for it (a wchar_t path would be
// converted by the C locale on POSIX).
std::filesystem::path PathOf(const std::wstring& wide);
std::wstring WideOf(const std::filesystem::path& path);

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

} // namespace zmtest
