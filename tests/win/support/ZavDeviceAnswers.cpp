// CZavAnswers and ExpectTheZavDeviceAnswers.
#include "win/support/ZavDeviceAnswers.h"

#include <gtest/gtest.h>

#include <memory>

#include "Quillon/protocols/ZavDriver.h"
#include "win/support/WinTestHarness.h"

void CZavAnswers::Add(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.push_back(text);
}

std::vector<std::string> CZavAnswers::Texts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
}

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
    driver->Unregister();
}
