// Tests of the bootloader console flasher against the virtual bootloader console: login, break-in,
// the baud change, flashing mode, the upload, the programming lines, failures and stopping.
#include "Quillon/protocols/BootstrapFlash.h"
#include "Quillon/link/SerialInterface.h"
#include "Quillon/protocols/IpodPacket.h"
#include "core/support/TempFolder.h"
#include "core/support/WaitFor.h"
#include "framework/core/CString.h"
#include "simdevice/BootloaderPersonality.h"
#include "simdevice/ImageMaker.h"
#include "simdevice/LegacyPersonality.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/Personalities.h"
#include "simdevice/VirtualDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;
namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return testsupport::WaitFor(condition, limit);
}

// Console text as the expectations spell it: line ends escaped, anything else not printable
// shown only by its length, and the access word by its name.
std::string Shown(const std::string& bytes)
{
    if (bytes == BootstrapAccessWord() + "\r\n") {
        return "<access word>\\r\\n";
    }
    std::string text;
    for (char c : bytes) {
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            text += c;
        } else {
            return "<" + std::to_string(bytes.size()) + " bytes>";
        }
    }
    return text;
}

// One run as the program side saw it, in order: the flasher's rate changes, writes (with the rate
// in force) and reads through the link, and its notifications.
class CTimeline
{
public:
    struct Event
    {
        enum Kind
        {
            Baud,
            Write,
            Read,
            Stage,
            Upload,
            Progress,
            Failed,
        } kind;
        std::string bytes; // Write, Read
        int value = 0;     // the rate, stage, total, percent or code; for a write, the rate
        int sent = 0;      // Upload
    };

    void Add(Event event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }

    std::vector<Event> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    // Every event as one line of text; reads only when asked for.
    std::vector<std::string> Lines(bool withReads = true) const
    {
        std::vector<std::string> lines;
        for (const Event& e : Events()) {
            switch (e.kind) {
            case Event::Baud:
                lines.push_back("baud " + std::to_string(e.value));
                break;
            case Event::Write:
                lines.push_back("write " + Shown(e.bytes) + " @" + std::to_string(e.value));
                break;
            case Event::Read:
                if (withReads) {
                    lines.push_back(e.bytes.empty() ? "read nothing" : "read");
                }
                break;
            case Event::Stage:
                lines.push_back("stage " + std::to_string(e.value));
                break;
            case Event::Upload:
                lines.push_back("upload " + std::to_string(e.value) + "/" + std::to_string(e.sent));
                break;
            case Event::Progress:
                lines.push_back("progress " + std::to_string(e.value));
                break;
            case Event::Failed:
                lines.push_back("failed " + std::to_string(e.value));
                break;
            }
        }
        return lines;
    }

    // The last event is a write of `bytes`; looks at that event only, so that polling it does not
    // slow down a run that writes much.
    bool EndsWithWrite(const std::string& bytes) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_events.empty() && m_events.back().kind == Event::Write &&
               m_events.back().bytes == bytes;
    }

    bool Has(const std::string& line) const
    {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    bool WaitFor(const std::string& line, std::chrono::milliseconds limit) const
    {
        return WaitUntil([&] { return Has(line); }, limit);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

// The program's end of the memory link, recording what the flasher does with it.
class CTapLink : public ISerialInterface
{
public:
    CTapLink(CMemoryLink& link, CTimeline& timeline) : m_link(link), m_timeline(timeline) {}

    int IsBluetooth() override { return 0; }
    int Read(BYTE* buffer, int size) override
    {
        const int n = m_link.Read(buffer, size);
        m_timeline.Add({CTimeline::Event::Read, std::string(buffer, buffer + std::max(n, 0))});
        return n;
    }
    int BytesAvailable() override { return m_link.BytesAvailable(); }
    int Write(const BYTE* buffer, int size) override
    {
        m_timeline.Add(
            {CTimeline::Event::Write, std::string(buffer, buffer + size), m_link.LineRate()});
        return m_link.Write(buffer, size);
    }
    int SetBaudRate(int baud) override
    {
        m_timeline.Add({CTimeline::Event::Baud, {}, baud});
        return m_link.SetBaudRate(baud);
    }

private:
    CMemoryLink& m_link;
    CTimeline& m_timeline;
};

class CRecordingUser : public IBootstrapFlashUser
{
public:
    explicit CRecordingUser(CTimeline& timeline) : m_timeline(timeline) {}

    void OnStage(int stage) override { m_timeline.Add({CTimeline::Event::Stage, {}, stage}); }
    void OnUploadProgress(int total, int sent) override
    {
        m_timeline.Add({CTimeline::Event::Upload, {}, total, sent});
    }
    void OnProgrammingProgress(int percent) override
    {
        m_timeline.Add({CTimeline::Event::Progress, {}, percent});
    }
    void OnFailed(FlashFailure code) override
    {
        m_timeline.Add({CTimeline::Event::Failed, {}, code});
    }

private:
    CTimeline& m_timeline;
};

// A flasher on a memory link with the virtual console at its far end.
struct Rig
{
    explicit Rig(BootloaderSettings settings = {})
    {
        auto personality = std::make_unique<CBootloaderPersonality>(std::move(settings));
        console = personality.get();
        device = std::make_unique<CVirtualDevice>(link, std::move(personality));
    }
    // A device that carries `itsConsole` inside.
    Rig(std::unique_ptr<IDevicePersonality> personality, CBootloaderPersonality& itsConsole)
        : console(&itsConsole)
    {
        device = std::make_unique<CVirtualDevice>(link, std::move(personality));
    }

    void Start(const std::wstring& imagePath) { flasher.Start(&tap, CString(imagePath.c_str())); }
    // Waits until the run has sent its closing reset; false when the deadline passed first.
    bool WaitForReset(std::chrono::milliseconds limit = 30s)
    {
        return WaitUntil([&] { return timeline.EndsWithWrite("reset\r\n"); }, limit);
    }
    bool FinishWithReset(std::chrono::milliseconds limit = 30s)
    {
        const bool reset = WaitForReset(limit);
        flasher.Stop();
        return reset;
    }

    CTimeline timeline;
    CMemoryLink link;
    CBootloaderPersonality* console = nullptr; // owned by the device
    std::unique_ptr<CVirtualDevice> device;
    CTapLink tap{link, timeline};
    CRecordingUser user{timeline};
    CBootstrapFlash flasher{&user};
};

// A folder of its own for the images a test writes, removed afterwards.
class CScratch : public testsupport::TempFolder
{
public:
    std::wstring Write(const std::string& name, const Bytes& bytes) const
    {
        const fs::path path = m_dir / name;
        FILE* file = std::fopen(path.string().c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file != nullptr) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            std::fclose(file);
        }
        return path.wstring();
    }
    std::wstring PathOf(const std::string& name) const { return (m_dir / name).wstring(); }
};

// An intact image of `size` bytes (at least its 77 bytes of header), which the console programs:
// a payload of every byte value, in an order that is no console text.
constexpr size_t kImageHeaderBytes = 77;
Bytes ImageOf(size_t size)
{
    ImageMaker maker;
    maker.leadingText.clear();
    maker.productType = 20;
    maker.versionMajor = 3;
    maker.versionMinor = 2;
    maker.versionBuild = 7;
    maker.payload.resize(size - kImageHeaderBytes);
    for (size_t i = 0; i < maker.payload.size(); ++i) {
        maker.payload[i] = static_cast<BYTE>(i * 7 + 3);
    }
    Bytes image = maker.Make();
    EXPECT_EQ(image.size(), size);
    return image;
}

std::vector<std::string> Repeat(std::vector<std::string> lines, int times)
{
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), lines.begin(), lines.end());
    }
    return all;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The lines of `lines` from the first that equals `from`, up to and without `to` (to the end when
// `to` is empty).
std::vector<std::string> Slice(const std::vector<std::string>& lines, const std::string& from,
                               const std::string& to = "")
{
    auto begin = std::find(lines.begin(), lines.end(), from);
    auto end = to.empty() ? lines.end() : std::find(begin, lines.end(), to);
    return std::vector<std::string>(begin, end);
}

// A login that finds the console silent: 15 empty polls, then the access word, unanswered too.
std::vector<std::string> SilentLogin()
{
    return Joined({{"baud 19200", "write <8 bytes> @19200", "write <8 bytes> @19200"},
                   Repeat({"read nothing"}, 15),
                   {"write <access word>\\r\\n @19200", "read nothing"}});
}

// From the start to the flashing mode, on a console that answers the wake sequence at once.
const std::vector<std::string> kToFlashMode = {
    "stage 1",
    "baud 19200",
    "write <8 bytes> @19200",
    "write <8 bytes> @19200",
    "read", // the console's answer, whatever it is
    "write \\r\\n\\r\\n @19200",
    "stage 3",
    "write echo off\\r\\n @19200",
    "read",
    "stage 4",
    "write baud 115200\\r\\n @19200",
    "read",
    "baud 115200",
    "stage 5",
    "write flash -uart\\r\\n @115200",
    "read",
    "stage 6",
};

// From the end of the upload, on a console that reports the default programming lines.
const std::vector<std::string> kProgrammed = {
    "stage 7",     "stage 9",      "stage 10",    "stage 11",
    "progress 10", "progress 20",  "progress 30", "progress 40",
    "progress 50", "progress 60",  "progress 70", "progress 80",
    "progress 90", "progress 100", "stage 12",    "write reset\\r\\n @115200",
};

TEST(BootstrapFlash, UpdatesAConsoleThatAnswersTheWakeSequence)
{
    CScratch scratch;
    const Bytes image = ImageOf(1050);
    Rig rig;
    rig.Start(scratch.Write("image.vup", image));
    EXPECT_EQ(rig.tap.m_pUser, static_cast<ISerialInterfaceUser*>(&rig.flasher));
    ASSERT_TRUE(rig.WaitForReset());
    const std::vector<std::string> lines = rig.timeline.Lines();

    // A run that ended by itself is not started again before its owner has stopped it.
    rig.Start(L"another.vup");
    rig.flasher.Stop();
    EXPECT_EQ(rig.tap.m_pUser, nullptr);
    EXPECT_EQ(rig.timeline.Lines(), lines);

    std::vector<std::string> upload = {"upload 1050/0"};
    for (int sent = 100; sent <= 1000; sent += 100) {
        upload.push_back("write <100 bytes> @115200");
        upload.push_back("upload 1050/" + std::to_string(sent));
    }
    upload.push_back("write <50 bytes> @115200");
    upload.push_back("upload 1050/1050");
    EXPECT_EQ(Slice(lines, "stage 1", "stage 7"), Joined({kToFlashMode, upload}));
    // The two halves of the wake sequence are those the console knows.
    const std::vector<CTimeline::Event> events = rig.timeline.Events();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[2].bytes + events[3].bytes,
              std::string(std::begin(kBootstrapWakeSequence), std::end(kBootstrapWakeSequence)));

    EXPECT_EQ(Slice(rig.timeline.Lines(false), "stage 7"), kProgrammed);

    EXPECT_EQ(rig.console->Image(), image);
    ASSERT_TRUE(WaitUntil([&] { return rig.console->Resets() == 1; }, 5s));
    const std::vector<CBootloaderPersonality::HeardLine> heard = rig.console->Heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().text, "reset");
    EXPECT_EQ(heard.back().baud, 115200);
    EXPECT_EQ(rig.link.LineRate(), 115200);

    // Once stopped it starts anew; a Stop at once cuts the login's first pause short: nothing is
    // read, reported or reset after it.
    rig.Start(L"another.vup");
    rig.flasher.Stop();
    EXPECT_EQ(rig.timeline.Lines(), Joined({lines,
                                            {"stage 1", "baud 19200", "write <8 bytes> @19200",
                                             "write <8 bytes> @19200"}}));
}

TEST(BootstrapFlash, UpdatesALegacyDeviceThatFallsIntoItsConsole)
{
    CScratch scratch;
    const Bytes image = ImageOf(500);
    auto personality = std::make_unique<CLegacyPersonality>();
    CLegacyPersonality& legacy = *personality;
    Rig rig(std::move(personality), legacy.Console());
    rig.Start(scratch.Write("image.vup", image));
    ASSERT_TRUE(rig.FinishWithReset());

    EXPECT_EQ(Slice(rig.timeline.Lines(false), "stage 7"), kProgrammed);
    EXPECT_EQ(legacy.Console().Image(), image);
    // The console's reset hands the line back to the application, at its rate.
    ASSERT_TRUE(WaitUntil([&] { return !legacy.Console().IsAwake(); }, 5s));
    EXPECT_EQ(legacy.BaudRate(), 19200);
    EXPECT_EQ(legacy.Heard().size(), 0u);
    CIpodPacket request;
    rig.link.SetBaudRate(19200);
    ReadSoftwareVersionRequest(&request);
    const BYTE* frame = request.BuildFrame();
    rig.link.Write(frame, request.FrameSize());
    EXPECT_TRUE(WaitUntil([&] { return legacy.HeardCount(LegacyRequest::ReadSoftware) == 1; }, 5s));
    // It runs the image's software now.
    const LegacyVersion software = legacy.Current().software;
    EXPECT_EQ(std::vector<int>({software.major, software.minor, software.build}),
              std::vector<int>({3, 2, 7}));
}

TEST(BootstrapFlash, LogsInWithTheAccessWordAfterFifteenSilentPollsAndStopsInThePauseAfter)
{
    BootloaderSettings settings;
    settings.wake.withheld = true;
    Rig rig(settings);
    rig.Start(L"never-opened.vup");
    ASSERT_TRUE(rig.timeline.WaitFor("write echo off\\r\\n @19200", 20s));
    rig.flasher.Stop(); // cuts the pause that waits for the echo to go off
    EXPECT_EQ(rig.tap.m_pUser, nullptr);

    std::vector<std::string> login = SilentLogin();
    login.back() = "read"; // the access word is answered
    EXPECT_EQ(rig.timeline.Lines(),
              Joined({{"stage 1"},
                      login,
                      {"write \\r\\n\\r\\n @19200", "stage 3", "write echo off\\r\\n @19200"}}));
}

// A Stop while the console is being reached (the login's polls, the break-in) ends the run at
// once: no failure is reported and no reset is written, although the console was never reached.
TEST(BootstrapFlash, StopWhileReachingTheConsoleEndsTheRunWithoutAReport)
{
    BootloaderSettings settings;
    settings.wake.withheld = true;
    settings.accessWord.withheld = true;
    settings.breakIn.withheld = true;
    struct Case
    {
        const char* what;
        std::string stopAt; // the line after which the test stops the run
    };
    const Case cases[] = {
        // The login goes on polling for about 7 s after its first empty read.
        {"the login's polls", "read nothing"},
        // 200 break-in lines follow the first, each with a read.
        {"the break-in", "write dddddddd\\r\\n @19200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(settings);
        rig.Start(L"never-opened.vup");
        ASSERT_TRUE(rig.timeline.WaitFor(c.stopAt, 20s));
        const std::vector<std::string> before = rig.timeline.Lines();
        const auto stopped = std::chrono::steady_clock::now();
        rig.flasher.Stop();
        // Sooner than the rest of the login (7 s) or of the break-in (200 reads) would take.
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 5s);
        const std::vector<std::string> lines = rig.timeline.Lines();
        // The run ended within the read it was in: at most that read and one more break-in line.
        ASSERT_GE(lines.size(), before.size());
        const std::vector<std::string> after(lines.begin() + static_cast<long>(before.size()),
                                             lines.end());
        EXPECT_LE(after.size(), 2u);
        for (const std::string& line : after) {
            EXPECT_TRUE(line == "read nothing" || line == "write dddddddd\\r\\n @19200") << line;
        }
        for (const std::string& line : lines) {
            EXPECT_FALSE(line.starts_with("failed")) << line;
        }
        EXPECT_FALSE(WaitUntil([&] { return rig.timeline.Lines() != lines; }, 300ms));
    }
}

TEST(BootstrapFlash, BreaksInWhenLoginGetsNoAnswerAndFailsAnUnconfirmedBaudChange)
{
    BootloaderSettings settings;
    settings.wake.withheld = true;
    settings.accessWord.withheld = true;
    settings.baud.withheld = true;
    Rig rig(settings);
    rig.Start(L"never-opened.vup");
    ASSERT_TRUE(rig.FinishWithReset());

    // Echo stays on after a break-in: the console echoes "baud 115200", and that is no "OK".
    EXPECT_EQ(rig.timeline.Lines(),
              Joined({{"stage 1"},
                      SilentLogin(),
                      {"write dddddddd\\r\\n @19200", "read", "write \\r\\n\\r\\n @19200", "read",
                       "stage 4", "write baud 115200\\r\\n @19200", "read", "failed 2",
                       "write reset\\r\\n @19200"}}));
    EXPECT_EQ(rig.link.LineRate(), 19200);
    ASSERT_TRUE(WaitUntil([&] { return rig.console->Resets() == 1; }, 5s));
    EXPECT_EQ(rig.console->Heard().back().text, "reset");
    EXPECT_EQ(rig.console->Heard().back().baud, 19200);
}

TEST(BootstrapFlash, FailsAfterTwoHundredBreakInLinesAndASecondLogin)
{
    BootloaderSettings settings;
    settings.wake.withheld = true;
    settings.accessWord.withheld = true;
    settings.breakIn.withheld = true;
    Rig rig(settings);
    // Nothing ever answers here, so the reads need not wait as long as a cable's.
    rig.link.SetReadTimeout(20);
    rig.Start(L"never-opened.vup");
    ASSERT_TRUE(rig.FinishWithReset(90s));

    EXPECT_EQ(rig.timeline.Lines(),
              Joined({{"stage 1"},
                      SilentLogin(),
                      Repeat({"write dddddddd\\r\\n @19200", "read nothing"}, 200),
                      SilentLogin(),
                      {"failed 1", "write reset\\r\\n @19200"}}));
    // The console heard every break-in line at its rate.
    int breakIns = 0;
    for (const CBootloaderPersonality::HeardLine& line : rig.console->Heard()) {
        breakIns += line.text == "dddddddd" && line.baud == 19200;
    }
    EXPECT_EQ(breakIns, 200);
}

TEST(BootstrapFlash, FailsWhenTheImageCannotBeRead)
{
    CScratch scratch;
    fs::create_directories(fs::path(scratch.PathOf("folder.vup")));
    struct Case
    {
        const char* what;
        std::wstring path;
    };
    const Case cases[] = {{"a missing file", scratch.PathOf("missing.vup")},
                          // Opens on POSIX but cannot be read; does not open on Windows.
                          {"a folder", scratch.PathOf("folder.vup")}};
    // The runs go side by side: each spends seconds in its pauses.
    std::vector<std::unique_ptr<Rig>> rigs;
    for (const Case& c : cases) {
        rigs.push_back(std::make_unique<Rig>());
        rigs.back()->Start(c.path);
    }
    for (size_t i = 0; i < rigs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_TRUE(rigs[i]->FinishWithReset());
        std::vector<std::string> lines = rigs[i]->timeline.Lines();
        // A folder that opens has its length reported before the read fails.
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("upload"); });
        EXPECT_EQ(lines, Joined({kToFlashMode, {"failed 3", "write reset\\r\\n @115200"}}));
    }
}

TEST(BootstrapFlash, FollowsTheProgrammingLinesUntilError)
{
    CScratch scratch;
    BootloaderSettings settings;
    settings.programming = {
        {0, "boot: OPENING update.vup\r\n"},
        // One line split over two reads.
        {20, "PROGRESS 5"},
        {400, "0\r\n"},
        // Not one of the ten values, not in capitals, or not alone on the line.
        {20, "PROGRESS 55\r\nPROGRESS 0\r\nPROGRESS 110\r\nprogress 60\r\nPROGRESS 60 \r\n"},
        {20, "\r\n OK\r\nOK \r\nok\r\n"},
        // The first test that holds decides.
        {20, "OPENING MD5 CHECK PROGRAMMING\r\n"},
        {20, "MD5 CHECK\r\n"},
        {20, "PROGRAMMING OK\r\n"},
        {20, "PROGRESS 100\r\n"},
        // A full line of 255 ends at the next byte, which goes with it: what follows is "ERROR".
        {20, std::string(255, 'A') + "XERROR\r\n"},
        // Not looked at any more.
        {300, "OK\r\n"},
    };
    Rig rig(settings);
    rig.Start(scratch.Write("image.vup", ImageOf(200)));
    ASSERT_TRUE(rig.FinishWithReset());

    EXPECT_EQ(Slice(rig.timeline.Lines(false), "stage 7"),
              (std::vector<std::string>{"stage 7", "stage 9", "progress 50", "stage 9", "stage 10",
                                        "stage 11", "progress 100", "failed 4",
                                        "write reset\\r\\n @115200"}));

    // The split did reach the flasher in two reads.
    std::vector<std::string> reads;
    for (const CTimeline::Event& e : rig.timeline.Events()) {
        if (e.kind == CTimeline::Event::Read && !e.bytes.empty()) {
            reads.push_back(e.bytes);
        }
    }
    bool split = false;
    for (size_t i = 0; i + 1 < reads.size(); ++i) {
        split = split || (reads[i].ends_with("PROGRESS 5") && reads[i + 1].starts_with("0\r\n"));
    }
    EXPECT_TRUE(split);
}

// The console programs only an image that arrived whole and intact, and its device then runs the
// image's software; any other ends in the device's "ERROR".
TEST(BootstrapFlash, TheConsoleProgramsOnlyAWholeIntactImage)
{
    CScratch scratch;
    const Bytes image = ImageOf(200000);
    Bytes damaged = image;
    damaged[150000] ^= 0x01;
    struct Case
    {
        const char* what;
        Bytes sent;
        bool programmed;
    };
    const Case cases[] = {
        {"the whole image", image, true},
        {"its first 100000 bytes", Bytes(image.begin(), image.begin() + 100000), false},
        {"a changed payload byte", damaged, false},
    };
    const std::vector<std::string> kCheckFails = {"stage 7", "stage 9", "stage 10", "failed 4",
                                                  "write reset\\r\\n @115200"};
    // The runs go side by side: each spends seconds in its pauses.
    std::vector<std::unique_ptr<Rig>> rigs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        rigs.push_back(std::make_unique<Rig>());
        rigs.back()->Start(scratch.Write("image" + std::to_string(i) + ".vup", cases[i].sent));
    }
    for (size_t i = 0; i < rigs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        Rig& rig = *rigs[i];
        ASSERT_TRUE(rig.FinishWithReset());
        EXPECT_EQ(Slice(rig.timeline.Lines(false), "stage 7"),
                  c.programmed ? kProgrammed : kCheckFails);
        EXPECT_EQ(rig.console->Image(), c.sent);
        const std::optional<VersionRecord> software = rig.console->Programmed();
        ASSERT_EQ(software.has_value(), c.programmed);
        if (software) {
            EXPECT_EQ(std::vector<int>({software->productType, software->major, software->minor,
                                        software->build}),
                      std::vector<int>({20, 3, 2, 7}));
        }
    }
}

// Two limits end a run that the device does not take on: 51 empty reads in a row while it
// programs, and a flashing mode that is never confirmed with "READY", before any of the image.
TEST(BootstrapFlash, FailsOnASilentDeviceOrWithoutReady)
{
    CScratch scratch;
    const Bytes image = ImageOf(500);
    const std::wstring path = scratch.Write("image.vup", image);
    BootloaderSettings silent;
    silent.programming.clear();
    BootloaderSettings noReady;
    noReady.flash.withheld = true;
    // Falls silent before its "OK": the reset that ends the run leaves the old software.
    BootloaderSettings stalling;
    stalling.programming.back().delayMs = 60000;
    Rig quiet(silent);
    Rig refusing(noReady);
    Rig stalled(stalling);
    // An empty read waits its whole time-out here: the shorter the quicker.
    quiet.link.SetReadTimeout(20);
    stalled.link.SetReadTimeout(20);
    quiet.Start(path);
    refusing.Start(path);
    stalled.Start(path);

    ASSERT_TRUE(quiet.FinishWithReset());
    const std::vector<std::string> awaiting = Slice(quiet.timeline.Lines(), "stage 7");
    EXPECT_EQ(awaiting, Joined({{"stage 7"},
                                Repeat({"read nothing"}, 51),
                                {"failed 4", "write reset\\r\\n @115200"}}));
    EXPECT_EQ(quiet.console->Image(), image);

    ASSERT_TRUE(refusing.FinishWithReset());
    std::vector<std::string> unconfirmed = Slice(kToFlashMode, "stage 1", "stage 6");
    unconfirmed.back() = "read nothing"; // the answer to "flash -uart"
    EXPECT_EQ(refusing.timeline.Lines(),
              Joined({unconfirmed, {"failed 3", "write reset\\r\\n @115200"}}));
    EXPECT_TRUE(refusing.console->Image().empty());

    ASSERT_TRUE(stalled.FinishWithReset());
    const std::vector<std::string> lines = stalled.timeline.Lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"failed 4", "write reset\\r\\n @115200"}));
    EXPECT_EQ(stalled.console->Programmed(), std::nullopt);
}

TEST(BootstrapFlash, StopDuringTheUploadEndsBetweenChunksWithoutResetting)
{
    CScratch scratch;
    const Bytes image = ImageOf(300000);
    Rig rig;
    rig.Start(scratch.Write("image.vup", image));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<CTimeline::Event> events = rig.timeline.Events();
            return std::any_of(events.begin(), events.end(), [](const CTimeline::Event& e) {
                return e.kind == CTimeline::Event::Upload && e.sent >= 20000;
            });
        },
        30s));
    rig.flasher.Stop();
    EXPECT_EQ(rig.tap.m_pUser, nullptr);

    // Everything written after "flash -uart" is image, whole chunks of it, and nothing else came.
    const std::vector<CTimeline::Event> events = rig.timeline.Events();
    std::string sent;
    bool flashing = false;
    for (const CTimeline::Event& e : events) {
        if (e.kind == CTimeline::Event::Write && flashing) {
            EXPECT_EQ(e.bytes.size(), 100u);
            sent += e.bytes;
        }
        flashing = flashing || (e.kind == CTimeline::Event::Write && e.bytes == "flash -uart\r\n");
        EXPECT_NE(e.kind, CTimeline::Event::Failed);
        EXPECT_FALSE(e.kind == CTimeline::Event::Stage && e.value == 7);
    }
    EXPECT_GE(sent.size(), 20000u);
    EXPECT_LT(sent.size(), image.size());
    EXPECT_EQ(sent, std::string(image.begin(), image.begin() + static_cast<long>(sent.size())));
}

// The pauses give the console time to switch its echo off, to prepare its flash memory, and to
// empty its image buffer: a flasher without any one of them fails against it.
TEST(BootstrapFlash, PausesGiveTheConsoleTimeToSwitchOverAndToTakeTheImage)
{
    struct Case
    {
        const char* what;
        std::function<void(BootstrapFlashPauses&)> pauses;
        std::function<void(BootloaderSettings&)> console;
        // The run without reads from this line on, and whether the image arrived whole.
        const char* from;
        std::vector<std::string> then;
        bool whole;
    };
    const auto kAsIs = [](auto&) {};
    const std::vector<std::string> kCheckFails = {"stage 7", "stage 9", "stage 10", "failed 4",
                                                  "write reset\\r\\n @115200"};
    const Case cases[] = {
        {"every pause", kAsIs, kAsIs, "stage 7", kProgrammed, true},
        // A 0x00 ahead of the confirmation hides nothing.
        {"replies led by 0x00", kAsIs,
         [](BootloaderSettings& s) {
             for (ConsoleAnswer* answer : {&s.echoOff, &s.baud, &s.flash}) {
                 answer->lead = std::string(1, '\0');
             }
         },
         "stage 7", kProgrammed, true},
        // The console is still switching its echo off and loses the baud line.
        {"no pause after echo off",
         [](BootstrapFlashPauses& p) { p.afterEchoOffMs = 0; },
         kAsIs,
         "stage 4",
         {"stage 4", "write baud 115200\\r\\n @19200", "failed 2", "write reset\\r\\n @19200"},
         false},
        // The image begins while the console still prepares its flash memory.
        {"no pause after flash -uart", [](BootstrapFlashPauses& p) { p.afterFlashModeMs = 0; },
         kAsIs, "stage 7", kCheckFails, false},
        // The image overruns the console's buffer.
        {"no upload pacing", [](BootstrapFlashPauses& p) { p.uploadMs = 0; }, kAsIs, "stage 7",
         kCheckFails, false},
    };
    CScratch scratch;
    const Bytes image = ImageOf(256 * 1024);
    const std::wstring path = scratch.Write("image.vup", image);
    // The runs go side by side: each spends seconds in its pauses.
    std::vector<std::unique_ptr<Rig>> rigs;
    for (const Case& c : cases) {
        BootloaderSettings settings;
        c.console(settings);
        rigs.push_back(std::make_unique<Rig>(settings));
        BootstrapFlashPauses pauses;
        c.pauses(pauses);
        rigs.back()->flasher.SetPauses(pauses);
        rigs.back()->Start(path);
    }
    for (size_t i = 0; i < rigs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        Rig& rig = *rigs[i];
        ASSERT_TRUE(rig.FinishWithReset());
        EXPECT_EQ(Slice(rig.timeline.Lines(false), cases[i].from), cases[i].then);
        if (cases[i].whole) {
            EXPECT_EQ(rig.console->Image(), image);
            EXPECT_EQ(Slice(rig.timeline.Lines(), "stage 1", "stage 6"),
                      Slice(kToFlashMode, "stage 1", "stage 6"));
        } else {
            EXPECT_NE(rig.console->Image(), image);
        }
    }
}

// A device that keeps sending lines that decide nothing does not hold up a Stop: the run ends
// without a report and without the reset.
TEST(BootstrapFlash, StopDuringTheProgrammingPhaseEndsItAtOnce)
{
    CScratch scratch;
    BootloaderSettings settings;
    settings.programming.assign(400, ConsoleLine{25, "still programming\r\n"});
    settings.programming.push_back({25, "OK\r\n"});
    Rig rig(settings);
    rig.Start(scratch.Write("image.vup", ImageOf(100)));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> lines = rig.timeline.Lines();
            const std::vector<std::string> awaiting = Slice(lines, "stage 7");
            return std::count(awaiting.begin(), awaiting.end(), "read") >= 2;
        },
        30s));
    rig.flasher.Stop();
    EXPECT_EQ(rig.tap.m_pUser, nullptr);
    const std::vector<std::string> lines = rig.timeline.Lines(false);
    EXPECT_EQ(Slice(lines, "stage 7"), (std::vector<std::string>{"stage 7"}));
    // Nothing was reported or written after the Stop, also not later.
    EXPECT_FALSE(WaitUntil([&] { return rig.timeline.Lines(false) != lines; }, 300ms));
}

// Without a link there is no console to reach: failure 1 at once, and nothing else.
TEST(BootstrapFlash, StartWithoutALinkFailsAtOnce)
{
    CTimeline timeline;
    CRecordingUser user(timeline);
    CBootstrapFlash flasher(&user);
    flasher.Start(nullptr, CString(L"image.vup"));
    ASSERT_TRUE(timeline.WaitFor("failed 1", 5s));
    flasher.Stop();
    EXPECT_EQ(timeline.Lines(), (std::vector<std::string>{"failed 1"}));
}

TEST(BootstrapFlash, AccessWordComesFromItsSetting)
{
    struct Case
    {
        const char* setting;
        const char* word;
    };
    const Case cases[] = {
        {nullptr, "kolpa"},
        {"", "kolpa"},
        {"Sesam 2", "Sesam 2"},
        // A line end would let the setting send console commands of its own.
        {"x\r\nreset", "kolpa"},
        {"tab\there", "kolpa"},
        {"\xE4", "kolpa"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BootstrapAccessWordFrom(c.setting), c.word)
            << (c.setting ? c.setting : "(unset)");
    }
    EXPECT_EQ(BootstrapAccessWordFrom(std::string(64, 'w').c_str()), std::string(64, 'w'));
    EXPECT_EQ(BootstrapAccessWordFrom(std::string(65, 'w').c_str()), "kolpa");
}

TEST(BootloaderPersonality, IsMadeByName)
{
    for (const char* name :
         {"bootloader", "bootloader:silent=wake", "bootloader:silent=wake+word+break-in",
          "bootloader:silent=echo-off+baud+flash:result=error", "bootloader:result=ok"}) {
        auto personality = MakePersonality(name);
        ASSERT_NE(personality, nullptr) << name;
        EXPECT_EQ(personality->BaudRate(), 19200) << name;
    }
    for (const char* name : {"bootloader:silent=", "bootloader:silent=reset",
                             "bootloader:result=maybe", "bootloader:fast", "bootloaderx"}) {
        EXPECT_EQ(MakePersonality(name), nullptr) << name;
    }
}

} // namespace
