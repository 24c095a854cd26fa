// CStandInCableTest: the stand-in cable's set-up and teardown, and a cable opened on it.
#include "win/support/StandInCableTest.h"

void CStandInCableTest::SetUp()
{
    ASSERT_TRUE(m_stub.Ready()) << "ftd2xx.dll (the stand-in) must lie beside the test";
}

void CStandInCableTest::TearDown()
{
    m_link.reset();
    m_manager.reset();
    m_stub.Configure("");
}

CFtdiManager& CStandInCableTest::Manager(const std::string& settings)
{
    m_link.reset();
    m_manager.reset();
    EXPECT_TRUE(m_stub.Configure(settings.c_str())) << settings;
    m_manager = std::make_unique<CFtdiManager>(m_ftdiPrompts);
    m_manager->ListDevices();
    return *m_manager;
}

bool CStandInCableTest::OpenCable(const std::string& settings)
{
    m_link.reset();
    m_manager.reset();
    const bool configured = m_stub.Configure(settings.c_str());
    EXPECT_TRUE(configured) << settings;
    m_manager = std::make_unique<CFtdiManager>(m_ftdiPrompts);
    const int listed = m_manager->ListDevices();
    EXPECT_EQ(listed, 1);
    const bool opened = m_manager->Open(0);
    EXPECT_TRUE(opened);
    m_link = std::make_unique<CFtdiSerialInterface>(m_manager.get());
    return configured && listed == 1 && opened;
}

std::vector<std::wstring> CStandInCableTest::TakeMessages()
{
    const std::vector<CTestPrompts::Message> messages = m_prompts.Messages();
    std::vector<std::wstring> texts;
    for (size_t i = m_taken; i < messages.size(); ++i) {
        texts.push_back(messages[i].text);
    }
    m_taken = messages.size();
    return texts;
}
