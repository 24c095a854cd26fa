// ExpectTheZavDeviceAnswers: what the driver reports from its worker, in order.
#include "win/support/ZavDeviceAnswers.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/protocols/ZavDriverUser.h"
#include "win/support/WinTestHarness.h"

namespace {

// What the driver reports, from its worker.
class CZavAnswers : public IZavDriverUser
{
public:
    void OnAuthenticated(WORD value) override { Add("Authenticated " + std::to_string(value)); }
    void OnAuthenticateTimeout() override { Add("AuthenticateTimeout"); }
    void OnSoftwareVersion(WORD type, BYTE major, BYTE minor, BYTE build) override
    {
        Add("SoftwareVersion " + std::to_string(type) + " " + std::to_string(major) + "." +
            std::to_string(minor) + "." + std::to_string(build));
    }
    void OnSoftwareVersionTimeout() override { Add("SoftwareVersionTimeout"); }

    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    void Add(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts.push_back(text);
    }

    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

} // namespace

void ExpectTheZavDeviceAnswers(ISerialInterface* link)
{
    CZavAnswers answers;
    auto driver = std::make_unique<CZavDriver>(link);
    driver->m_pUser = &answers;
    driver->Authenticate();
    driver->RequestSoftwareVersion();
    EXPECT_TRUE(PumpUntil([&] { return answers.Texts().size() >= 3; }, 10000));
    EXPECT_EQ(answers.Texts(),
              (std::vector<std::string>{"Authenticated 1", "SoftwareVersion 33 3.4.5",
                                        "SoftwareVersion 4097 1.2.3"}));
    driver->m_pUser = &driver->m_defaultUser;
}
