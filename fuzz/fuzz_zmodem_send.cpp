// Fuzz target: arbitrary bytes fed in chunks, with ticks between them, to a sending ZMODEM
// session brought first into one of its states by a scripted receiver.
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFileSize = 5000; // more than one block, less than one window

int Append(void* context, const uint8_t* data, int length)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), data, data + length);
    return length;
}

Bytes Header(uint8_t type, uint32_t value)
{
    Bytes out;
    ZmdSession scratch;
    scratch.write = &Append;
    scratch.context = &out;
    uint8_t p[4];
    ZmdPutU32(p, value);
    ZmdSendHexHeader(&scratch, type, p);
    return out;
}

const std::wstring& SourceFile()
{
    static const std::wstring path = [] {
        const auto file = std::filesystem::temp_directory_path() / "fuzz_zmodem_send.bin";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (size_t i = 0; i < kFileSize; ++i) {
            out.put(static_cast<char>(i * 7));
        }
        const std::u32string text = file.u32string();
        return std::wstring(text.begin(), text.end());
    }();
    return path;
}

struct Owner
{
    bool resetAtEnd = false;
};

int Discard(void*, const uint8_t*, int length)
{
    if (length <= 0) {
        std::abort();
    }
    return length;
}

void OnEvent(ZmdSession* s, void* context, int event, int)
{
    const bool ending =
        event == FILETRANSFER_EVT_TX_FINISHED || event == FILETRANSFER_EVT_TX_ABORTED ||
        event == FILETRANSFER_EVT_TX_CANCELED || event == FILETRANSFER_EVT_TX_STOPPED;
    if (ending && static_cast<Owner*>(context)->resetAtEnd) {
        ZmdReset(s);
    }
}

void Feed(ZmdSession* s, const Bytes& bytes)
{
    ZmdProcessInput(s, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const uint8_t options = data[0];
    const uint8_t chunkByte = data[1];
    Owner owner;
    owner.resetAtEnd = (options & 0x80) != 0;
    ZmdSession s;
    s.write = &Discard;
    s.event = &OnEvent;
    s.context = &owner;
    ZmdReset(&s);
    if (ZmdStartSend(&s, SourceFile().c_str(), "fuzz.bin") != 1) {
        std::abort();
    }
    // The receiver's escape-control request, then the way into the chosen state:
    // 1 ZRQINIT sent, 3 ZFILE sent, 4 data (waiting for ZACK, or sending again after ZRPOS),
    // 5 ZEOF sent, 6 ZFIN sent.
    const uint32_t rinit = (options & 0x40) ? 0x63002800u : 0x23002800u;
    switch ((options & 0x3F) % 6) {
    case 0:
        break;
    case 1:
        Feed(&s, Header(ZRINIT, rinit));
        break;
    case 2:
        Feed(&s, Header(ZRINIT, rinit));
        Feed(&s, Header(ZRPOS, 0));
        break;
    case 3:
        Feed(&s, Header(ZRINIT, rinit));
        Feed(&s, Header(ZRPOS, 0));
        Feed(&s, Header(ZRPOS, 2048));
        break;
    case 4:
        Feed(&s, Header(ZRINIT, rinit));
        Feed(&s, Header(ZRPOS, 0));
        Feed(&s, Header(ZACK, kFileSize));
        break;
    default:
        Feed(&s, Header(ZRINIT, rinit));
        Feed(&s, Header(ZRPOS, 0));
        Feed(&s, Header(ZACK, kFileSize));
        Feed(&s, Header(ZRINIT, rinit));
        break;
    }
    const size_t chunk = (chunkByte & 0x3F) + 1;
    for (size_t i = 2; i < size; i += chunk) {
        const size_t n = size - i < chunk ? size - i : chunk;
        Feed(&s, Bytes(data + i, data + i + n));
        ZmdTick(&s, static_cast<uint32_t>(data[i]) * 6);
        // (Blocks in the window may pass it: a resend counts again until the next ZACK.)
        if (s.window > 10 || s.goodAnswers > 10) {
            std::abort();
        }
    }
    ZmdReset(&s);
    return 0;
}
