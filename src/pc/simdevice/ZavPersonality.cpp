// The Zav device's behaviour: its answers to the Zav requests, its programming reports, its clock
// and what it tells its tests.
#include "simdevice/ZavPersonality.h"

#include "Quillon/protocols/ProductTypes.h"
#include "Quillon/protocols/ZavMessageHandler.h"
#include "simdevice/DeviceOutput.h"
#include "simdevice/ReceivedImage.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// The longest Run waits, so that m_zmodem gets its ticks even when nothing is scheduled.
constexpr auto kTickPeriod = std::chrono::milliseconds(5);

// Programming report codes of the FlashStatus frame.
constexpr WORD kStatusStarting = 0;
constexpr WORD kStatusCopying = 1;
constexpr WORD kStatusChecking = 2;
constexpr WORD kStatusDeleting = 3;
constexpr WORD kStatusProgramming = 4;
constexpr WORD kStatusProgrammingLate = 5;
constexpr WORD kStatusSize = 6;
constexpr WORD kStatusPosition = 7;
constexpr WORD kStatusComplete = 8;
constexpr WORD kStatusError = 9;
constexpr WORD kStatusModuleUpload = 10;
constexpr WORD kStatusModuleProgram = 11;
constexpr WORD kStatusModuleFinish = 12;

// High byte first: 0x0102 goes out as 01 02.
void Put16(std::vector<BYTE>& out, WORD v)
{
    out.push_back(static_cast<BYTE>(v >> 8));
    out.push_back(static_cast<BYTE>(v));
}

void Put32(std::vector<BYTE>& out, DWORD v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<BYTE>(v >> shift));
    }
}

// Six bytes a record: two of type, a zero, then major, minor and build. The padding for records of
// type 20 in OnFrame counts on this size.
void PutRecord(std::vector<BYTE>& out, const ZavVersionRecord& r)
{
    Put16(out, r.type);
    out.push_back(0);
    out.push_back(r.major);
    out.push_back(r.minor);
    out.push_back(r.build);
}

std::vector<BYTE> FrameBytes(WORD command, const std::vector<BYTE>& payload)
{
    CZavMessage message(static_cast<int>(payload.size()));
    message.m_command = command;
    for (BYTE b : payload) {
        message.AppendByte(b);
    }
    const uint8_t* frame = message.BuildFrame();
    // The frame is six bytes longer than its payload. It is copied out because `message` ends with
    // this function.
    return std::vector<BYTE>(frame, frame + payload.size() + 6);
}

// Two bytes for a bare code, six when a value follows it.
std::vector<BYTE> StatusPayload(WORD code, std::optional<DWORD> value = std::nullopt)
{
    std::vector<BYTE> payload;
    Put16(payload, code);
    if (value) {
        Put32(payload, *value);
    }
    return payload;
}

std::filesystem::path MakeFolder()
{
    // Shared by all devices of the process, so two built at the same moment still get different
    // names.
    static std::atomic<unsigned> sequence{0};
    std::random_device random;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            base / ("quillon-zav-" + std::to_string(random()) + "-" + std::to_string(++sequence));
        // create_directory gives false when the folder already exists, so another device's folder
        // is not taken over; the next attempt uses a new name. After 100 failures the path stays
        // empty, which the destructor checks before it removes anything.
        if (std::filesystem::create_directory(folder, error)) {
            return folder;
        }
    }
    return {};
}

} // namespace

std::unique_ptr<IDevicePersonality> MakeZavPersonality(std::string_view options)
{
    ZavDeviceSettings settings;
    // Settings filled in part by a refused text are dropped with this local, so no device runs on
    // half of its options.
    if (!ParseZavOptions(options, settings)) {
        return nullptr;
    }
    return std::make_unique<CZavPersonality>(std::move(settings));
}

CZavPersonality::CZavPersonality(ZavDeviceSettings settings)
    : m_settings(std::move(settings)), m_folder(MakeFolder())
{
    // An application of this software type is updated through its bootloader console.
    constexpr WORD kConsoleSoftwareType = 62;
    // Decided once, here: a later Change of the software type neither creates nor removes the
    // console.
    if (!m_settings.software.empty() && m_settings.software[0].type == kConsoleSoftwareType) {
        m_console = std::make_unique<CBootloaderPersonality>();
    }
    // Set before the thread starts, as Run ticks m_zmodem.
    m_zmodem.m_pUser = this;
    m_thread = std::thread([this] { Run(); });
}

CZavPersonality::~CZavPersonality()
{
    {
        // Under the lock, m_stop cannot change between Run's test of it and the start of its wait,
        // so the wake-up is not missed.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined with the lock released: Run must take it again to return from its wait.
    m_thread.join();
    m_zmodem.Reset(); // closes a file still open before its folder goes
    std::error_code error;
    if (!m_folder.empty()) {
        std::filesystem::remove_all(m_folder, error);
    }
}

void CZavPersonality::Detach(IDeviceOutput& out)
{
    // Called before m_mutex is taken, so that this device's lock is not held while the console
    // detaches.
    if (m_console) {
        m_console->Detach(out);
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A shared personality may already be serving another line; the departure of an older output
    // must not disturb that one.
    if (m_out == &out) {
        m_out = nullptr;
        // The device outlives its line (its software and configuration stay), but the next line
        // starts fresh: no transfer half done, no fault of the last line.
        if (m_mode != Mode::Frames) {
            EndTransfer();
        }
        m_faults.Clear();
        m_dead = false;
    }
}

int CZavPersonality::BaudRate() const
{
    // Reads the atomic flag and takes no lock, as the rate is also asked from the console's
    // thread. m_console does not change after construction.
    return m_inConsole.load() ? m_console->BaudRate() : kBaudRate;
}

void CZavPersonality::OnReceive(const BYTE* data, int size, IDeviceOutput& out)
{
    if (m_inConsole.load()) {
        // Outside the lock: the console answers from a thread of its own, which asks the rate.
        m_console->OnReceive(data, size, out);
        // The console counts its resets over its whole life, so a reset in this visit shows only
        // as a count above the one noted on entry.
        if (m_console->Resets() > m_consoleResetsAtEntry) {
            // Its application starts again, the one the console programmed if it did.
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (const std::optional<VersionRecord> programmed = m_console->Programmed()) {
                RunNewSoftware(*programmed);
            }
            m_inConsole = false;
        }
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Answers go to the output that delivered last; until a line has delivered something, the
    // device has nowhere to send.
    m_out = &out;
    if (m_dead || size <= 0) {
        return;
    }
    std::vector<BYTE> bytes(data, data + size);
    // Done once for the whole block, before the loop, so each byte counts once whichever part of
    // the device then hears it. Working on a copy leaves the caller's data untouched.
    m_faults.CorruptHeard(bytes);
    int i = 0;
    while (i < size && !m_dead) {
        // Tested again for each byte, because a frame can change the mode in the middle of a
        // block: with no reply delay, its follow-up runs inside OnFrame. The rest of the block
        // then belongs to the transfer.
        if (m_mode == Mode::Receiving || m_mode == Mode::Sending) {
            HearTransferBytes(bytes.data() + i, size - i);
            return;
        }
        const BYTE b = bytes[static_cast<size_t>(i++)];
        // A byte AwaitSender does not take falls through to the frame parser, so a new request is
        // still heard while the device waits for a sender.
        if (m_mode == Mode::AwaitSender && AwaitSender(b)) {
            continue;
        }
        bool complete = false;
        try {
            complete = m_rx.ParseByte(b);
        } catch (const CZavMessageException&) {
            // The parser starts over with the next byte, so one damaged frame does not keep the
            // device from hearing later ones.
            m_rx.Restart();
        }
        if (complete) {
            // A frame instead of the sender's start: the program gave up the transfer.
            m_mode = Mode::Frames;
            OnFrame();
            // Only after OnFrame, which still reads the command and payload from m_rx.
            m_rx.Restart();
        }
    }
}

void CZavPersonality::OnFrame()
{
    const WORD command = m_rx.m_command;
    const std::vector<BYTE> request(m_rx.m_payload.get(), m_rx.m_payload.get() + m_rx.m_size);
    // Noted before the test for silence, so that tests can see requests that got no answer.
    m_heard.push_back({command, request, Clock::now()});
    // Silence also skips the side effects: a silenced reset is not counted and does not enter the
    // console.
    if (m_settings.silent.count(command) != 0) {
        return;
    }
    const ZavDeviceSettings& s = m_settings;
    std::vector<BYTE> payload;
    switch (command) {
    case kZavAuth:
        Put16(payload, s.authValue);
        Answer(command, payload);
        break;
    case kZavSoftwareVersion: {
        // The default settings give three records, 18 bytes in all, the bootstrap first.
        PutRecord(payload, s.bootstrap);
        for (const ZavVersionRecord& record : s.software) {
            PutRecord(payload, record);
        }
        // The program counts twelve bytes for a record of type 20 and reads on behind it: such a
        // device sends six more bytes at the end for each.
        const size_t wide = std::count_if(s.software.begin(), s.software.end(),
                                          [](const ZavVersionRecord& r) { return r.type == 20; }) +
                            (s.bootstrap.type == 20 ? 1 : 0);
        // One record of type 20 among three makes 18 + 6 = 24 bytes, the last six zero.
        payload.resize(payload.size() + 6 * wide, 0);
        Answer(command, payload);
    } break;
    case kZavCodingVersion:
        Put16(payload, s.codingType);
        Put16(payload, s.codingSystem);
        payload.push_back(s.codingA);
        Put16(payload, s.codingB);
        Answer(command, payload);
        break;
    case kZavReadSerialNumber:
        payload.assign(s.serial.begin(), s.serial.end());
        Answer(command, payload);
        break;
    case kZavLocalIdRead: {
        DWORD id = 0;
        // High byte first, over at most four bytes: 00 00 00 02 and a lone 02 both give identifier
        // 2, and an empty request gives 0.
        for (size_t k = 0; k < 4 && k < request.size(); ++k) {
            id = (id << 8) | request[k];
        }
        Put32(payload, id);
        Put32(payload, id == 2 ? s.bypass : 0);
        Answer(command, payload);
        break;
    }
    case kZavReset:
        ++m_resets;
        // The switch to the console waits until the answer is out. BaudRate changes with
        // m_inConsole, and an answer sent after that would be judged by the console's rate.
        Answer(command, {s.resetStatus}, [this] {
            if (m_console) {
                // Noted before the flag is set, as OnReceive compares against it once the flag is
                // seen.
                m_consoleResetsAtEntry = m_console->Resets();
                m_inConsole = true;
            }
        });
        break;
    case kZavFlashSendFile:
    case kZavConfigSendFile: {
        const bool image = command == kZavFlashSendFile;
        // A refusal is answered with 0 and has no follow-up, so the device stays with frames.
        if (!(image ? s.acceptFlash : s.acceptConfigSend)) {
            Answer(command, {0});
            break;
        }
        // The follow-up runs right after the acceptance is sent, so with a reply delay the device
        // does not wait for the file until then.
        Answer(command, {1}, [this, image] { AwaitFile(image); });
        break;
    }
    case kZavConfigReceiveFile:
        if (!s.acceptConfigReceive) {
            Answer(command, {0});
            break;
        }
        // The same order keeps the file's bytes behind the acceptance frame.
        Answer(command, {1}, [this] { SendConfiguration(); });
        break;
    default:
        break; // not a request it knows: no answer
    }
}

void CZavPersonality::Answer(WORD command, const std::vector<BYTE>& payload,
                             std::function<void()> then)
{
    Say(command, payload, std::chrono::milliseconds(m_settings.replyDelayMs), std::move(then));
}

void CZavPersonality::Say(WORD command, std::vector<BYTE> payload, std::chrono::milliseconds delay,
                          std::function<void()> then)
{
    Scheduled item{Clock::now() + delay, command, std::move(payload), std::move(then)};
    // Sent on the caller's thread, ahead of anything still in the queue.
    if (delay.count() <= 0) {
        SayNow(item);
        return;
    }
    // Keeps the order of things said with the same delay.
    const auto at =
        std::upper_bound(m_scheduled.begin(), m_scheduled.end(), item.due,
                         [](Clock::time_point t, const Scheduled& s) { return t < s.due; });
    m_scheduled.insert(at, std::move(item));
    // Run may be sleeping towards a later time than this item's.
    m_wake.notify_all();
}

void CZavPersonality::SayNow(Scheduled& item)
{
    const std::vector<BYTE> bytes = FrameBytes(item.command, item.payload);
    SendNow(bytes.data(), static_cast<int>(bytes.size()));
    // Kept as the device meant it, before CorruptSent touches the bytes, and also when SendNow
    // dropped them. The payload can be moved because the frame is already built.
    m_said.push_back({item.command, std::move(item.payload), Clock::now()});
    // Last, so that whatever the follow-up sends comes behind this frame, both on the line and in
    // m_said.
    if (item.then) {
        item.then();
    }
}

void CZavPersonality::SendNow(const BYTE* data, int size)
{
    // Without an output the bytes are lost, but SayNow still runs the follow-up: an update whose
    // last report falls due after the line has gone is installed all the same.
    if (m_dead || m_out == nullptr || size <= 0) {
        return;
    }
    std::vector<BYTE> bytes(data, data + size);
    m_faults.CorruptSent(bytes);
    m_out->Send(bytes.data(), size);
}

void CZavPersonality::StartProgramming(const std::vector<BYTE>& image)
{
    // Returns before the image is even checked, so a silent device also keeps its old software.
    if (m_settings.flashSilent) {
        return;
    }
    const std::optional<VersionRecord> software = CheckReceivedImage(image.data(), image.size());
    const bool module = software && IsModuleFirmware(software->productType);
    // Needs both an intact image and no flashFails. An intact image with flashFails set goes
    // through all stages and differs only in its last report.
    const bool succeeds = software && !m_settings.flashFails;
    if (module && m_settings.radioLine) {
        if (succeeds) {
            RunNewSoftware(*software); // the module is programmed behind the fallen line
        }
        return;
    }
    const DWORD size = static_cast<DWORD>(image.size());

    std::vector<std::vector<BYTE>> reports;
    auto report = [&](WORD code, std::optional<DWORD> value = std::nullopt) {
        reports.push_back(StatusPayload(code, value));
    };
    report(kStatusStarting);
    report(kStatusCopying);
    report(kStatusChecking);
    if (!software) {
        report(kStatusError); // a damaged or truncated image fails the check
    } else if (module) {
        report(kStatusDeleting);
        report(kStatusModuleUpload);
        report(kStatusModuleProgram);
        report(succeeds ? kStatusModuleFinish : kStatusError);
    } else {
        report(kStatusDeleting);
        report(kStatusSize, size);
        report(kStatusProgramming);
        for (DWORD quarter = 1; quarter <= 4; ++quarter) {
            // Multiplied in 64 bits, as a large size times 4 would not fit a DWORD, and divided
            // last so that the final position equals the size: 1001 gives 250, 500, 750 and 1001.
            report(kStatusPosition, static_cast<DWORD>(uint64_t{size} * quarter / 4));
        }
        report(kStatusProgrammingLate);
        report(succeeds ? kStatusComplete : kStatusError);
    }
    const int interval = std::max(m_settings.statusIntervalMs, 0); // 0: all at once
    // Report k is due (k + 1) intervals from now. An application image makes 12 reports, so at the
    // default 5 ms they go out from 5 to 60 ms; at 0 each is sent at once, in the same order.
    for (size_t k = 0; k < reports.size(); ++k) {
        std::function<void()> then;
        if (succeeds && k + 1 == reports.size()) {
            // Tied to the last report, so a version request answered earlier still shows the old
            // software. The record is captured by value, as `software` is gone by the time a
            // queued report runs.
            then = [this, installed = *software] { RunNewSoftware(installed); };
        }
        Say(kZavFlashStatus, std::move(reports[k]),
            std::chrono::milliseconds(interval * static_cast<int>(k + 1)), std::move(then));
    }
}

void CZavPersonality::RunNewSoftware(const VersionRecord& software)
{
    const bool module = IsModuleFirmware(software.productType);
    for (ZavVersionRecord& record : m_settings.software) {
        const bool moduleRecord = IsModuleFirmware(record.type);
        // The application keeps its software type; a module image replaces the module of its type.
        if (module ? record.type == software.productType : !moduleRecord) {
            record.major = software.major;
            record.minor = software.minor;
            record.build = software.build;
            return;
        }
    }
}

void CZavPersonality::Run()
{
    // Held for the whole loop except during the wait, so ticks, faults and queued frames do not
    // overlap with OnReceive. The wait gives up one level of this recursive lock, and Run holds
    // just one.
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    Clock::time_point ticked = Clock::now();
    while (!m_stop) {
        Clock::time_point wake = Clock::now() + kTickPeriod;
        if (!m_scheduled.empty()) {
            // The queue is sorted by due time, so its front alone decides whether to wake before
            // the next tick.
            wake = std::min(wake, m_scheduled.front().due);
        }
        m_wake.wait_until(lock, wake);
        if (m_stop) {
            break;
        }
        const Clock::time_point now = Clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - ticked);
        if (elapsed.count() > 0) {
            // Advances by the whole milliseconds passed on, not to `now`, so fractions are not
            // lost: after 5.7 ms, 5 are ticked and 0.7 counts towards the next round.
            ticked += elapsed;
            m_zmodem.Tick(static_cast<DWORD>(elapsed.count()));
            ApplyPendingFault();
        }
        while (!m_scheduled.empty() && m_scheduled.front().due <= now && !m_dead) {
            // Taken off the queue before it is said, because its follow-up may schedule more and
            // so move the queue's elements. m_dead is tested again on each round, so the rest
            // stays unsaid once the device falls dead.
            Scheduled item = std::move(m_scheduled.front());
            m_scheduled.pop_front();
            SayNow(item);
        }
    }
}

// The lock keeps the change from landing in the middle of a request. Most settings are read when
// used, so it shows from the next answer on; reports already queued keep their contents and times.
void CZavPersonality::Change(const std::function<void(ZavDeviceSettings&)>& change)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    change(m_settings);
}

std::string CZavPersonality::StateReport() const
{
    // Empty for a device built without a console. No lock is needed for the pointer, which is set
    // only in the constructor.
    return m_console ? m_console->Report() : std::string();
}

ZavDeviceSettings CZavPersonality::Current() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Returned by value, so the caller's copy stays as it is while the device goes on changing its
    // versions.
    return m_settings;
}

std::vector<CZavPersonality::Frame> CZavPersonality::Heard() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_heard;
}

std::vector<CZavPersonality::Frame> CZavPersonality::Said() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_said;
}

size_t CZavPersonality::HeardCount(WORD command) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Includes requests that were silenced or refused, as OnFrame notes each frame before it
    // decides on an answer.
    return static_cast<size_t>(std::count_if(m_heard.begin(), m_heard.end(),
                                             [&](const Frame& f) { return f.command == command; }));
}

std::optional<std::vector<BYTE>> CZavPersonality::ReceivedFile(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Names match exactly. What comes back is a copy, independent of files received later.
    const auto it = m_received.find(name);
    if (it == m_received.end()) {
        return std::nullopt;
    }
    return it->second;
}

int CZavPersonality::Resets() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Counts resets requested by frame; those typed into the console are counted by the console
    // itself.
    return m_resets;
}

bool CZavPersonality::IsDead() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_dead;
}

bool CZavPersonality::IsQuiet() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The mode alone does not tell: with a reply delay, an answer can still be queued while the
    // device is in frames mode, and its follow-up may yet start a transfer.
    return m_mode == Mode::Frames && m_scheduled.empty();
}
