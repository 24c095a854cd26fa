// Zav driver benchmark: a 1 MB incompressible image sent by FlashSendFile to the virtual Zav
// device through the in-memory link paced at 115200 baud 8N1 with 16 ms latency each way, in real
// time; reports the effective throughput against the line's 11520 bytes per second and the
// driver worker's CPU time per megabyte.
#include "Quillon/protocols/ZavDriver.h"
#include "simdevice/ImageMaker.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"
#include "simdevice/ZavPersonality.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr int kLatencyMs = 16;
// 8N1 puts ten bits on the wire for each byte (start, eight data, stop), so 115200 baud carries
// 11520 bytes per second.
constexpr double kLineBytesPerSecond = kBaud / 10.0;

// Counts the calling thread's CPU time only, so a difference of two readings means something only
// when both come from the same thread.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Times the transfer from the device's acceptance to the send's end, on the worker's own clock.
class TimingUser : public IZavDriverUser
{
public:
    // Starts both clocks. A refusal also sets m_done, so Wait returns false at once instead of
    // running to its limit.
    void OnFlashSendFileReply(bool accepted, const CString&, const CString&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepted = accepted;
        m_start = Clock::now();
        m_cpuStart = ThreadCpuSeconds();
        if (!accepted) {
            m_done = true;
            m_changed.notify_all();
        }
    }
    void OnSendState(int state) override
    {
        // State 0 leaves the clocks running; any other state ends the timing, and only 1 counts as
        // success.
        if (state == 0) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = state == 1;
        m_end = Clock::now();
        m_cpuEnd = ThreadCpuSeconds();
        m_done = true;
        m_changed.notify_all();
    }
    // True only for an accepted send that ended with state 1 within the limit. The predicate also
    // covers an end signalled before the wait began.
    bool Wait(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_done; }) && m_accepted && m_finished;
    }
    // Reads the times without the lock, so call it only after Wait has returned true.
    double Seconds() const { return std::chrono::duration<double>(m_end - m_start).count(); }
    double CpuSeconds() const { return m_cpuEnd - m_cpuStart; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_accepted = false;
    bool m_finished = false;
    Clock::time_point m_start;
    Clock::time_point m_end;
    double m_cpuStart = 0;
    double m_cpuEnd = 0;
};

std::vector<BYTE> IncompressibleImage(size_t payloadSize)
{
    // The fixed seed makes every run send the same bytes.
    std::mt19937 random(20261218);
    ImageMaker maker;
    maker.productType = 33;
    maker.payload.resize(payloadSize);
    for (auto& b : maker.payload) {
        b = static_cast<uint8_t>(random());
    }
    return maker.Make();
}

void BM_FlashSendFilePaced(benchmark::State& state)
{
    const std::vector<BYTE> image = IncompressibleImage(1 << 20);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("bench_zav_driver_" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "image.vup";
    const std::wstring path = file.wstring();
    WriteImageFile(path.c_str(), image);

    double efficiency = 0;
    double cpuMsPerMb = 0;
    double seconds = 0;
    for (auto _ : state) {
        CMemoryLink link;
        link.SetBaudRate(kBaud);
        link.SetPacing(true, kLatencyMs);
        auto personality = std::make_unique<CZavPersonality>();
        // Taken before the move empties the unique_ptr; the check after the transfer relies on
        // virtualDevice keeping the object alive.
        CZavPersonality* device = personality.get();
        CVirtualDevice virtualDevice(link, std::move(personality));
        TimingUser user;
        {
            // The inner scope destroys the driver before the received file and the times are read.
            // The link and the user are declared outside it, so they outlive the driver.
            CZavDriver driver(&link);
            // Set before the send starts, so that the reply to it finds its listener.
            driver.m_pUser = &user;
            driver.FlashSendFile(path.c_str());
            if (!user.Wait(std::chrono::seconds(600))) {
                state.SkipWithError("the transfer did not finish");
                // Leaving the loop rather than the function lets the folder still be removed; the
                // counters then stay at zero.
                break;
            }
        }
        // Comparing the whole image keeps a fast but damaged transfer from being reported as a
        // result.
        if (device->ReceivedFile("update.vup") != image) {
            state.SkipWithError("the device received another file");
            break;
        }
        seconds = user.Seconds();
        // For example, 1048576 bytes in 100 s is about 10486 bytes per second, an efficiency of
        // 0.91.
        efficiency = static_cast<double>(image.size()) / seconds / kLineBytesPerSecond;
        cpuMsPerMb = user.CpuSeconds() * 1000.0 / (static_cast<double>(image.size()) / (1 << 20));
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove_all(folder);
    state.counters["efficiency"] = efficiency;
    state.counters["transfer_s"] = seconds;
    state.counters["driver_cpu_ms_per_MB"] = cpuMsPerMb;
    std::printf("FlashSendFile: %zu bytes in %.2f s, efficiency %.4f of 11520 B/s, driver CPU "
                "%.1f ms per MB\n",
                image.size(), seconds, efficiency, cpuMsPerMb);
}
// One iteration is enough for a real-time run: the payload alone needs about 91 s at the full line
// rate. Manual time makes the result the transfer's own duration, without the setup and the
// comparison.
BENCHMARK(BM_FlashSendFilePaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
