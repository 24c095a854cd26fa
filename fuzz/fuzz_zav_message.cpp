// Fuzz target: arbitrary bytes through the Zav receive parser and the reads of each frame.
#include "Quillon/protocols/ZavMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the payload as u32s and u16s until a read throws; the cursor must never pass m_size.
void ReadAll(CZavMessage& m, bool wideFirst)
{
    m.m_cursor = 0;
    try {
        for (;;) {
            if (wideFirst) {
                m.ReadUInt32();
            }
            m.ReadUInt16();
        }
    } catch (const CZavMessageException&) {
    }
    if (m.m_cursor > m.m_size) {
        std::abort();
    }
}

void CheckRoundTrip(CZavMessage& received)
{
    CZavMessage copy(received.m_size);
    copy.m_command = received.m_command;
    for (int i = 0; i < received.m_size; ++i) {
        copy.AppendByte(received.m_payload[i]);
    }
    const uint8_t* frame = copy.BuildFrame();
    CZavMessage parser(100);
    int completed = 0;
    for (int i = 0; i < copy.m_size + 6; ++i) {
        completed += parser.ParseByte(frame[i]) ? 1 : 0;
    }
    if (completed != 1 || parser.m_command != received.m_command ||
        parser.m_size != received.m_size ||
        std::memcmp(parser.m_payload.get(), received.m_payload.get(),
                    static_cast<size_t>(received.m_size)) != 0) {
        std::abort();
    }
}

} // namespace

// Every completed frame is rebuilt and must parse back to itself, and its payload is read to the
// end as u32s and u16s, where the reads must stop at m_size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZavMessage parser(100);
    bool wideFirst = false;
    for (size_t i = 0; i < size; ++i) {
        if (parser.ParseByte(data[i])) {
            CheckRoundTrip(parser);
            ReadAll(parser, wideFirst);
            wideFirst = !wideFirst;
            parser.m_cursor = 0;
        }
    }
    return 0;
}
