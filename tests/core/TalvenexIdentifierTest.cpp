// Tests of the device identifier over the memory link against the virtual legacy and Zav devices
// and a silent cable: what it writes at which rate, its results and flags, its report and its end.
#include "Quillon/protocols/TalvenexIdentifier.h"
#include "core/support/WaitFor.h"

#include "Quillon/protocols/IpodPacket.h"
#include "Quillon/protocols/VersionRecord.h"
#include "Quillon/protocols/ZavMessageHandler.h"
#include "simdevice/LegacyPersonality.h"
#include "simdevice/LinkDevice.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/Personalities.h"
#include "simdevice/VirtualDevice.h"
#include "simdevice/ZavPersonality.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<BYTE>;

// The default limit of ten seconds is far above the times checked here: the longest pause is 1100
// ms and two silent cycles through the rates take about 3 s. Running into it therefore means that
// the condition will not come true, not that the machine is slow.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    return testsupport::WaitFor(condition, limit);
}

// Cuts to whole milliseconds, so 479.9 ms counts as 479 and fails a check for at least 480.
long long Ms(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Lets one of the request functions fill a packet and copies the built frame out, so the result
// stays valid after the local packet is gone.
Bytes IpodFrame(CIpodPacket* (*make)(CIpodPacket*))
{
    CIpodPacket packet;
    make(&packet);
    const BYTE* f = packet.BuildFrame();
    return Bytes(f, f + packet.FrameSize());
}

// The frame is six bytes longer than m_size, so the copy has to add them or it would lose the end
// of the frame.
Bytes AuthFrame()
{
    CZavHandlerAuth auth;
    const BYTE* f = auth.BuildFrame();
    return Bytes(f, f + auth.m_size + 6);
}

// Expected right after the change to 115200 baud when nothing answered at 19200. A device that
// took the switch request gets its Auth without these bytes before it.
const Bytes kCancel = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x08,
                       0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};
// The one write at 9600 baud. It follows an unanswered Auth, and after it the identifier starts
// again at 19200.
const Bytes kFallback = {0x5A, 0xA5, 0x00, 0x02, 0x48, 0x00, 0x01, 0x49};

// One write of the program, at the rate the line ran at.
struct LineWrite
{
    int baud;
    Bytes bytes;
    Clock::time_point at;

    // Leaves out the time, so a recorded write equals one built by W() without a time. The tests
    // check the gaps between writes separately.
    bool operator==(const LineWrite& other) const
    {
        return baud == other.baud && bytes == other.bytes;
    }
};

// GoogleTest finds this by its name and argument type and uses it when a comparison of writes
// fails. A write of 0x5A 0xA5 at 9600 baud prints as "9600: 5A A5".
void PrintTo(const LineWrite& w, std::ostream* os)
{
    *os << w.baud << ":";
    for (BYTE b : w.bytes) {
        static const char* hex = "0123456789ABCDEF";
        *os << ' ' << hex[b >> 4] << hex[b & 15];
    }
}

LineWrite W(int baud, Bytes bytes)
{
    return LineWrite{baud, std::move(bytes), {}};
}

// Sits between the link and the virtual device: records every write at its rate, whether the
// device hears that rate or not, and passes it on.
class CLineTap : public ILinkDevice
{
public:
    // With no personality the tap has no device behind it: writes are still recorded, but nothing
    // answers.
    CLineTap(CMemoryLink& link, std::unique_ptr<IDevicePersonality> personality) : m_link(link)
    {
        if (personality != nullptr) {
            m_device = std::make_unique<CVirtualDevice>(link, std::move(personality));
        }
        // Attached last, when m_device is already set, so a write that arrives at once finds the
        // device to pass it to.
        m_link.AttachDevice(this);
    }
    ~CLineTap() override
    {
        // Detaching comes before the device is destroyed; otherwise the link could still pass
        // bytes to a tap that is being taken down.
        m_link.AttachDevice(nullptr);
        m_device.reset();
    }

    void OnLineBytes(const BYTE* data, int size, int baud) override
    {
        {
            // The write is recorded before the device hears it, so an answer cannot lead to the
            // next write before this one is in the list. The lock ends before the device is
            // called, so nothing the device does runs while m_mutex is held.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_writes.push_back(LineWrite{baud, Bytes(data, data + size), Clock::now()});
        }
        if (m_device != nullptr) {
            m_device->OnLineBytes(data, size, baud);
        }
    }

    // Returns a copy made under the lock, because the identifier's thread may append further
    // writes while a test looks through the result.
    std::vector<LineWrite> Writes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes.size();
    }

    IDevicePersonality* Personality() { return m_device ? &m_device->Personality() : nullptr; }

private:
    CMemoryLink& m_link;
    std::unique_ptr<CVirtualDevice> m_device;
    std::mutex m_mutex;
    std::vector<LineWrite> m_writes;
};

class CReportCounter : public ITalvenexIdentifierUser
{
public:
    void OnIdentified() override
    {
        // Stored before the counter goes up. A test that has seen m_reports above zero may then
        // read the plain m_thread; in the opposite order it could read it while it is being
        // written.
        m_thread = std::this_thread::get_id();
        ++m_reports;
    }
    std::atomic<int> m_reports{0};
    std::thread::id m_thread;
};

class TalvenexIdentifierTest : public testing::Test
{
protected:
    // A cable with `personality` at its end (none: nothing answers), and an identifier on it.
    CTalvenexIdentifier& Identify(std::unique_ptr<IDevicePersonality> personality)
    {
        // The old identifier goes first, since its thread may still be using the link and the tap.
        // m_result is not cleared here, so a later run in the same test also shows whether the
        // identifier sets old flags back.
        m_identifier.reset();
        m_tap.reset(); // detaches from the link before the next one attaches
        m_tap = std::make_unique<CLineTap>(m_link, std::move(personality));
        m_identifier = std::make_unique<CTalvenexIdentifier>(&m_user, &m_link, &m_result);
        m_identifier->Start();
        return *m_identifier;
    }

    CTalvenexIdentifier& IdentifyLegacy(LegacyDeviceSettings settings)
    {
        return Identify(std::make_unique<CLegacyPersonality>(std::move(settings)));
    }

    // Valid only after IdentifyLegacy(). The cast is unchecked, and on a silent cable
    // Personality() is null.
    CLegacyPersonality& Legacy() { return *static_cast<CLegacyPersonality*>(m_tap->Personality()); }

    // Looks for a count above zero, not for a new report, so a test that identifies several times
    // must set m_reports back to 0 before each run.
    bool Reported()
    {
        return WaitFor([&] { return m_user.m_reports > 0; });
    }

    // Members are destroyed in reverse order, so the link, which both the tap and the identifier
    // refer to, outlives them. The same order keeps m_result and m_user alive until the identifier
    // is gone.
    CMemoryLink m_link;
    std::unique_ptr<CLineTap> m_tap;
    IdentificationResult m_result;
    CReportCounter m_user;
    std::unique_ptr<CTalvenexIdentifier> m_identifier; // destroyed first
};

// All seven parameters are BYTEs, so the compiler will not notice two swapped ones. Their order is
// the order of the checks in ExpectFlags().
IdentificationResult Flags(BYTE probe, BYTE software, BYTE bootloader, BYTE module, BYTE setting,
                           BYTE ipod, BYTE newReset)
{
    IdentificationResult r;
    r.probeAnswered = probe;
    r.softwareVersionRead = software;
    r.bootloaderVersionRead = bootloader;
    r.moduleVersionRead = module;
    r.settingReadable = setting;
    r.ipodEnabledReadable = ipod;
    r.newResetSupported = newReset;
    return r;
}

void ExpectFlags(const IdentificationResult& actual, const IdentificationResult& expected)
{
    EXPECT_EQ(actual.probeAnswered, expected.probeAnswered);
    EXPECT_EQ(actual.softwareVersionRead, expected.softwareVersionRead);
    EXPECT_EQ(actual.bootloaderVersionRead, expected.bootloaderVersionRead);
    EXPECT_EQ(actual.moduleVersionRead, expected.moduleVersionRead);
    EXPECT_EQ(actual.settingReadable, expected.settingReadable);
    EXPECT_EQ(actual.ipodEnabledReadable, expected.ipodEnabledReadable);
    EXPECT_EQ(actual.newResetSupported, expected.newResetSupported);
}

TEST_F(TalvenexIdentifierTest, ZavDeviceAnswersTheFirstAuth)
{
    auto zav = std::make_unique<CZavPersonality>();
    CZavPersonality& device = *zav;
    CTalvenexIdentifier& identifier = Identify(std::move(zav));
    ASSERT_TRUE(Reported());
    EXPECT_EQ(identifier.m_result, CTalvenexIdentifier::kZav);
    ExpectFlags(m_result, Flags(0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(m_link.LineRate(), 115200);
    EXPECT_EQ(device.HeardCount(kZavAuth), 1u);
    const std::vector<LineWrite> writes = m_tap->Writes();
    const std::vector<LineWrite> expected = {W(19200, IpodFrame(ReadVehicleSettingsRequest)),
                                             W(115200, kCancel), W(115200, AuthFrame())};
    EXPECT_EQ(writes, expected);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_GE(Ms(writes[1].at - writes[0].at), 500 - 20) << "silence at 19200 baud first";
    EXPECT_GE(Ms(writes[2].at - writes[1].at), 100 - 20) << "a pause after the cancel";
}

TEST_F(TalvenexIdentifierTest, LegacyDeviceThatTakesTheSwitchIsThenAZavDevice)
{
    CTalvenexIdentifier& identifier = IdentifyLegacy(LegacyDeviceSettings());
    ASSERT_TRUE(Reported());
    EXPECT_EQ(identifier.m_result, CTalvenexIdentifier::kZav);
    ExpectFlags(m_result, Flags(1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(m_link.LineRate(), 115200);
    ASSERT_TRUE(Legacy().HasSwitched());
    EXPECT_EQ(static_cast<CZavPersonality*>(Legacy().Zav())->HeardCount(kZavAuth), 1u);
    const std::vector<LineWrite> writes = m_tap->Writes();
    const std::vector<LineWrite> expected = {W(19200, IpodFrame(ReadVehicleSettingsRequest)),
                                             W(19200, IpodFrame(SwitchProtocolRequest)),
                                             W(115200, AuthFrame())};
    EXPECT_EQ(writes, expected);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_GE(Ms(writes[2].at - writes[1].at), 1100 - 20) << "the pause after the switch";
}

// Legacy devices that do not take the switch: what is read, and which flags follow.
struct RefusingCase
{
    const char* name;
    LegacyVersion software;
    std::set<LegacyRequest> silent;
    CTalvenexIdentifier::Result result;
    IdentificationResult flags;
    // Counts from the front of the fixed read order, so 4 means software, bootloader, module and
    // setting, but no iPod-enabled request.
    int requestsAfterSwitch; // iPod-protocol requests written after the switch request
};

const RefusingCase kRefusing[] = {
    {"3.1.9, all answered",
     {3, 1, 9},
     {LegacyRequest::Switch},
     CTalvenexIdentifier::kLegacyWithVersion,
     Flags(1, 1, 1, 1, 1, 1, 0),
     5},
    {"3.2.0, all answered",
     {3, 2, 0},
     {LegacyRequest::Switch},
     CTalvenexIdentifier::kLegacyWithVersion,
     Flags(1, 1, 1, 1, 1, 1, 1),
     5},
    {"4.0.0, all answered",
     {4, 0, 0},
     {LegacyRequest::Switch},
     CTalvenexIdentifier::kLegacyWithVersion,
     Flags(1, 1, 1, 1, 1, 1, 1),
     5},
    {"2.9.255, all answered",
     {2, 9, 255},
     {LegacyRequest::Switch},
     CTalvenexIdentifier::kLegacyWithVersion,
     Flags(1, 1, 1, 1, 1, 1, 0),
     5},
    {"setting unanswered",
     {3, 2, 1},
     {LegacyRequest::Switch, LegacyRequest::ReadSetting},
     CTalvenexIdentifier::kLegacyWithVersion,
     Flags(1, 1, 1, 1, 0, 0, 1),
     4},
    {"software unanswered",
     {3, 2, 0},
     {LegacyRequest::Switch, LegacyRequest::ReadSoftware},
     CTalvenexIdentifier::kLegacy,
     Flags(1, 0, 0, 0, 0, 0, 0),
     1},
};

TEST_F(TalvenexIdentifierTest, LegacyDeviceThatRefusesTheSwitchIsReadOut)
{
    const std::vector<Bytes> reads = {
        IpodFrame(ReadSoftwareVersionRequest), IpodFrame(ReadBootloaderVersionRequest),
        IpodFrame(ReadModuleVersionRequest), IpodFrame(ReadSettingRequest),
        IpodFrame(ReadIpodEnabledRequest)};
    for (const RefusingCase& c : kRefusing) {
        SCOPED_TRACE(c.name);
        m_identifier.reset();
        m_user.m_reports = 0;
        LegacyDeviceSettings s;
        s.software = c.software;
        s.silent = c.silent;
        CTalvenexIdentifier& identifier = IdentifyLegacy(s);
        ASSERT_TRUE(Reported());
        EXPECT_EQ(identifier.m_result, c.result);
        EXPECT_NE(m_user.m_thread, std::this_thread::get_id());
        ExpectFlags(m_result, c.flags);
        if (c.result == CTalvenexIdentifier::kLegacyWithVersion) {
            EXPECT_EQ(m_result.softwareVersion.productType, 0);
            EXPECT_EQ(m_result.softwareVersion.reserved, 0);
            EXPECT_EQ(m_result.softwareVersion.major, c.software.major);
            EXPECT_EQ(m_result.softwareVersion.minor, c.software.minor);
            EXPECT_EQ(m_result.softwareVersion.build, c.software.build);
        }

        std::vector<LineWrite> expected = {W(19200, IpodFrame(ReadVehicleSettingsRequest)),
                                           W(19200, IpodFrame(SwitchProtocolRequest))};
        for (int i = 0; i < c.requestsAfterSwitch; ++i) {
            expected.push_back(W(19200, reads[static_cast<size_t>(i)]));
        }
        EXPECT_EQ(m_tap->Writes(), expected);
        m_identifier.reset();
        EXPECT_EQ(m_user.m_reports, 1);
    }
}

TEST_F(TalvenexIdentifierTest, NoDeviceCyclesThroughTheRatesWithoutAReport)
{
    CTalvenexIdentifier& identifier = Identify(nullptr);
    // Nine writes are two full cycles of four and the first write of a third, so the step from
    // 9600 back to 19200 baud is seen twice.
    ASSERT_TRUE(WaitFor([&] { return m_tap->Count() >= 9; }));
    m_identifier.reset();
    EXPECT_EQ(m_user.m_reports, 0);
    (void)identifier;

    const std::vector<LineWrite> writes = m_tap->Writes();
    const std::vector<LineWrite> cycle = {W(19200, IpodFrame(ReadVehicleSettingsRequest)),
                                          W(115200, kCancel), W(115200, AuthFrame()),
                                          W(9600, kFallback)};
    ASSERT_GE(writes.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i], cycle[i % 4]);
    }
    // The silences and pauses between them.
    const long long least[] = {400, 500, 100, 500}; // before a write of cycle[i % 4]
    // Starts at 1 because each gap needs the write before it. For i = 4 the index is 0: the probe
    // has to come at least 400 - 20 = 380 ms after the 9600 baud write.
    for (size_t i = 1; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(Ms(writes[i].at - writes[i - 1].at), least[i % 4] - 20);
    }
    EXPECT_EQ(m_result.probeAnswered, 0);
}

TEST_F(TalvenexIdentifierTest, BytesThatFormNoReplyPostponeTheSilenceStep)
{
    Identify(nullptr);
    const Bytes noise = {0x00, 0x01, 0xFF};
    Clock::time_point last;
    // Six bursts 200 ms apart make 1.2 s of noise. If the 500 ms were counted from the probe
    // alone, the cancel would go out in the middle of it; here each burst starts the wait again.
    for (int i = 0; i < 6; ++i) {
        m_link.SendToProgram(noise.data(), static_cast<int>(noise.size()));
        last = Clock::now();
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(m_tap->Count(), 1u) << "still waiting at 19200 baud";
    ASSERT_TRUE(WaitFor([&] { return m_tap->Count() >= 2; }));
    const std::vector<LineWrite> writes = m_tap->Writes();
    EXPECT_EQ(writes[1], W(115200, kCancel));
    // Measured from the last burst, not from the probe. The time is taken just after sending, so
    // the identifier may have started its wait slightly earlier.
    EXPECT_GE(Ms(writes[1].at - last), 480);
}

TEST_F(TalvenexIdentifierTest, DeletingDuringTheSwitchPauseWaitsForIt)
{
    // The device takes the switch but goes on speaking legacy, so no Auth is ever answered.
    LegacyDeviceSettings s;
    s.onSwitch = LegacyDeviceSettings::OnSwitch::StayLegacy;
    IdentifyLegacy(s);
    // Once the device has heard the switch request, the identifier is in its 1100 ms pause. The
    // 200 ms sleep below then puts the deletion well inside it.
    ASSERT_TRUE(WaitFor([&] { return Legacy().HeardCount(LegacyRequest::Switch) == 1; }));
    const Clock::time_point switched = Legacy().Heard().back().at;
    std::this_thread::sleep_for(200ms);

    // Blocks until the thread has ended, here for roughly the remaining 900 ms of the pause.
    m_identifier.reset();
    const Clock::time_point deleted = Clock::now();
    EXPECT_GE(Ms(deleted - switched), 1100 - 20);
    // The step that paused ran to its end: the Auth went out, and the thread reported at its end.
    const std::vector<LineWrite> writes = m_tap->Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2], W(115200, AuthFrame()));
    // One report although no Auth was answered. Deleting the identifier on a silent cable, by
    // contrast, gives none.
    EXPECT_EQ(m_user.m_reports, 1);
    EXPECT_EQ(m_result.probeAnswered, 1);
    // The link must not keep the deleted identifier as its user.
    EXPECT_EQ(static_cast<ISerialInterfaceUser*>(m_link.m_pUser), nullptr);
}

TEST_F(TalvenexIdentifierTest, ALegacyDeviceThatTakesTheSwitchButNotAuthCyclesOn)
{
    LegacyDeviceSettings s;
    s.onSwitch = LegacyDeviceSettings::OnSwitch::StayLegacy;
    CTalvenexIdentifier& identifier = IdentifyLegacy(s);
    ASSERT_TRUE(WaitFor([&] { return Legacy().HeardCount(LegacyRequest::Switch) == 2; }));
    EXPECT_EQ(identifier.m_result, CTalvenexIdentifier::kLegacy);
    EXPECT_EQ(m_user.m_reports, 0);
    const std::vector<LineWrite> writes = m_tap->Writes();
    const std::vector<LineWrite> expected = {W(19200, IpodFrame(ReadVehicleSettingsRequest)),
                                             W(19200, IpodFrame(SwitchProtocolRequest)),
                                             W(115200, AuthFrame()),
                                             W(9600, kFallback),
                                             W(19200, IpodFrame(ReadVehicleSettingsRequest)),
                                             W(19200, IpodFrame(SwitchProtocolRequest))};
    EXPECT_EQ(writes, expected);
    EXPECT_GE(Ms(writes[2].at - writes[1].at), 1100 - 20) << "the pause after the switch";
}

TEST_F(TalvenexIdentifierTest, StartOnceOnly)
{
    LegacyDeviceSettings s;
    s.silent = {LegacyRequest::Switch};
    CTalvenexIdentifier& identifier = IdentifyLegacy(s);
    ASSERT_TRUE(Reported());
    identifier.Start(); // the thread has ended but still exists: nothing happens
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(identifier.m_result, CTalvenexIdentifier::kLegacyWithVersion);
    EXPECT_EQ(m_result.softwareVersionRead, 1);
    EXPECT_EQ(Legacy().HeardCount(LegacyRequest::ReadVehicle), 1u);
}

struct NewerCase
{
    const char* name;
    VersionRecord a;
    VersionRecord b;
    bool newer;
};

// A different product or reserved byte counts as newer whatever the numbers say: 1.0.0 against
// 9.0.0 gives true in the third case. The first two cases give true in both directions, so the
// function is not an ordering and must not be used to sort.
const NewerCase kNewer[] = {
    {"different products", {1, 0, 3, 2, 0}, {2, 0, 3, 2, 0}, true},
    {"different products, other order", {2, 0, 3, 2, 0}, {1, 0, 3, 2, 0}, true},
    {"different reserved bytes", {1, 0, 1, 0, 0}, {1, 1, 9, 0, 0}, true},
    {"equal", {7, 0, 3, 2, 0}, {7, 0, 3, 2, 0}, false},
    {"major decides for a", {0, 0, 4, 0, 0}, {0, 0, 3, 9, 9}, true},
    {"major decides for b", {0, 0, 3, 9, 9}, {0, 0, 4, 0, 0}, false},
    {"minor decides for a", {0, 0, 3, 2, 0}, {0, 0, 3, 1, 9}, true},
    {"minor decides for b", {0, 0, 3, 1, 9}, {0, 0, 3, 2, 0}, false},
    {"build decides for a", {0, 0, 3, 2, 1}, {0, 0, 3, 2, 0}, true},
    {"build decides for b", {0, 0, 3, 2, 0}, {0, 0, 3, 2, 1}, false},
};

TEST(IsNewerVersion, ComparesProductThenMajorMinorBuild)
{
    for (const NewerCase& c : kNewer) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsNewerVersion(c.a, c.b), c.newer);
    }
}

} // namespace
