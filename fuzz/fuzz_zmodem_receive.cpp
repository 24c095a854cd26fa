// Fuzz target: arbitrary bytes fed in chunks, with ticks between them, to a receiving ZMODEM
// session; the first byte picks the receive's options and the owner's behaviour.
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Owner
{
    bool resetAtEnd = false;
    size_t written = 0;
};

int Discard(void* context, const uint8_t*, int length)
{
    if (length <= 0) {
        std::abort();
    }
    static_cast<Owner*>(context)->written += static_cast<size_t>(length);
    return length;
}

void OnEvent(ZmdSession* s, void* context, int event, int)
{
    // Like the Zav driver: every ending event resets the session.
    const bool ending =
        event == FILETRANSFER_EVT_RX_FINISHED || event == FILETRANSFER_EVT_RX_ABORTED ||
        event == FILETRANSFER_EVT_RX_CANCELED || event == FILETRANSFER_EVT_RX_STOPPED;
    if (ending && static_cast<Owner*>(context)->resetAtEnd) {
        ZmdReset(s);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const uint8_t options = data[0];
    Owner owner;
    owner.resetAtEnd = (options & 0x80) != 0;
    ZmdSession s;
    s.write = &Discard;
    s.event = &OnEvent;
    s.context = &owner;
    ZmdReset(&s);
    // Keeping its own name the data goes nowhere; taking the peer's name the file cannot be
    // created (no such folder), so no input leaves files behind.
    if (options & 1) {
        ZmdStartReceive(&s, L"", L"/dev/null", 1);
    } else {
        ZmdStartReceive(&s, L"/nonexistent-zmodem-fuzz/", L"unused", 0);
    }
    const size_t chunk = ((options >> 1) & 0x3F) + 1;
    for (size_t i = 1; i < size; i += chunk) {
        const size_t n = size - i < chunk ? size - i : chunk;
        ZmdProcessInput(&s, data + i, static_cast<uint32_t>(n));
        // Up to a second and a half per chunk, so that the silence limit can be reached.
        ZmdTick(&s, static_cast<uint32_t>(data[i]) * 6);
        if (s.parser.dataCount > ZMD_RX_BUFFER || s.parser.headerCount > 4) {
            std::abort();
        }
    }
    ZmdReset(&s);
    return 0;
}
