// Tests of the Zav driver on the FTDI cable link, over our stand-in ftd2xx.dll with the virtual
// Zav device on its cable: requests, a time-out, the image send, the configuration both ways and
// refusals.
#include "Quillon/link/win32/FtdiManager.h"
#include "Quillon/link/win32/FtdiSerialInterface.h"
#include "Quillon/protocols/ZavDriver.h"
#include "core/support/TempFolder.h"
#include "core/support/TestBytes.h"
#include "core/support/ZavRecordingUser.h"
#include "simdevice/ImageMaker.h"
#include "win/support/StandInCableTest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;
using zavtest::RecordingUser;

constexpr auto kLimit = 20s;

class ZavCableTest : public CStandInCableTest, protected testsupport::TempFolder
{
protected:
    void TearDown() override
    {
        m_driver.reset();
        CStandInCableTest::TearDown();
        EXPECT_TRUE(TakeMessages().empty());
    }

    // One cable with `device` on it, opened at the Zav rate, and a driver on its link.
    void Open(const std::string& device)
    {
        ASSERT_TRUE(OpenCable("cable=Talvenex USB,ZV0001," + device));
        ASSERT_EQ(m_link->SetBaudRate(115200), 115200);
        m_driver = std::make_unique<CZavDriver>(m_link.get());
        m_driver->m_pUser = &m_user;
    }

    void Expect(const std::string& prefix, std::chrono::milliseconds limit = kLimit)
    {
        if (!m_user.WaitFor(prefix, limit)) {
            std::string log;
            for (const std::string& line : m_user.Texts()) {
                log += "  " + line + "\n";
            }
            FAIL() << "no \"" << prefix << "\" in:\n" << log;
        }
    }
    static std::string Narrow(const std::filesystem::path& path)
    {
        return RecordingUser::Narrow(CString(path.wstring().c_str()));
    }

    RecordingUser m_user;
    std::unique_ptr<CZavDriver> m_driver;
};

// The four calls are made without waiting, so the exact list shows that requests are queued and
// answered in order. Authenticate accounts for the first three lines and RequestSoftwareVersion
// for two, one for product 33 and one for module 4097; LocalId comes last and ends the wait.
TEST_F(ZavCableTest, RequestsAreAnsweredOneAfterTheOther)
{
    Open("zav");
    m_driver->Authenticate();
    m_driver->RequestSoftwareVersion();
    m_driver->RequestSerialNumber();
    m_driver->RequestLocalId();
    Expect("LocalId");
    EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{
                                  "Authenticated 1", "ProductType 33", "BootstrapVersion 33 1.2.3",
                                  "SoftwareVersion 33 3.4.5", "SoftwareVersion 4097 1.2.3",
                                  "SerialNumber 0123456789abcdef", "LocalId 2 0"}));
}

// Without a reply to the first request the driver has to give it up itself; the serial number
// behind it then shows that the queue moved on.
TEST_F(ZavCableTest, AnUnansweredRequestTimesOutAndTheNextGoesOut)
{
    Open("zav:silent=auth");
    m_driver->Authenticate();
    m_driver->RequestSerialNumber();
    Expect("SerialNumber");
    EXPECT_EQ(m_user.Texts(),
              (std::vector<std::string>{"AuthenticateTimeout", "SerialNumber 0123456789abcdef"}));
}

TEST_F(ZavCableTest, TheImageGoesToTheDeviceWhichThenReportsItsProgramming)
{
    Open("zav");
    ImageMaker maker;
    maker.productType = 33;
    maker.payload = RandomBytes(30000, 5);
    const Bytes image = maker.Make();
    const std::filesystem::path file = m_dir / "image.vup";
    WriteFile(file, image);
    m_driver->FlashSendFile(file.wstring().c_str());
    Expect("FlashStage 6");
    const std::string size = std::to_string(image.size());
    EXPECT_EQ(m_user.Only({"FlashSendFileReply", "SendState", "SendSize", "FlashSize"}),
              (std::vector<std::string>{"FlashSendFileReply true " + Narrow(file) + " update.vup",
                                        "SendSize " + size, "SendState 0", "SendState 1",
                                        "FlashSize " + size}));
    EXPECT_EQ(m_user.Only({"SendPosition"}).back(), "SendPosition " + size);
    EXPECT_EQ(m_user.Count("Timeout"), 0u);
}

// What is sent comes back byte for byte: both ZMODEM directions over the cable, also when the
// line damages bytes on the way (a damaged block is asked for again, not the transfer ended).
TEST_F(ZavCableTest, AConfigurationFileGoesThereAndBackUnchanged)
{
    // Each damaged block costs the sender about a second and a half: a few in each direction.
    for (const char* device : {"zav", "zav:corrupt-heard=9001", "zav:corrupt-sent=9001",
                               "zav:corrupt-heard=7001:corrupt-sent=8009"}) {
        SCOPED_TRACE(device);
        m_driver.reset(); // before the link that Open replaces
        m_user.Clear();
        Open(device);
        Bytes text = RandomBytes(30000, 9);
        const std::filesystem::path out = m_dir / "edited.ini";
        const std::filesystem::path in = m_dir / "received.ini";
        WriteFile(out, text);
        m_driver->ConfigSendFile(out.wstring().c_str());
        Expect("ConfigSent");
        m_driver->ConfigReceiveFile(in.wstring().c_str());
        Expect("ConfigReceived");
        EXPECT_EQ(m_user.Only({"Config"}),
                  (std::vector<std::string>{
                      "ConfigSendStarted " + Narrow(out), "ConfigSent " + Narrow(out),
                      "ConfigReceiveStarted " + Narrow(in), "ConfigReceived " + Narrow(in)}));
        EXPECT_EQ(ReadFile(in), text);
    }
}

TEST_F(ZavCableTest, RefusalsEndWithoutATransfer)
{
    Open("zav:refuse=flash+config-receive+config-send");
    const std::filesystem::path file = m_dir / "any.ini";
    WriteFile(file, {'x'});
    m_driver->FlashSendFile(file.wstring().c_str());
    m_driver->ConfigReceiveFile(file.wstring().c_str());
    m_driver->ConfigSendFile(file.wstring().c_str());
    Expect("ConfigSendFailed");
    EXPECT_EQ(m_user.Texts(),
              (std::vector<std::string>{"FlashSendFileReply false " + Narrow(file) + " update.vup",
                                        "ConfigReceiveFailed " + Narrow(file),
                                        "ConfigSendFailed " + Narrow(file)}));
}

// Three requests to a silent device leave the driver with work in hand when it is deleted. The
// deletion must finish without reporting time-outs for them, and must take the driver off the
// link.
TEST_F(ZavCableTest, DeletingTheDriverWithRequestsWaitingStopsItSilently)
{
    Open("zav:silent=auth");
    for (int i = 0; i < 3; ++i) {
        m_driver->Authenticate();
    }
    m_driver.reset();
    EXPECT_TRUE(m_user.Texts().empty());
    // A link still pointing at the deleted driver would call into freed memory on its next event.
    EXPECT_EQ(m_link->m_pUser, nullptr);
}

} // namespace
