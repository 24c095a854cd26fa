// Zav driver receive-path benchmark: a 10 MiB ZMODEM transfer from the device, fed to the driver as
// a 115200-baud cable delivers it (runs of 184 to 4096 bytes, what its 16 ms latency timer and USB
// transfers give), beside the ZMODEM session fed the same runs directly, and beside lrzsz's rz
// receiving the same file from sz over a socket pair; reports CPU time per MiB.
// For instructions per MiB, run each benchmark alone under callgrind, collecting only the receive
// path:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='CZavDriver::ServiceLink()'
//       bench_zav_receive_path --benchmark_filter=Driver
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*FeedEngineRuns*'
//       bench_zav_receive_path --benchmark_filter=Engine
// and rz as a whole process (its own callgrind.out file, beside sz's):
//   valgrind --tool=callgrind --trace-children=yes bench_zav_receive_path --benchmark_filter=Rz
#include "Quillon/link/SerialInterface.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/protocols/ZavMessage.h"
#include "Quillon/protocols/ZavMessageHandler.h"
#include "Quillon/protocols/Zmodem.h"
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"
#include "core/support/TestBytes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr size_t kFileSize = 10u << 20;
constexpr double kMiB = static_cast<double>(kFileSize) / (1 << 20);
// 115200 baud fills 184 bytes in the cable's 16 ms latency timer; a USB transfer holds 4096.
constexpr int kShortestRun = 184;
constexpr int kLongestRun = 4096;
// The driver reads the link in pieces of at most this much; the engine is fed the same pieces.
constexpr int kReadSize = 1024;

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::wstring WidePath(const std::filesystem::path& path)
{
    const std::u32string text = path.u32string();
    return std::wstring(text.begin(), text.end());
}

// One end of the recording: what its session writes goes to the other end's queue.
struct RecordingEnd
{
    ZmdSession session;
    Bytes* out = nullptr;
    bool finished = false;
    bool failed = false;
};

int RecordingWrite(void* context, const uint8_t* data, int length)
{
    auto* end = static_cast<RecordingEnd*>(context);
    end->out->insert(end->out->end(), data, data + length);
    return length;
}

void RecordingEvent(ZmdSession*, void* context, int event, int)
{
    auto* end = static_cast<RecordingEnd*>(context);
    if (event == FILETRANSFER_EVT_TX_FINISHED || event == FILETRANSFER_EVT_RX_FINISHED) {
        end->finished = true;
    } else if (event == FILETRANSFER_EVT_TX_TIMEOUT || event == FILETRANSFER_EVT_TX_ABORTED ||
               event == FILETRANSFER_EVT_TX_CANCELED || event == FILETRANSFER_EVT_RX_ABORTED ||
               event == FILETRANSFER_EVT_RX_CANCELED) {
        end->failed = true;
    }
}

// Everything a device sends for the file: a sender talks to a receiver back to back, and its
// bytes are kept. A receiver that answers like that one is then given the same bytes.
struct Recording
{
    std::filesystem::path folder;
    Bytes content;
    Bytes stream;
    std::vector<int> runs; // sizes, in order, summing to stream.size()
    bool ok = false;
};

const Recording& TheRecording()
{
    static const Recording recording = [] {
        Recording r;
        r.folder =
            std::filesystem::temp_directory_path() /
            ("bench_zav_receive_path_" + std::to_string(Clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(r.folder);
        std::mt19937 random(20261218);
        r.content.resize(kFileSize);
        for (auto& b : r.content) {
            b = static_cast<uint8_t>(random());
        }
        testsupport::WriteFile(r.folder / "source.bin", r.content);
        Bytes toReceiver, toSender;
        RecordingEnd tx, rx;
        for (RecordingEnd* end : {&tx, &rx}) {
            end->session.write = &RecordingWrite;
            end->session.event = &RecordingEvent;
            end->session.context = end;
            ZmdReset(&end->session);
        }
        tx.out = &toReceiver;
        rx.out = &toSender;
        ZmdStartSend(&tx.session, WidePath(r.folder / "source.bin").c_str(), "config.ini");
        ZmdStartReceive(&rx.session, WidePath(r.folder / "").c_str(), L"recorded.bin", 1);
        for (int ms = 0; ms < 600000 && !tx.failed && !rx.failed; ++ms) {
            if (tx.finished && toReceiver.empty() && toSender.empty()) {
                break;
            }
            Bytes chunk;
            chunk.swap(toReceiver);
            r.stream.insert(r.stream.end(), chunk.begin(), chunk.end());
            ZmdProcessInput(&rx.session, chunk.data(), static_cast<uint32_t>(chunk.size()));
            chunk.clear();
            chunk.swap(toSender);
            ZmdProcessInput(&tx.session, chunk.data(), static_cast<uint32_t>(chunk.size()));
            ZmdTick(&tx.session, 1);
            ZmdTick(&rx.session, 1);
        }
        ZmdReset(&tx.session);
        ZmdReset(&rx.session);
        r.ok = tx.finished && rx.finished &&
               testsupport::ReadFile(r.folder / "recorded.bin") == r.content;
        std::uniform_int_distribution<int> size(kShortestRun, kLongestRun);
        for (size_t at = 0; at < r.stream.size();) {
            const int n = static_cast<int>(std::min<size_t>(size(random), r.stream.size() - at));
            r.runs.push_back(n);
            at += static_cast<size_t>(n);
        }
        return r;
    }();
    return recording;
}

// A cable as the driver sees it: one run of bytes at a time, announced once, read in whatever
// pieces the reader asks for; the next run comes once the last has been read. Writes are taken
// and dropped.
class CRunLink : public ISerialInterface
{
public:
    int IsBluetooth() override { return 0; }
    int Read(BYTE* buffer, int size) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int n = std::min(size, static_cast<int>(m_run.size() - m_at));
        std::memcpy(buffer, m_run.data() + m_at, static_cast<size_t>(std::max(n, 0)));
        m_at += static_cast<size_t>(std::max(n, 0));
        if (m_at == m_run.size()) {
            m_read.notify_all();
        }
        return std::max(n, 0);
    }
    int BytesAvailable() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_run.size() - m_at);
    }
    int Write(const BYTE*, int size) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_writes;
        m_written.notify_all();
        return size;
    }
    int SetBaudRate(int baud) override { return baud; }

    // The next run; the listener, if any, is told.
    void Deliver(const uint8_t* data, int size)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_run.assign(data, data + size);
            m_at = 0;
        }
        m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnDataAvailable(); });
    }
    bool WaitRead(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_read.wait_for(lock, limit, [&] { return m_at == m_run.size(); });
    }
    bool WaitWrites(int count, std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_written.wait_for(lock, limit, [&] { return m_writes >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_read;
    std::condition_variable m_written;
    Bytes m_run;
    size_t m_at = 0;
    int m_writes = 0;
};

// The session's owner for the engine alone: output and events are dropped but the end.
class EngineOwner : public IZmodemUser
{
public:
    int ZmodemWrite(CZmodem*, const BYTE*, int length) override { return length; }
    void OnZmodemReceiveEvent(CZmodem*, int event, int) override
    {
        if (event == kZmodemReceiveFinished) {
            finished = true;
        }
    }
    void OnZmodemSendEvent(CZmodem*, int, int) override {}
    bool finished = false;
};

// The runs through the link into the session, in the driver's read pieces.
__attribute__((noinline)) void FeedEngineRuns(CZmodem& zmodem, CRunLink& link, const Recording& r)
{
    BYTE buffer[kReadSize];
    size_t at = 0;
    for (int run : r.runs) {
        link.Deliver(r.stream.data() + at, run);
        at += static_cast<size_t>(run);
        for (int n; (n = link.Read(buffer, kReadSize)) > 0;) {
            zmodem.Input(buffer, n);
        }
    }
}

void Report(benchmark::State& state, const char* what, double cpuSeconds)
{
    const double msPerMiB = cpuSeconds * 1000.0 / kMiB;
    state.counters["cpu_ms_per_MiB"] = msPerMiB;
    std::printf("%s: %zu bytes in %zu runs of %d to %d bytes, %.1f ms CPU per MiB\n", what,
                kFileSize, TheRecording().runs.size(), kShortestRun, kLongestRun, msPerMiB);
}

void BM_EngineReceivesRuns(benchmark::State& state)
{
    const Recording& r = TheRecording();
    if (!r.ok) {
        state.SkipWithError("the recording transfer failed");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        std::filesystem::remove(r.folder / "engine.bin");
        EngineOwner owner;
        CZmodem zmodem;
        zmodem.m_pUser = &owner;
        zmodem.ReceiveFile(WidePath(r.folder / "").c_str(), L"engine.bin", true);
        CRunLink link;
        const double start = ThreadCpuSeconds();
        FeedEngineRuns(zmodem, link, r);
        cpu = ThreadCpuSeconds() - start;
        zmodem.Reset();
        if (!owner.finished || testsupport::ReadFile(r.folder / "engine.bin") != r.content) {
            state.SkipWithError("the engine did not receive the file");
            return;
        }
    }
    Report(state, "engine fed in runs", cpu);
}
BENCHMARK(BM_EngineReceivesRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

// Times the receive on the driver's worker, from the device's acceptance to the receive's end.
class ReceiveUser : public IZavDriverUser
{
public:
    void OnConfigReceiveStarted(const CString&) override { m_cpuStart = ThreadCpuSeconds(); }
    void OnConfigReceived(const CString&) override { End(true); }
    void OnConfigReceiveFailed(const CString&) override { End(false); }
    bool Wait(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_done; }) && m_received;
    }
    double CpuSeconds() const { return m_cpuEnd - m_cpuStart; }

private:
    void End(bool received)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cpuEnd = ThreadCpuSeconds();
        m_received = received;
        m_done = true;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_received = false;
    double m_cpuStart = 0;
    double m_cpuEnd = 0;
};

void BM_DriverReceivesRuns(benchmark::State& state)
{
    const Recording& r = TheRecording();
    if (!r.ok) {
        state.SkipWithError("the recording transfer failed");
        return;
    }
    constexpr auto kLimit = std::chrono::seconds(600);
    CZavMessage accept(1);
    accept.m_command = kZavConfigReceiveFile;
    accept.AppendByte(1);
    const uint8_t* acceptFrame = accept.BuildFrame();
    double cpu = 0;
    for (auto _ : state) {
        std::filesystem::remove(r.folder / "driver.bin");
        CRunLink link;
        ReceiveUser user;
        {
            CZavDriver driver(&link);
            driver.m_pUser = &user;
            driver.ConfigReceiveFile(WidePath(r.folder / "driver.bin").c_str());
            bool fed = link.WaitWrites(1, kLimit);
            link.Deliver(acceptFrame, 7);
            fed = fed && link.WaitRead(kLimit);
            size_t at = 0;
            for (size_t i = 0; fed && i < r.runs.size(); ++i) {
                link.Deliver(r.stream.data() + at, r.runs[i]);
                at += static_cast<size_t>(r.runs[i]);
                fed = link.WaitRead(kLimit);
            }
            if (!fed || !user.Wait(kLimit)) {
                state.SkipWithError("the driver did not receive the file");
                return;
            }
        }
        cpu = user.CpuSeconds();
        if (testsupport::ReadFile(r.folder / "driver.bin") != r.content) {
            state.SkipWithError("the driver received another file");
            return;
        }
    }
    Report(state, "driver fed as a cable delivers", cpu);
}
BENCHMARK(BM_DriverReceivesRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

// Starts `program` with `argument` in `folder`, its standard input and output on `socket`; its
// messages are dropped.
pid_t StartOnSocket(const char* program, const char* argument, const std::filesystem::path& folder,
                    int socket)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        dup2(socket, 0);
        dup2(socket, 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execlp(program, program, "-q", argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The same file as the recording, from sz to rz (lrzsz) over a socket pair: rz's CPU time per MiB.
void BM_RzReceivesFromSz(benchmark::State& state)
{
    const Recording& r = TheRecording();
    const std::filesystem::path source = r.folder / "sz";
    const std::filesystem::path target = r.folder / "rz";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(target);
    std::filesystem::copy_file(r.folder / "source.bin", source / "given.bin",
                               std::filesystem::copy_options::overwrite_existing);
    double cpu = 0;
    for (auto _ : state) {
        std::filesystem::remove(target / "given.bin");
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
            state.SkipWithError("no socket pair");
            return;
        }
        const pid_t rz = StartOnSocket("rz", "-y", target, ends[0]);
        const pid_t sz = StartOnSocket("sz", "given.bin", source, ends[1]);
        close(ends[0]);
        close(ends[1]);
        int rzStatus = -1, szStatus = -1;
        rusage rzUsage{}, szUsage{};
        wait4(rz, &rzStatus, 0, &rzUsage);
        wait4(sz, &szStatus, 0, &szUsage);
        if (rzStatus != 0 || szStatus != 0 ||
            testsupport::ReadFile(target / "given.bin") != r.content) {
            state.SkipWithError("rz did not receive the file (are lrzsz's rz and sz installed?)");
            return;
        }
        cpu = static_cast<double>(rzUsage.ru_utime.tv_sec + rzUsage.ru_stime.tv_sec) +
              static_cast<double>(rzUsage.ru_utime.tv_usec + rzUsage.ru_stime.tv_usec) / 1e6;
    }
    const double msPerMiB = cpu * 1000.0 / kMiB;
    state.counters["cpu_ms_per_MiB"] = msPerMiB;
    std::printf("rz from sz over a socket pair: %zu bytes, %.1f ms CPU per MiB (whole process)\n",
                kFileSize, msPerMiB);
}
BENCHMARK(BM_RzReceivesFromSz)->Iterations(1)->Unit(benchmark::kMillisecond);

// The recording's folder goes with the program.
struct Cleanup
{
    ~Cleanup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(TheRecording().folder, ignored);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Cleanup cleanup;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
