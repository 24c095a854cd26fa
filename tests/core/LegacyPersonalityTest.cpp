// Tests of the virtual legacy device on its own: its options by name, its rate, and its resets.
#include "simdevice/LegacyPersonality.h"
#include "core/support/WaitFor.h"

#include "simdevice/MemoryLink.h"
#include "simdevice/Personalities.h"
#include "simdevice/VirtualDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

using testsupport::WaitFor;

// The option text is parsed on its own first and compared field by field; the second half hands
// similar text to MakePersonality, behind the device name and a colon, and expects a null result
// for text it refuses.
TEST(LegacyPersonality, OptionsByName)
{
    LegacyDeviceSettings s;
    // The adjacent literals join into one string, so each piece but the last must end in the colon
    // that separates options. The silent option holds a list of its own, joined by plus signs.
    ASSERT_TRUE(ParseLegacyOptions("software=3.1.9:bootloader=1.2.3:module=255.0.7:vehicle=12:"
                                   "browse=3:setting=9:ipod=0:reset-ms=50:switch=stay:"
                                   "silent=setting+write-ipod",
                                   s));
    EXPECT_EQ(s.software.major, 3);
    EXPECT_EQ(s.software.minor, 1);
    EXPECT_EQ(s.software.build, 9);
    EXPECT_EQ(s.bootloader.build, 3);
    // 255 is the highest version part accepted here; 256 is among the refused texts below.
    EXPECT_EQ(s.module.major, 255);
    EXPECT_EQ(s.vehicle, 12);
    EXPECT_EQ(s.browse, 3);
    EXPECT_EQ(s.setting0, 9);
    EXPECT_EQ(s.ipodEnabled, 0);
    EXPECT_EQ(s.resetMs, 50);
    EXPECT_EQ(s.onSwitch, LegacyDeviceSettings::OnSwitch::StayLegacy);
    // The field is a set, so the order of the words in the option text has no effect on this
    // comparison.
    EXPECT_EQ(s.silent, (std::set<LegacyRequest>{LegacyRequest::ReadSetting,
                                                 LegacyRequest::WriteIpodEnabled}));

    EXPECT_NE(MakePersonality("legacy"), nullptr);
    EXPECT_NE(MakePersonality("legacy:switch=zav"), nullptr);
    // The refused texts cover a version of two parts, a part above 255, a negative number, an
    // unknown word for switch and for silent, an unknown option, an option without a value, and a
    // name that merely starts with "legacy".
    for (const char* bad : {"legacy:software=3.1", "legacy:software=3.1.256", "legacy:vehicle=-1",
                            "legacy:switch=maybe", "legacy:silent=everything", "legacy:colour=red",
                            "legacy:ipod", "legacyx"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(MakePersonality(bad), nullptr);
    }
}

// Puts a legacy device on a memory link and plays the host at the other end. A test calls Start
// first, since Device and Heard dereference m_device, then sets the baud rate, writes requests and
// collects the answers. The device works while the test runs on, so tests wait for a condition
// before they check it.
class LegacyPersonalityLineTest : public testing::Test
{
protected:
    void Start(LegacyDeviceSettings settings)
    {
        m_device = std::make_unique<CVirtualDevice>(
            m_link, std::make_unique<CLegacyPersonality>(std::move(settings)));
        // With no read timeout, Replies stops as soon as the link is empty.
        m_link.SetReadTimeout(0);
    }
    CLegacyPersonality& Device()
    {
        // The cast holds because Start installs no other kind of personality.
        return static_cast<CLegacyPersonality&>(m_device->Personality());
    }

    // Takes a request builder such as ReadSoftwareVersionRequest, lets it fill a local packet and
    // sends the packet it returns.
    void Write(CIpodPacket* (*make)(CIpodPacket*))
    {
        CIpodPacket request;
        make(&request)->SendTo(&m_link);
    }

    // The frames that came back since the last call.
    std::vector<Bytes> Replies()
    {
        // The parser m_rx is a member, so a frame cut off at the end of one call is completed by
        // the next. It is reset after each whole frame.
        std::vector<Bytes> replies;
        BYTE b = 0;
        while (m_link.Read(&b, 1) == 1) {
            if (m_rx.ParseByte(b)) {
                replies.emplace_back(m_rx.m_payload, m_rx.m_payload + m_rx.m_size);
                m_rx.Reset();
            }
        }
        return replies;
    }

    // Counts from the start of the device, not from the last call, and is also satisfied by more
    // frames than asked for.
    bool Heard(size_t frames)
    {
        return WaitFor([&] { return Device().Heard().size() >= frames; });
    }

    // Declared before the device, so that the device built on this link is destroyed first.
    CMemoryLink m_link;
    std::unique_ptr<CVirtualDevice> m_device;
    CIpodPacket m_rx;
};

TEST_F(LegacyPersonalityLineTest, AnswersAt19200BaudOnly)
{
    Start({});
    m_link.SetBaudRate(115200);
    Write(ReadSoftwareVersionRequest);
    m_link.SetBaudRate(19200);
    Write(ReadIpodEnabledRequest);
    ASSERT_TRUE(Heard(1));
    // A request can be heard before its answer is on the link, so the answer needs a wait of its
    // own.
    ASSERT_TRUE(WaitFor([&] { return m_link.BytesAvailable() > 0; }));
    EXPECT_EQ(Replies(), std::vector<Bytes>{(Bytes{0x03, 0x01})});
    // The request sent at 115200 baud was not even recorded, let alone answered.
    EXPECT_EQ(Device().Heard().size(), 1u);
}

TEST_F(LegacyPersonalityLineTest, AResetSilencesItForItsTimeAndTheSwitchIsAcknowledged)
{
    LegacyDeviceSettings s;
    s.resetMs = 300;
    s.software = {3, 1, 9};
    s.onSwitch = LegacyDeviceSettings::OnSwitch::StayLegacy;
    Start(s);
    m_link.SetBaudRate(19200);
    Write(LegacyResetRequest);
    // Once the reset is counted, the next request falls into the 300 ms of silence.
    ASSERT_TRUE(WaitFor([&] { return Device().Resets() == 1; }));
    Write(ReadVehicleSettingsRequest); // lost while it restarts
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Replies().empty());

    // Together with the 100 ms above this makes at least 400 ms, past the 300 ms restart.
    std::this_thread::sleep_for(300ms);
    Write(SwitchProtocolRequest);
    Write(ReadVehicleSettingsRequest);
    // The three are the reset, the switch and the second read.
    ASSERT_TRUE(Heard(3));
    // The two answers carry 1 and 3 payload bytes; the other ten are framing. Waiting for fewer
    // bytes could miss the second answer.
    ASSERT_TRUE(WaitFor([&] { return m_link.BytesAvailable() >= 14; }));
    EXPECT_EQ(Replies(), (std::vector<Bytes>{{0x00}, {0x03, 0x01, 0x00}}));
    EXPECT_FALSE(Device().HasSwitched());
    EXPECT_EQ(Device().BaudRate(), 19200);
}

TEST_F(LegacyPersonalityLineTest, ResetsOnlyOnTheRequestItsSoftwareExpectsAndReportsItsState)
{
    struct Case
    {
        LegacyVersion software;
        CIpodPacket* (*reset)(CIpodPacket*);
        int resets;
    };
    // 3.1.9 and 3.2.0 lie on either side of the change: the older software restarts on
    // LegacyResetRequest only, the newer on ResetRequest only. A request of the wrong kind leaves
    // the count at 0.
    const Case cases[] = {
        {{3, 1, 9}, LegacyResetRequest, 1}, {{3, 1, 9}, ResetRequest, 0},
        {{3, 2, 0}, ResetRequest, 1},       {{3, 2, 0}, LegacyResetRequest, 0},
        {{4, 0, 0}, ResetRequest, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.software.major) << "." << int(c.software.minor)
                                        << "." << int(c.software.build));
        LegacyDeviceSettings s;
        s.software = c.software;
        // Without a restart time the read that follows the reset is not lost.
        s.resetMs = 0;
        Start(s);
        m_link.SetBaudRate(19200);
        Write(c.reset);
        Write(ReadVehicleSettingsRequest);
        // Both frames count as heard, even when the device does not act on the reset.
        ASSERT_TRUE(Heard(2));
        EXPECT_EQ(Device().Resets(), c.resets);
        const std::string report = Device().Report();
        // The semicolons on both sides make the match exact, so that a count of 1 is not found in
        // 10.
        EXPECT_NE(report.find(";resets=" + std::to_string(c.resets) + ";"), std::string::npos)
            << report;
        EXPECT_NE(report.find(";read-vehicle=1;"), std::string::npos) << report;
        // The next Start would build its device before the assignment destroys the old one, which
        // would put two devices on one link for a moment.
        m_device.reset();
    }
}

} // namespace
