// ExpectTheZavDeviceAnswers.
#include "win/support/ZavDeviceAnswers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Quillon/protocols/ZavDriver.h"
#include "core/support/ZavRecordingUser.h"
#include "win/support/WinTestHarness.h"

void ExpectTheZavDeviceAnswers(ISerialInterface* link)
{
    zavtest::RecordingUser answers;
    const auto talk = [&] { return answers.Only({"Authenticate", "SoftwareVersion"}); };
    auto driver = std::make_unique<CZavDriver>(link);
    driver->m_pUser = &answers;
    driver->Authenticate();
    driver->RequestSoftwareVersion();
    EXPECT_TRUE(PumpUntil([&] { return talk().size() >= 3; }, 10000));
    EXPECT_EQ(talk(), (std::vector<std::string>{"Authenticated 1", "SoftwareVersion 33 3.4.5",
                                                "SoftwareVersion 4097 1.2.3"}));
    driver->Unregister();
}
