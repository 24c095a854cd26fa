// ZMODEM benchmarks: framing encode and decode throughput, and the efficiency of a 1 MB send over
// a simulated 8N1 line, beside the bound that waiting one round trip per window sets: at 115200
// baud with one-way latencies of 0, 16, 50 and 100 ms, and on slower lines (57600 and 38400 baud,
// 100 ms) whose sender still counts its retries by the nominal 115200.
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"
#include "core/support/PacedLine.h"
#include "core/support/TestBytes.h"
#include "framework/core/WideFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RandomBytes;

int CountingWrite(void* context, const uint8_t*, int length)
{
    *static_cast<size_t*>(context) += static_cast<size_t>(length);
    return length;
}

int AppendingWrite(void* context, const uint8_t* data, int length)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), data, data + length);
    return length;
}

// One 1024-byte subpacket per iteration; the argument sets the escape-control flag.
void BM_EncodeData(benchmark::State& state)
{
    const Bytes block = RandomBytes(1024, 1);
    size_t written = 0;
    ZmdSession session;
    session.write = &CountingWrite;
    session.context = &written;
    session.parser.escapeControl = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        ZmdSendData(&session, block.data(), static_cast<uint32_t>(block.size()), ZCRCE);
    }
    benchmark::DoNotOptimize(written);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_EncodeData)->Arg(0)->Arg(1);

// Parses a stream of ZDATA frames (binary header, 1024 escaped bytes, CRC) in a receiving
// session that waits for ZFILE, so the data is checked and dropped without file writes.
void BM_DecodeData(benchmark::State& state)
{
    const bool escapeControl = state.range(0) != 0;
    Bytes stream;
    ZmdSession encoder;
    encoder.write = &AppendingWrite;
    encoder.context = &stream;
    encoder.parser.escapeControl = escapeControl ? 1 : 0;
    constexpr int kFrames = 64;
    for (int i = 0; i < kFrames; ++i) {
        const Bytes block = RandomBytes(1024, static_cast<uint32_t>(i));
        uint8_t p[4];
        ZmdPutU32(p, static_cast<uint32_t>(i * 1024));
        ZmdSendBinHeader(&encoder, p);
        ZmdSendData(&encoder, block.data(), 1024, ZCRCE);
    }
    size_t answered = 0;
    ZmdSession session;
    session.write = &CountingWrite;
    session.context = &answered;
    ZmdReset(&session);
    ZmdStartReceive(&session, L"", L"unused", 1);
    for (auto _ : state) {
        ZmdProcessInput(&session, stream.data(), static_cast<uint32_t>(stream.size()));
    }
    ZmdReset(&session);
    benchmark::DoNotOptimize(answered);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * 1024);
}
BENCHMARK(BM_DecodeData)->Arg(0)->Arg(1);

struct PacedEnd
{
    ZmdSession session;
    zmtest::PacedLine* out = nullptr;
    const double* now = nullptr;
    double finishedAt = -1;
    bool failed = false;
    size_t dataFrames = 0; // binary ZDATA headers written
};

int PacedWrite(void* context, const uint8_t* data, int length)
{
    auto* end = static_cast<PacedEnd*>(context);
    end->out->Write(data, static_cast<size_t>(length), *end->now);
    if (length >= 3 && data[0] == ZPAD && data[1] == ZDLE && data[2] == ZFMT_BIN16) {
        ++end->dataFrames;
    }
    return length;
}

// The wire bytes of the whole file as this engine frames it: one ZDATA header and subpacket per
// 1024-byte block, every tenth ending ZCRCW.
size_t FramedBytes(const Bytes& content)
{
    size_t written = 0;
    ZmdSession session;
    session.write = &CountingWrite;
    session.context = &written;
    for (size_t at = 0, block = 0; at < content.size(); at += 1024, ++block) {
        uint8_t p[4];
        ZmdPutU32(p, static_cast<uint32_t>(at));
        ZmdSendBinHeader(&session, p);
        const size_t n = std::min<size_t>(1024, content.size() - at);
        ZmdSendData(&session, content.data() + at, static_cast<uint32_t>(n),
                    block % 10 == 9 || at + n == content.size() ? ZCRCW : ZCRCE);
    }
    return written;
}

void PacedEvent(ZmdSession*, void* context, int event, int)
{
    auto* end = static_cast<PacedEnd*>(context);
    if (event == FILETRANSFER_EVT_TX_FINISHED || event == FILETRANSFER_EVT_RX_FINISHED) {
        if (end->finishedAt < 0) {
            end->finishedAt = *end->now;
        }
    } else if (event == FILETRANSFER_EVT_TX_TIMEOUT || event == FILETRANSFER_EVT_TX_ABORTED ||
               event == FILETRANSFER_EVT_TX_CANCELED || event == FILETRANSFER_EVT_RX_ABORTED ||
               event == FILETRANSFER_EVT_RX_CANCELED) {
        end->failed = true;
    }
}

std::wstring WidePath(const std::filesystem::path& path)
{
    const std::u32string text = path.u32string();
    return std::wstring(text.begin(), text.end());
}

// Sends a 1 MB incompressible file over the simulated line, in simulated time (1 ms steps), at
// the baud rate and one-way latency (ms) given, and reports payload bytes per second against the
// line's own byte rate ("efficiency"), the bound for this engine ("bound": each window of ten
// blocks costs its wire time plus one round trip), their ratio, and the blocks sent more than once.
void BM_PacedLinkEfficiency(benchmark::State& state)
{
    constexpr size_t kFileSize = 1 << 20;
    const uint32_t baud = static_cast<uint32_t>(state.range(0));
    const double lineBytesPerSecond = baud / 10.0;
    const double latency = static_cast<double>(state.range(1)) / 1000.0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("bench_zmodem_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    const Bytes content = RandomBytes(kFileSize, 7);
    testsupport::WriteFile(folder / "image.bin", content);
    const size_t blocks = (kFileSize + 1023) / 1024;
    const double windows = std::ceil(static_cast<double>(blocks) / 10.0);
    const double bound =
        static_cast<double>(kFileSize) /
        (static_cast<double>(FramedBytes(content)) + windows * 2 * latency * lineBytesPerSecond);
    double efficiency = 0;
    double seconds = 0;
    size_t resent = 0;
    for (auto _ : state) {
        double now = 0;
        zmtest::PacedLine toReceiver(baud, latency), toSender(baud, latency);
        PacedEnd tx, rx;
        for (PacedEnd* end : {&tx, &rx}) {
            end->session.write = &PacedWrite;
            end->session.event = &PacedEvent;
            end->session.context = end;
            end->now = &now;
            ZmdReset(&end->session);
        }
        tx.out = &toReceiver;
        rx.out = &toSender;
        tx.session.lineRate = 115200; // the Zav line's nominal rate, as the driver sets it
        ZmdStartSend(&tx.session, WidePath(folder / "image.bin").c_str(), "image.bin");
        ZmdStartReceive(&rx.session, WidePath(folder / "").c_str(), L"received.bin", 1);
        for (long ms = 1; tx.finishedAt < 0 && !tx.failed && !rx.failed && ms < 600000; ++ms) {
            now = static_cast<double>(ms) / 1000.0;
            const Bytes toRx = toReceiver.Deliver(now);
            ZmdProcessInput(&rx.session, toRx.data(), static_cast<uint32_t>(toRx.size()));
            const Bytes toTx = toSender.Deliver(now);
            ZmdProcessInput(&tx.session, toTx.data(), static_cast<uint32_t>(toTx.size()));
            ZmdTick(&tx.session, 1);
            ZmdTick(&rx.session, 1);
        }
        ZmdReset(&tx.session);
        ZmdReset(&rx.session);
        if (tx.finishedAt < 0 || rx.finishedAt < 0) {
            state.SkipWithError("the transfer did not finish");
            break;
        }
        if (testsupport::ReadFile(folder / "received.bin") != content) {
            state.SkipWithError("the received file differs");
            break;
        }
        seconds = tx.finishedAt;
        efficiency = (static_cast<double>(kFileSize) / seconds) / lineBytesPerSecond;
        resent = tx.dataFrames - blocks;
    }
    std::filesystem::remove_all(folder);
    state.counters["efficiency"] = efficiency;
    state.counters["bound"] = bound;
    state.counters["of_bound"] = efficiency / bound;
    state.counters["resent_blocks"] = static_cast<double>(resent);
    state.counters["simulated_s"] = seconds;
    std::printf("paced link, %6u baud, %3.0f ms each way: %zu bytes in %.3f s simulated, "
                "efficiency %.4f, bound %.4f, %.4f of the bound, %zu blocks resent\n",
                baud, latency * 1000, kFileSize, seconds, efficiency, bound, efficiency / bound,
                resent);
}
BENCHMARK(BM_PacedLinkEfficiency)
    ->Args({115200, 0})
    ->Args({115200, 16})
    ->Args({115200, 50})
    ->Args({115200, 100})
    ->Args({57600, 100})
    ->Args({38400, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
