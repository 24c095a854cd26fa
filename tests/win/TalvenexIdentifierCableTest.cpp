// Tests of the device identifier over the cable link and our stand-in ftd2xx.dll, with the virtual
// legacy and Zav devices (or nothing) at the far end of the virtual cable.
#include "Quillon/link/win32/FtdiManager.h"
#include "Quillon/link/win32/FtdiSerialInterface.h"
#include "Quillon/protocols/TalvenexIdentifier.h"
#include "core/support/WaitFor.h"
#include "win/support/StandInCableTest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s)
{
    return testsupport::WaitFor(condition, limit);
}

class CReportCounter : public ITalvenexIdentifierUser
{
public:
    void OnIdentified() override { ++m_reports; }
    std::atomic<int> m_reports{0};
};

struct CableCase
{
    const char* device;
    CTalvenexIdentifier::Result result;
    BYTE probeAnswered;
    BYTE softwareVersionRead;
    BYTE settingReadable;
    BYTE newResetSupported;
};

const CableCase kCables[] = {
    {"zav", CTalvenexIdentifier::kZav, 0, 0, 0, 0},
    {"legacy", CTalvenexIdentifier::kZav, 1, 0, 0, 0}, // takes the switch and then answers Auth
    {"legacy:software=3.1.9:silent=switch", CTalvenexIdentifier::kLegacyWithVersion, 1, 1, 1, 0},
    {"legacy:software=3.2.0:silent=switch+setting", CTalvenexIdentifier::kLegacyWithVersion, 1, 1,
     0, 1},
};

class TalvenexIdentifierCableTest : public CStandInCableTest
{
protected:
    void TearDown() override
    {
        CStandInCableTest::TearDown();
        // Any message box would mean a missing entry point.
        EXPECT_TRUE(TakeMessages().empty());
    }

    // The cable link to `device` on cable 0, opened as the cable page opens it.
    ISerialInterface& Cable(const std::string& device)
    {
        OpenCable("cable=Talvenex cable,TX0001," + device);
        return *m_link;
    }
};

TEST_F(TalvenexIdentifierCableTest, IdentifiesTheDeviceOnTheCable)
{
    for (const CableCase& c : kCables) {
        SCOPED_TRACE(c.device);
        IdentificationResult result;
        CReportCounter user;
        {
            CTalvenexIdentifier identifier(&user, &Cable(c.device), &result);
            identifier.Start();
            ASSERT_TRUE(WaitFor([&] { return user.m_reports > 0; }));
            EXPECT_EQ(identifier.m_result, c.result);
        }
        EXPECT_EQ(user.m_reports, 1);
        EXPECT_EQ(result.probeAnswered, c.probeAnswered);
        EXPECT_EQ(result.softwareVersionRead, c.softwareVersionRead);
        EXPECT_EQ(result.settingReadable, c.settingReadable);
        EXPECT_EQ(result.newResetSupported, c.newResetSupported);
        m_link.reset();
        m_manager.reset();
    }
}

TEST_F(TalvenexIdentifierCableTest, NothingOnTheCableGivesNoReport)
{
    IdentificationResult result;
    CReportCounter user;
    {
        CTalvenexIdentifier identifier(&user, &Cable("none"), &result);
        identifier.Start();
        // Two cycles through 115200, 9600 and 19200 baud after the first 19200 (Open sets it
        // twice itself).
        const unsigned opened = m_stub.Calls("FT_SetBaudRate");
        EXPECT_TRUE(WaitFor([&] { return m_stub.Calls("FT_SetBaudRate") >= opened + 1 + 6; }));
        EXPECT_EQ(identifier.m_result, CTalvenexIdentifier::kNoResult);
    }
    EXPECT_EQ(user.m_reports, 0);
    EXPECT_EQ(result.probeAnswered, 0);
}

} // namespace
