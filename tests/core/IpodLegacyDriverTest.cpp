// Tests of the legacy driver against the virtual legacy device over the memory link: one request
// at a time, replies matched to the pending kind, silence time-outs, resets, Stop and Start.
#include "Quillon/protocols/IpodLegacyDriver.h"
#include "core/support/WaitFor.h"

#include "simdevice/LegacyPersonality.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<BYTE>;
using Texts = std::vector<std::string>;

using testsupport::WaitFor;

// Whole milliseconds, truncated towards zero: a gap of 480.9 ms gives 480.
long long Ms(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Every notification as text, with when and where it came.
class CRecordingUser : public IIpodLegacyDriverUser
{
public:
    struct Event
    {
        std::string text;
        Clock::time_point at;
        std::thread::id thread;
    };

    void OnVehicleSettings(BYTE vehicle, BYTE browse) override
    {
        Add("VehicleSettings " + std::to_string(vehicle) + " " + std::to_string(browse));
    }
    void OnVehicleSettingsFailed() override { Add("VehicleSettingsFailed"); }
    void OnSetting(BYTE index, BYTE value) override
    {
        Add("Setting " + std::to_string(index) + " " + std::to_string(value));
    }
    void OnSettingFailed() override { Add("SettingFailed"); }
    void OnVersion(BYTE component, BYTE major, BYTE minor, BYTE build) override
    {
        Add("Version " + std::to_string(component) + " " + std::to_string(major) + "." +
            std::to_string(minor) + "." + std::to_string(build));
    }
    void OnVersionFailed(BYTE component) override
    {
        Add("VersionFailed " + std::to_string(component));
    }
    void OnIpodEnabled(BYTE value) override { Add("IpodEnabled " + std::to_string(value)); }
    void OnIpodEnabledFailed() override { Add("IpodEnabledFailed"); }
    void OnPollReply() override { Add("PollReply"); }
    void OnPollFailed() override { Add("PollFailed"); }

    // Returns a copy made under the lock, so a test can walk the list while the worker goes on
    // adding to it. All and At build on this and take no lock themselves: std::mutex is not
    // recursive, so holding it while calling Events would deadlock.
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    Texts All()
    {
        Texts texts;
        for (const Event& e : Events()) {
            texts.push_back(e.text);
        }
        return texts;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }
    // When `text` was raised, if it was.
    bool At(const std::string& text, Clock::time_point& at)
    {
        // The first match wins, so a text raised twice gives its earlier time. Without a match
        // `at` keeps its old value.
        for (const Event& e : Events()) {
            if (e.text == text) {
                at = e.at;
                return true;
            }
        }
        return false;
    }

private:
    // The slots above all end here, on whatever thread the driver calls them from, so get_id names
    // the notifying thread and not the test's. The time is read with the lock held, which keeps
    // the times in the same order as the entries.
    void Add(std::string text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({std::move(text), Clock::now(), std::this_thread::get_id()});
    }

    std::mutex m_mutex;
    std::vector<Event> m_events;
};

// A frame with command 80 and payload 03 x y, the shape that IsPairReply accepts. The tests inject
// it as a reply that no request asked for.
Bytes PairReplyFrame(BYTE x, BYTE y)
{
    CIpodPacket reply;
    reply.m_command = 0x0080;
    for (BYTE b : {BYTE{0x03}, x, y}) {
        reply.AppendByte(b);
    }
    // The bytes are copied while `reply` is still alive, so the result does not depend on how long
    // the frame pointer stays valid.
    const BYTE* f = reply.BuildFrame();
    return Bytes(f, f + reply.FrameSize());
}

class IpodLegacyDriverTest : public testing::Test
{
protected:
    void SetUp() override { m_link.SetBaudRate(CLegacyPersonality::kBaudRate); }

    // Puts a fresh device on the link. The returned reference points into m_device and dies with
    // the next call or with the fixture. The cast holds because the personality was created as
    // this very type just above.
    CLegacyPersonality& Device(LegacyDeviceSettings settings = {})
    {
        // Without this reset the assignment below would construct the new device first and destroy
        // the old one afterwards, so the old one would detach from the link after the new one had
        // come.
        m_device.reset(); // a device detaches itself from the link when it goes
        m_device = std::make_unique<CVirtualDevice>(
            m_link, std::make_unique<CLegacyPersonality>(std::move(settings)));
        return static_cast<CLegacyPersonality&>(m_device->Personality());
    }

    // Gives a driver that is not yet started; each test calls Start itself, which lets some of
    // them queue requests beforehand. The reference is valid until m_driver is reset or replaced.
    CIpodLegacyDriver& Driver()
    {
        m_driver = std::make_unique<CIpodLegacyDriver>(&m_user);
        return *m_driver;
    }

    static std::vector<LegacyRequest> Requests(const CLegacyPersonality& device)
    {
        std::vector<LegacyRequest> requests;
        for (const CLegacyPersonality::HeardFrame& frame : device.Heard()) {
            requests.push_back(frame.request);
        }
        return requests;
    }

    // Time of the first matching frame as the device saw it, used as the start of a silence. `at`
    // is untouched when the answer is false.
    static bool HeardAt(const CLegacyPersonality& device, LegacyRequest request,
                        Clock::time_point& at)
    {
        for (const CLegacyPersonality::HeardFrame& frame : device.Heard()) {
            if (frame.request == request) {
                at = frame.at;
                return true;
            }
        }
        return false;
    }

    // The object that the link currently reports to: the driver between Start and Stop, null after
    // Stop or after the driver's destruction.
    ISerialInterfaceUser* Listener() { return m_link.m_pUser; }

    // Puts bytes on the line towards the driver without the device's personality having a part in
    // it, so a test can send noise or a reply that was not asked for.
    void Inject(const Bytes& bytes)
    {
        m_link.SendToProgram(bytes.data(), static_cast<int>(bytes.size()));
    }

    // Members go in reverse order: first the driver, which uses the recorder and the link, then
    // the recorder, then the device, which detaches from the link, and the link last. Reordering
    // these lines would leave a running worker with dangling pointers.
    CMemoryLink m_link;
    std::unique_ptr<CVirtualDevice> m_device;
    CRecordingUser m_user;
    std::unique_ptr<CIpodLegacyDriver> m_driver; // destroyed first
};

// Each kind reports through its own pair of slots, answered and unanswered.
struct KindCase
{
    const char* name;
    std::function<CIpodPacket*(CIpodPacket*)> make;
    LegacyRequestKind kind;
    LegacyRequest request;
    const char* answered;
    const char* unanswered;
};

const KindCase kKinds[] = {
    {"poll", ReadVehicleSettingsRequest, kLegacyPoll, LegacyRequest::ReadVehicle, "PollReply",
     "PollFailed"},
    {"vehicle read", ReadVehicleSettingsRequest, kLegacyVehicleSettings, LegacyRequest::ReadVehicle,
     "VehicleSettings 17 4", "VehicleSettingsFailed"},
    {"setting", ReadSettingRequest, kLegacySetting, LegacyRequest::ReadSetting, "Setting 0 9",
     "SettingFailed"},
    {"software", ReadSoftwareVersionRequest, kLegacySoftwareVersion, LegacyRequest::ReadSoftware,
     "Version 0 3.1.9", "VersionFailed 0"},
    {"bootloader", ReadBootloaderVersionRequest, kLegacyBootloaderVersion,
     LegacyRequest::ReadBootloader, "Version 1 1.4.2", "VersionFailed 1"},
    {"module", ReadModuleVersionRequest, kLegacyModuleVersion, LegacyRequest::ReadModule,
     "Version 2 5.0.255", "VersionFailed 2"},
    {"iPod enabled", ReadIpodEnabledRequest, kLegacyIpodEnabled, LegacyRequest::ReadIpodEnabled,
     "IpodEnabled 0", "IpodEnabledFailed"},
};

LegacyDeviceSettings KindDevice(bool silent)
{
    LegacyDeviceSettings s;
    s.vehicle = 17;
    s.browse = 4;
    s.setting0 = 9;
    s.software = {3, 1, 9};
    s.bootloader = {1, 4, 2};
    // 255 is the largest byte value and has to come through as unsigned, as "Version 2 5.0.255".
    s.module = {5, 0, 255};
    s.ipodEnabled = 0;
    if (silent) {
        // Six entries cover the seven kinds, because poll and vehicle read share ReadVehicle.
        s.silent = {LegacyRequest::ReadVehicle,  LegacyRequest::ReadSetting,
                    LegacyRequest::ReadSoftware, LegacyRequest::ReadBootloader,
                    LegacyRequest::ReadModule,   LegacyRequest::ReadIpodEnabled};
    }
    return s;
}

TEST_F(IpodLegacyDriverTest, EachKindReportsItsReplyOrItsFailure)
{
    for (bool silent : {false, true}) {
        CLegacyPersonality& device = Device(KindDevice(silent));
        CIpodLegacyDriver& driver = Driver();
        driver.Start(&m_link);
        Texts expected;
        for (const KindCase& c : kKinds) {
            SCOPED_TRACE(std::string(c.name) + (silent ? ", silent device" : ""));
            // Both counts are taken before Send, since the worker may report before Send has even
            // returned; a count taken later could include that report and the wait would then
            // fail. The heard count is relative because ReadVehicle is sent twice per round, going
            // from 0 to 1 for the poll and from 1 to 2 for the vehicle read.
            const size_t before = m_user.Count();
            const size_t heard = device.HeardCount(c.request);
            ASSERT_TRUE(driver.Send(c.make(new CIpodPacket), c.kind));
            ASSERT_TRUE(WaitFor([&] { return m_user.Count() > before; }));
            expected.push_back(silent ? c.unanswered : c.answered);
            // Exactly one more frame, with the silent device too: a request without an answer is
            // not sent again.
            EXPECT_EQ(device.HeardCount(c.request), heard + 1);
        }
        EXPECT_EQ(m_user.All(), expected);
        for (const CRecordingUser::Event& e : m_user.Events()) {
            EXPECT_NE(e.thread, std::this_thread::get_id()) << "notifications come from the worker";
        }
        // The driver goes before the list is cleared, so no late notification can land in the next
        // round, and before Device replaces the device that it talks to.
        m_driver.reset();
        m_user.Clear();
    }
}

TEST_F(IpodLegacyDriverTest, VersionRequestsGoOutOneAtATimeAndTheThirdWaitsForAWakeUp)
{
    LegacyDeviceSettings s;
    s.software = {3, 2, 0};
    s.silent = {LegacyRequest::ReadBootloader, LegacyRequest::ReadModule};
    CLegacyPersonality& device = Device(s);
    CIpodLegacyDriver& driver = Driver();
    driver.Start(&m_link);
    // The three are queued without waiting. Component 0 is answered, component 1 runs into the
    // silence and component 2 stays behind it.
    for (BYTE component : {0, 1, 2}) {
        ASSERT_TRUE(driver.RequestVersion(component));
    }
    EXPECT_FALSE(driver.RequestVersion(3));

    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 2; }));
    EXPECT_EQ(m_user.All(), (Texts{"Version 0 3.2.0", "VersionFailed 1"}));
    Clock::time_point sent, failed;
    ASSERT_TRUE(HeardAt(device, LegacyRequest::ReadBootloader, sent));
    ASSERT_TRUE(m_user.At("VersionFailed 1", failed));
    // The time runs from the device hearing the request to the failure being recorded, not from
    // the driver's own clock reading. The 20 ms below 500 allow for that difference and for the
    // truncation in Ms.
    EXPECT_GE(Ms(failed - sent), 480) << "fails after 500 ms of silence";

    // Nothing wakes the worker, so the third stays queued.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Requests(device), (std::vector<LegacyRequest>{LegacyRequest::ReadSoftware,
                                                            LegacyRequest::ReadBootloader}));

    // No FF among these bytes, so they cannot begin a frame. Their arrival alone wakes the worker,
    // which then sends the module request; the device is silent to that as well, hence
    // VersionFailed 2.
    const Bytes noise = {0x00, 0x12};
    Inject(noise);
    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 3; }));
    EXPECT_EQ(m_user.All(), (Texts{"Version 0 3.2.0", "VersionFailed 1", "VersionFailed 2"}));
    EXPECT_EQ(device.HeardCount(LegacyRequest::ReadModule), 1u);
}

TEST_F(IpodLegacyDriverTest, APairReplyDoesNotAnswerAPendingVersionRequest)
{
    LegacyDeviceSettings s;
    s.silent = {LegacyRequest::ReadSoftware};
    CLegacyPersonality& device = Device(s);
    CIpodLegacyDriver& driver = Driver();
    driver.Start(&m_link);
    driver.RequestVersion(0);
    // The frame must arrive while the version request is pending, so the test first waits until
    // the device has heard it.
    ASSERT_TRUE(WaitFor([&] { return device.HeardCount(LegacyRequest::ReadSoftware) == 1; }));

    Inject(PairReplyFrame(0x0A, 0x0B));
    // Read after the bytes are in, so the measured gap can come out shorter than the real one but
    // not longer.
    const Clock::time_point injected = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 1; }));
    EXPECT_EQ(m_user.All(), Texts{"VersionFailed 0"});
    Clock::time_point failed;
    ASSERT_TRUE(m_user.At("VersionFailed 0", failed));
    EXPECT_GE(Ms(failed - injected), 480) << "the dropped frame starts the silence again";
}

TEST_F(IpodLegacyDriverTest, WritesAreReportedWithTheReplysValues)
{
    CLegacyPersonality& device = Device();
    CIpodLegacyDriver& driver = Driver();
    driver.Start(&m_link);
    driver.Send(WriteVehicleSettingsRequest(new CIpodPacket, 7, 2), kLegacyVehicleSettings);
    driver.SetIpodEnabled(0);
    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 2; }));
    EXPECT_EQ(m_user.All(), (Texts{"VehicleSettings 7 2", "IpodEnabled 0"}));
    EXPECT_EQ(device.Current().vehicle, 7);
    EXPECT_EQ(device.Current().browse, 2);
    EXPECT_EQ(device.Current().ipodEnabled, 0);
}

TEST_F(IpodLegacyDriverTest, AResetIsNotReportedAndHoldsTheQueueUntilTheLineIsQuiet)
{
    LegacyDeviceSettings s;
    s.resetMs = 200;
    CLegacyPersonality& device = Device(s);
    CIpodLegacyDriver& driver = Driver();
    driver.Start(&m_link);
    driver.Send(ResetRequest(new CIpodPacket), kLegacyReset);
    driver.RequestVersion(0);
    ASSERT_TRUE(WaitFor([&] { return device.Resets() == 1; }));

    // A frame while the reset is pending changes nothing.
    std::this_thread::sleep_for(200ms);
    Inject(PairReplyFrame(1, 2));
    // The reset times out 500 ms after those bytes; the version request waits for a wake-up.
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(m_user.Count(), 0u);
    EXPECT_EQ(device.HeardCount(LegacyRequest::ReadSoftware), 0u);

    driver.RequestVersion(1);
    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 2; }));
    EXPECT_EQ(m_user.All(), (Texts{"Version 0 3.2.0", "Version 1 1.0.0"}));
    EXPECT_EQ(Requests(device),
              (std::vector<LegacyRequest>{LegacyRequest::Reset, LegacyRequest::ReadSoftware,
                                          LegacyRequest::ReadBootloader}));
}

TEST_F(IpodLegacyDriverTest, StopDeletesQueuedRequestsWithoutAWord)
{
    LegacyDeviceSettings s;
    s.silent = {LegacyRequest::ReadSoftware, LegacyRequest::ReadBootloader,
                LegacyRequest::ReadModule};
    CLegacyPersonality& device = Device(s);
    CIpodLegacyDriver& driver = Driver();
    driver.Start(&m_link);
    for (BYTE component : {0, 1, 2}) {
        driver.RequestVersion(component);
    }
    driver.Stop();
    EXPECT_EQ(Listener(), nullptr);
    EXPECT_EQ(m_user.Count(), 0u);

    // Started again, only a new request goes out: nothing of the old ones is left.
    driver.Start(&m_link);
    EXPECT_EQ(Listener(), &driver);
    driver.Send(ReadVehicleSettingsRequest(new CIpodPacket), kLegacyPoll);
    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 1; }));
    EXPECT_EQ(m_user.All(), Texts{"PollReply"});
    EXPECT_EQ(device.HeardCount(LegacyRequest::ReadBootloader), 0u);
    EXPECT_EQ(device.HeardCount(LegacyRequest::ReadModule), 0u);
    EXPECT_LE(device.HeardCount(LegacyRequest::ReadSoftware), 1u);
}

TEST_F(IpodLegacyDriverTest, ARequestQueuedWhileStoppedIsDiscardedByTheNextStart)
{
    CLegacyPersonality& device = Device();
    CIpodLegacyDriver& driver = Driver();
    driver.RequestVersion(0); // never started
    driver.Start(&m_link);
    driver.Stop();
    EXPECT_TRUE(driver.RequestVersion(1));
    driver.Start(&m_link);
    driver.Send(ReadVehicleSettingsRequest(new CIpodPacket), kLegacyPoll);
    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 1; }));
    EXPECT_EQ(m_user.All(), Texts{"PollReply"});
    EXPECT_EQ(Requests(device), std::vector<LegacyRequest>{LegacyRequest::ReadVehicle});
}

TEST_F(IpodLegacyDriverTest, StartTwiceRunsOneWorker)
{
    CLegacyPersonality& device = Device();
    CIpodLegacyDriver& driver = Driver();
    driver.Start(&m_link);
    driver.Start(&m_link);
    for (int i = 0; i < 3; ++i) {
        driver.Send(ReadVehicleSettingsRequest(new CIpodPacket), kLegacyPoll);
    }
    ASSERT_TRUE(WaitFor([&] { return m_user.Count() == 3; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_user.Count(), 3u);
    EXPECT_EQ(device.HeardCount(LegacyRequest::ReadVehicle), 3u);
    const std::vector<CRecordingUser::Event> events = m_user.Events();
    for (const CRecordingUser::Event& e : events) {
        EXPECT_EQ(e.thread, events.front().thread);
    }
    driver.Stop();
    driver.Stop(); // a second Stop has nothing to do
}

TEST_F(IpodLegacyDriverTest, DestroyingARunningDriverStopsItsWorker)
{
    LegacyDeviceSettings s;
    s.silent = {LegacyRequest::ReadSoftware};
    CLegacyPersonality& device = Device(s);
    CIpodLegacyDriver& driver = Driver();
    driver.Start(&m_link);
    driver.RequestVersion(0);
    driver.RequestVersion(1);
    // Now the first request is waiting for its reply and the second is still queued, so the
    // destructor has to deal with both.
    ASSERT_TRUE(WaitFor([&] { return device.HeardCount(LegacyRequest::ReadSoftware) == 1; }));
    // `driver` dangles from here on. The destructor must end the worker and leave the link, or the
    // bytes injected below would reach a destroyed object.
    m_driver.reset();
    EXPECT_EQ(Listener(), nullptr);
    // Bytes after the end wake nobody.
    Inject(PairReplyFrame(1, 2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_user.Count(), 0u);
}

} // namespace
