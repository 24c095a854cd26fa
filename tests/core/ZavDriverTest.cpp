// Tests of the Zav driver against the virtual Zav device over the in-memory link: queueing,
// time-outs, status frames, file transfers both ways, refusals, drops, cancels and corruption,
// and the driver's own lifetime.
#include "Quillon/protocols/ZavDriver.h"
#include "core/support/ZavRecordingUser.h"
#include "core/support/ZmodemPipe.h"
#include "simdevice/ImageMaker.h"
#include "simdevice/LinkDevice.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"
#include "simdevice/ZavPersonality.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;
using Clock = std::chrono::steady_clock;
using zavtest::RecordingUser;
using zavtest::WaitUntil;

constexpr auto kLimit = 10s;

Bytes FrameBytes(WORD command, const Bytes& payload)
{
    CZavMessage message(static_cast<int>(payload.size()));
    message.m_command = command;
    for (BYTE b : payload) {
        message.AppendByte(b);
    }
    const uint8_t* frame = message.BuildFrame();
    return Bytes(frame, frame + payload.size() + 6);
}

// An image made by the image maker around `payloadSize` incompressible bytes.
Bytes MakeImage(size_t payloadSize, WORD product = 33, uint32_t seed = 7)
{
    ImageMaker maker;
    maker.productType = product;
    maker.versionMajor = 3;
    maker.versionMinor = 4;
    maker.versionBuild = 6;
    maker.payload = zmtest::RandomBytes(payloadSize, seed);
    return maker.Make();
}

// A request of the test's own: it takes a frame of `command` with at least one byte, and says
// when it is sent, answered, timed out or deleted.
class ProbeHandler : public CZavMessageHandler
{
public:
    ProbeHandler(RecordingUser& log, std::string name, uint16_t command)
        : CZavMessageHandler(command, 0), m_log(log), m_name(std::move(name))
    {}
    ~ProbeHandler() override { m_log.Note(m_name + " deleted"); }
    bool Matches(const CZavMessage& frame) const override
    {
        return frame.m_command == m_command && frame.m_size >= 1;
    }
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks*) override
    {
        m_log.Note(m_name + " reply " + std::to_string(reply.m_size));
        return kZavRequestDone;
    }
    int OnTimeout(IZavHandlerCallbacks*) override
    {
        m_log.Note(m_name + " timeout");
        return kZavRequestDone;
    }
    const char* GetName() const override { return "Probe"; }

private:
    RecordingUser& m_log;
    std::string m_name;
};

class ZavDriverTest : public testing::Test
{
protected:
    // The link at the device's rate, the device, and a driver with the recording user.
    void Start(ZavDeviceSettings settings = {}, bool withDriver = true)
    {
        m_link.SetBaudRate(CZavPersonality::kBaudRate);
        auto personality = std::make_unique<CZavPersonality>(std::move(settings));
        m_personality = personality.get();
        m_device = std::make_unique<CVirtualDevice>(m_link, std::move(personality));
        if (withDriver) {
            m_driver = std::make_unique<CZavDriver>(&m_link);
            m_driver->m_pUser = &m_user;
        }
    }
    void TearDown() override
    {
        m_driver.reset();
        m_device.reset();
    }

    CZavPersonality& Device() { return *m_personality; }
    CZavDriver& Driver() { return *m_driver; }

    // Waits for a notification; fails the test with the log when it does not come.
    void Expect(const std::string& prefix, std::chrono::milliseconds limit = kLimit)
    {
        ASSERT_TRUE(m_user.WaitFor(prefix, limit)) << "no \"" << prefix << "\" in:\n" << Log();
    }
    std::string Log() const
    {
        std::string text;
        for (const std::string& line : m_user.Texts()) {
            text += "  " + line + "\n";
        }
        return text;
    }
    size_t Timeouts() const
    {
        return m_user.Count("AuthenticateTimeout") + m_user.Count("SoftwareVersionTimeout") +
               m_user.Count("ResetTimeout") + m_user.Count("LocalIdTimeout") +
               m_user.Count("FlashSendFileTimeout");
    }
    std::wstring Write(const std::wstring& name, const Bytes& bytes)
    {
        zmtest::WriteFile(zmtest::PathOf(m_dir.File(name)), bytes);
        return m_dir.File(name);
    }
    std::string Narrow(const std::wstring& path)
    {
        return RecordingUser::Narrow(CString(path.c_str()));
    }

    zmtest::TempDir m_dir;
    RecordingUser m_user;
    CMemoryLink m_link;
    CZavPersonality* m_personality = nullptr;
    std::unique_ptr<CVirtualDevice> m_device;
    std::unique_ptr<CZavDriver> m_driver;
};

TEST_F(ZavDriverTest, PlainRequestsAreAnsweredFromTheDevicesValues)
{
    ZavDeviceSettings settings;
    settings.bypass = 1;
    settings.resetStatus = 0;
    Start(settings);
    Driver().Authenticate();
    Driver().RequestSoftwareVersion();
    Driver().RequestCodingVersion();
    Driver().RequestSerialNumber();
    Driver().RequestLocalId();
    Driver().Reset();
    Expect("Reset ");
    EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{
                                  "Authenticated 1", "ProductType 33", "BootstrapVersion 33 1.2.3",
                                  "SoftwareVersion 33 3.4.5", "SoftwareVersion 4097 1.2.3",
                                  "CodingVersion 33 258 3 1029", "SerialNumber 0123456789abcdef",
                                  "LocalId 2 1", "Reset false"}));
    EXPECT_EQ(Driver().GetDeviceInfo()->ProductType(), 33);
    EXPECT_EQ(Device().Resets(), 1);
}

// The device answers each request 60 ms late, and other bytes wake the driver meanwhile: had a
// request gone out before the previous one was answered, the device would have heard it before
// that answer.
TEST_F(ZavDriverTest, RequestsQueuedTogetherGoOutOneAfterTheOther)
{
    ZavDeviceSettings settings;
    settings.replyDelayMs = 60;
    Start(settings);
    Driver().Authenticate();
    Driver().RequestSerialNumber();
    Driver().RequestCodingVersion();
    const Bytes status = FrameBytes(kZavFlashStatus, {0x00, 0x01});
    for (size_t k = 1; k <= 3; ++k) {
        ASSERT_TRUE(WaitUntil([&] { return Device().Heard().size() >= k; }, kLimit));
        m_link.SendToProgram(status.data(), static_cast<int>(status.size()));
    }
    Expect("CodingVersion");
    const std::vector<CZavPersonality::Frame> heard = Device().Heard();
    const std::vector<CZavPersonality::Frame> said = Device().Said();
    ASSERT_EQ(heard.size(), 3u);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(heard[0].command, kZavAuth);
    EXPECT_EQ(heard[1].command, kZavReadSerialNumber);
    EXPECT_EQ(heard[2].command, kZavCodingVersion);
    for (size_t i = 0; i + 1 < heard.size(); ++i) {
        EXPECT_GE(heard[i + 1].at, said[i].at) << "request " << i + 1 << " before answer " << i;
    }
    EXPECT_EQ(Timeouts(), 0u) << Log();
}

TEST_F(ZavDriverTest, AnUnansweredRequestTimesOutAfterOneIdleWaitAndTheNextGoesOut)
{
    ZavDeviceSettings settings;
    settings.silent = {kZavAuth, kZavReset};
    Start(settings);
    Driver().Authenticate();
    Driver().Reset();
    Driver().RequestSerialNumber();
    Expect("SerialNumber");
    EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{"AuthenticateTimeout", "ResetTimeout",
                                                        "SerialNumber 0123456789abcdef"}));
    // No retry: each silent request was written once.
    EXPECT_EQ(Device().HeardCount(kZavAuth), 1u);
    EXPECT_EQ(Device().HeardCount(kZavReset), 1u);
    // The wait is the driver's 100 ms idle wait: the handlers' own 500 ms would end later.
    const auto heard = Device().Heard();
    const auto entries = m_user.Entries();
    const auto silence = entries[0].at - heard[0].at;
    EXPECT_GE(silence, 80ms);
    EXPECT_LT(silence, 500ms);
    // The next request went out in the pass that timed out the previous one, not after another
    // idle wait.
    EXPECT_LT(heard[1].at - entries[0].at, 100ms);
}

TEST_F(ZavDriverTest, BytesThatKeepArrivingPostponeTheTimeout)
{
    ZavDeviceSettings settings;
    settings.silent = {kZavAuth};
    Start(settings);
    Driver().Authenticate();
    ASSERT_TRUE(WaitUntil([&] { return Device().HeardCount(kZavAuth) == 1; }, kLimit));
    // Status frames every 40 ms for 600 ms, as a device that reports while it works.
    const Bytes status = FrameBytes(kZavFlashStatus, {0x00, 0x04});
    const Clock::time_point end = Clock::now() + 600ms;
    while (Clock::now() < end) {
        m_link.SendToProgram(status.data(), static_cast<int>(status.size()));
        std::this_thread::sleep_for(40ms);
    }
    const Clock::time_point stopped = Clock::now();
    Expect("AuthenticateTimeout");
    const auto entries = m_user.Entries();
    EXPECT_GE(m_user.Count("FlashStage 4"), 10u);
    EXPECT_EQ(entries.back().text, "AuthenticateTimeout");
    EXPECT_GE(entries.back().at, stopped);
}

TEST_F(ZavDriverTest, AStatusFrameDuringAPendingRequestReachesTheUserAndLeavesTheRequest)
{
    ZavDeviceSettings settings;
    settings.replyDelayMs = 60;
    Start(settings);
    Driver().Authenticate();
    ASSERT_TRUE(WaitUntil([&] { return Device().HeardCount(kZavAuth) == 1; }, kLimit));
    const Bytes size = FrameBytes(kZavFlashStatus, {0x00, 0x06, 0x00, 0x01, 0x00, 0x00});
    m_link.SendToProgram(size.data(), static_cast<int>(size.size()));
    Expect("Authenticated");
    EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{"FlashSize 65536", "Authenticated 1"}));
}

TEST_F(ZavDriverTest, AStatusCommandWithOneByteGoesOnlyToThePendingRequest)
{
    Start();
    Driver().Enqueue(new ProbeHandler(m_user, "probe", kZavFlashStatus));
    ASSERT_TRUE(WaitUntil([&] { return Device().HeardCount(kZavFlashStatus) == 1; }, kLimit));
    const Bytes frame = FrameBytes(kZavFlashStatus, {0x07});
    m_link.SendToProgram(frame.data(), static_cast<int>(frame.size()));
    Expect("probe deleted");
    EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{"probe reply 1", "probe deleted"}));
}

TEST_F(ZavDriverTest, FlashSendFileSendsTheImageUnchangedAndReturnsToFrames)
{
    Start();
    const Bytes image = MakeImage(40000);
    const std::wstring path = Write(L"image.vup", image);
    Driver().FlashSendFile(path.c_str());
    Expect("SendState 0");
    // Queued during the transfer: it waits for the transfer's end instead of timing out.
    Driver().Authenticate();
    Expect("FlashStage 6");
    ASSERT_TRUE(WaitUntil([&] { return Device().HeardCount(kZavAuth) == 1; }, kLimit));

    EXPECT_EQ(Device().ReceivedFile("update.vup"), image);
    const std::string size = std::to_string(image.size());
    EXPECT_EQ(m_user.Only({"FlashSendFileReply", "SendSize", "SendState", "FlashSize"}),
              (std::vector<std::string>{"FlashSendFileReply true " + Narrow(path) + " update.vup",
                                        "SendSize " + size, "SendState 0", "SendState 1",
                                        "FlashSize " + size}));
    const auto positions = m_user.Only({"SendPosition"});
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), "SendPosition " + size);
    EXPECT_EQ(
        m_user.Only({"FlashStage"}),
        (std::vector<std::string>{"FlashStage 0", "FlashStage 1", "FlashStage 2", "FlashStage 3",
                                  "FlashStage 4", "FlashStage 5", "FlashStage 6"}));
    // Nothing timed out before the send's end, and the request went out after it.
    const auto ending = m_user.Only({"SendState 1", "Authenticate"});
    ASSERT_FALSE(ending.empty());
    EXPECT_EQ(ending[0], "SendState 1");
    EXPECT_EQ(m_user.Count("FlashSendFileTimeout"), 0u);
    Clock::time_point finished{};
    for (const auto& e : m_user.Entries()) {
        if (e.text == "SendState 1") {
            finished = e.at;
        }
    }
    for (const auto& frame : Device().Heard()) {
        if (frame.command == kZavAuth) {
            EXPECT_GE(frame.at, finished);
        }
    }
    EXPECT_EQ(Driver().GetLinkMode(), CZavDriver::LinkMode::Frames);
}

// The device reports at once, so that its first status frames reach the driver together with the
// last bytes of the transfer: they must go to the frame parser, not to the ended session.
TEST_F(ZavDriverTest, StatusFramesRightBehindTheTransferAreNotLost)
{
    ZavDeviceSettings settings;
    settings.statusIntervalMs = 0;
    Start(settings);
    const std::wstring path = Write(L"image.vup", MakeImage(5000));
    Driver().FlashSendFile(path.c_str());
    Expect("FlashStage 6");
    EXPECT_EQ(
        m_user.Only({"SendState 1", "FlashStage"}),
        (std::vector<std::string>{"SendState 1", "FlashStage 0", "FlashStage 1", "FlashStage 2",
                                  "FlashStage 3", "FlashStage 4", "FlashStage 5", "FlashStage 6"}));
}

// The device end of one configuration transfer, played with a session of the test's own: what the
// session writes goes out after each piece it hears, and the transfer's last header (the device's
// ZRINIT after the file, or its ZEOF) goes out in one write with a status frame behind it.
class TransferEndDevice : public ILinkDevice, private IZmodemUser
{
public:
    TransferEndDevice(CMemoryLink& link, std::wstring file, Bytes status)
        : m_link(link), m_file(std::move(file)), m_status(std::move(status))
    {
        m_zmodem.m_pUser = this;
        m_link.AttachDevice(this);
    }
    ~TransferEndDevice() override { m_link.AttachDevice(nullptr); }

    void OnLineBytes(const BYTE* data, int size, int) override
    {
        int i = 0;
        while (i < size && !m_inTransfer) {
            if (m_rx.ParseByte(data[i++])) {
                Answer(m_rx.m_command);
                m_rx.Restart();
            }
        }
        if (m_inTransfer) {
            m_zmodem.Input(data + i, size - i);
        }
        Flush();
    }

private:
    void Answer(WORD command)
    {
        const Bytes accept = FrameBytes(command, {0x01});
        m_out.insert(m_out.end(), accept.begin(), accept.end());
        m_inTransfer = true;
        if (command == kZavConfigReceiveFile) {
            m_zmodem.SendFile(m_file.c_str(), L"config.ini");
        } else {
            m_zmodem.ReceiveFile(L"", m_file.c_str(), true);
        }
    }
    void Flush()
    {
        if (!m_out.empty()) {
            m_link.SendToProgram(m_out.data(), static_cast<int>(m_out.size()));
            m_out.clear();
        }
    }
    int ZmodemWrite(CZmodem*, const BYTE* data, int length) override
    {
        m_out.insert(m_out.end(), data, data + length);
        const std::optional<zmtest::HexHeader> header =
            zmtest::ParseHexHeader(Bytes(data, data + length));
        if (header && header->type == ZEOF) {
            m_out.insert(m_out.end(), m_status.begin(), m_status.end());
        }
        return length;
    }
    void OnZmodemReceiveEvent(CZmodem*, int event, int) override
    {
        if (event == kZmodemReceiveFinished) { // its ZRINIT is written
            m_out.insert(m_out.end(), m_status.begin(), m_status.end());
        }
    }
    void OnZmodemSendEvent(CZmodem*, int, int) override {}

    CMemoryLink& m_link;
    std::wstring m_file;
    Bytes m_status;
    CZavMessage m_rx{100};
    CZmodem m_zmodem;
    bool m_inTransfer = false;
    Bytes m_out;
};

// A status frame in the same piece as the bytes that end a transfer goes to the frame parser,
// whichever way the file went.
TEST_F(ZavDriverTest, AStatusFrameInTheSameReadAsATransfersEndIsNotLost)
{
    const Bytes status = FrameBytes(kZavFlashStatus, {0x00, 0x03});
    const std::string text = "[general]\r\nvehicle=astonmartin\r\n" + std::string(200, 'z');
    for (const bool receive : {true, false}) {
        SCOPED_TRACE(receive ? "configuration received" : "configuration sent");
        TearDown();
        m_user.Clear();
        const std::wstring source =
            Write(receive ? L"device.ini" : L"edited.ini", Bytes(text.begin(), text.end()));
        const std::wstring target = m_dir.File(receive ? L"received.ini" : L"stored.ini");
        m_link.SetBaudRate(CZavPersonality::kBaudRate);
        TransferEndDevice device(m_link, receive ? source : target, status);
        m_driver = std::make_unique<CZavDriver>(&m_link);
        m_driver->m_pUser = &m_user;
        if (receive) {
            Driver().ConfigReceiveFile(target.c_str());
        } else {
            Driver().ConfigSendFile(source.c_str());
        }
        Expect("FlashStage 3");
        const std::string ended = receive ? "ReceiveState 1" : "SendState 1";
        EXPECT_EQ(m_user.Only({ended, "FlashStage"}),
                  (std::vector<std::string>{ended, "FlashStage 3"}));
        EXPECT_EQ(zmtest::ReadFile(zmtest::PathOf(target)), Bytes(text.begin(), text.end()));
        m_driver.reset();
    }
}

// Noise, or a device reset in the middle of a frame, leaves the frame parser inside a frame that
// never ends; the first idle wait restarts it, so the next reply is decoded. The time-out of a
// request the device leaves unanswered marks that wait.
TEST_F(ZavDriverTest, StrayBytesAndCutFramesAreForgottenAtTheNextIdleWait)
{
    const Bytes auth = FrameBytes(kZavAuth, {0x00, 0x01});
    const Bytes versions = FrameBytes(kZavSoftwareVersion, Bytes(18, 0x01));
    Bytes badChecksum = auth;
    badChecksum.back() ^= 0x01;
    badChecksum.push_back(0xAA);
    struct Case
    {
        const char* what;
        Bytes noise;
    };
    const Case cases[] = {
        {"a lone sync byte", {0xAA}},
        {"sync and the length's high byte", {0xAA, 0x00}},
        {"sync and a whole length", {0xAA, 0xAA, 0x00}},
        {"a reply cut before its checksum", Bytes(auth.begin(), auth.end() - 1)},
        {"a long frame cut by a device reset", Bytes(versions.begin(), versions.begin() + 9)},
        {"noise with sync bytes in it", {0x00, 0xFF, 0xAA, 0x55, 0xAA, 0xAA, 0x13, 0x7E}},
        {"a bad checksum, then a sync byte", badChecksum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        m_user.Clear();
        ZavDeviceSettings settings;
        settings.silent = {kZavReset};
        Start(settings);
        m_link.SendToProgram(c.noise.data(), static_cast<int>(c.noise.size()));
        ASSERT_TRUE(WaitUntil([&] { return m_link.BytesAvailable() == 0; }, kLimit));
        Driver().Reset();
        Expect("ResetTimeout");
        Driver().Authenticate();
        Expect("Authenticate"); // the reply or the time-out
        EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{"ResetTimeout", "Authenticated 1"}));
    }
}

// What the device reports after the image: its programming ends in success or error, and a
// Bluetooth-module image has stages of its own. Only a whole, intact image is programmed, and the
// device then runs it: its versions are the image's.
TEST_F(ZavDriverTest, TheDeviceReportsTheProgrammingOfWhatItReceived)
{
    const std::vector<std::string> kCheckFails = {"FlashStage 0", "FlashStage 1", "FlashStage 2",
                                                  "FlashStage 7"};
    const Bytes image = MakeImage(3000);
    Bytes damaged = image;
    damaged[damaged.size() - 10] ^= 0x01;
    struct Case
    {
        const char* what;
        Bytes image;
        bool fails;
        std::vector<std::string> stages;
        const char* versions; // application and module afterwards
    };
    const Case cases[] = {
        {"device image",
         image,
         false,
         {"FlashStage 0", "FlashStage 1", "FlashStage 2", "FlashStage 3", "FlashStage 4",
          "FlashStage 5", "FlashStage 6"},
         "3.4.6 1.2.3"},
        {"device image, error",
         image,
         true,
         {"FlashStage 0", "FlashStage 1", "FlashStage 2", "FlashStage 3", "FlashStage 4",
          "FlashStage 5", "FlashStage 7"},
         "3.4.5 1.2.3"},
        {"module image",
         MakeImage(3000, 4097),
         false,
         {"FlashStage 0", "FlashStage 1", "FlashStage 2", "FlashStage 3", "FlashStage 8",
          "FlashStage 9", "FlashStage 10"},
         "3.4.5 3.4.6"},
        {"not an image", Bytes(3000, 0x5A), false, kCheckFails, "3.4.5 1.2.3"},
        {"a truncated image", Bytes(image.begin(), image.begin() + 2000), false, kCheckFails,
         "3.4.5 1.2.3"},
        {"a changed payload byte", damaged, false, kCheckFails, "3.4.5 1.2.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        m_user.Clear();
        ZavDeviceSettings settings;
        settings.flashFails = c.fails;
        Start(settings);
        const std::wstring path = Write(L"image.vup", c.image);
        Driver().FlashSendFile(path.c_str());
        Expect(c.stages.back());
        EXPECT_EQ(m_user.Only({"FlashStage"}), c.stages);
        EXPECT_EQ(Device().ReceivedFile("update.vup"), c.image);
        std::string versions;
        for (const ZavVersionRecord& r : Device().Current().software) {
            versions += (versions.empty() ? "" : " ") + std::to_string(r.major) + "." +
                        std::to_string(r.minor) + "." + std::to_string(r.build);
        }
        EXPECT_EQ(versions, c.versions);
    }
}

// A receive file that cannot be created ends the receive as aborted.
TEST_F(ZavDriverTest, AConfigurationThatCannotBeStoredFails)
{
    Start();
    const std::wstring path = m_dir.File(L"no such folder/in.ini");
    Driver().ConfigReceiveFile(path.c_str());
    Expect("ConfigReceiveFailed");
    EXPECT_EQ(m_user.Only({"Config", "ReceiveState"}),
              (std::vector<std::string>{"ConfigReceiveStarted " + Narrow(path), "ReceiveState 0",
                                        "ReceiveState 2", "ConfigReceiveFailed " + Narrow(path)}));
    ASSERT_TRUE(WaitUntil([&] { return Device().IsQuiet(); }, kLimit));
    Driver().Authenticate();
    Expect("Authenticated");
}

TEST_F(ZavDriverTest, FlashSendFileRefusedOrUnansweredEndsWithoutATransfer)
{
    const std::wstring path = Write(L"image.vup", MakeImage(100));
    struct Case
    {
        const char* what;
        bool silent;
        std::string text;
    };
    const Case cases[] = {
        {"refused", false, "FlashSendFileReply false " + Narrow(path) + " update.vup"},
        {"unanswered", true, "FlashSendFileTimeout " + Narrow(path) + " update.vup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        m_user.Clear();
        ZavDeviceSettings settings;
        settings.acceptFlash = false;
        if (c.silent) {
            settings.silent = {kZavFlashSendFile};
        }
        Start(settings);
        Driver().FlashSendFile(path.c_str());
        Driver().Authenticate();
        Expect("Authenticated");
        EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{c.text, "Authenticated 1"}));
    }
}

// The image cannot be opened: the start is refused and ends as an aborted send; for a
// configuration file the page hears of the failure.
TEST_F(ZavDriverTest, ATransferWhoseStartIsRefusedEndsAsAFailedSend)
{
    Start();
    const std::wstring missing = m_dir.File(L"missing.ini");
    Driver().ConfigSendFile(missing.c_str());
    Driver().FlashSendFile(missing.c_str());
    Driver().Authenticate();
    Expect("Authenticated");
    EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{
                                  "ConfigSendStarted " + Narrow(missing), "SendState 2",
                                  "ConfigSendFailed " + Narrow(missing),
                                  "FlashSendFileReply true " + Narrow(missing) + " update.vup",
                                  "SendState 2", "Authenticated 1"}));
    EXPECT_EQ(Driver().GetLinkMode(), CZavDriver::LinkMode::Frames);
}

TEST_F(ZavDriverTest, ConfigReceiveFileStoresTheDevicesFile)
{
    ZavDeviceSettings settings;
    settings.configuration = std::string(5000, 'x') + "\r\n[end]\r\n";
    Start(settings);
    const std::wstring path = m_dir.File(L"received.ini");
    Driver().ConfigReceiveFile(path.c_str());
    Expect("ConfigReceived");
    const std::string size = std::to_string(settings.configuration.size());
    const std::vector<std::string> texts = m_user.Only({"Config", "ReceiveState", "ReceiveSize"});
    EXPECT_EQ(texts,
              (std::vector<std::string>{"ConfigReceiveStarted " + Narrow(path), "ReceiveState 0",
                                        "ReceiveSize " + size, "ReceiveState 1",
                                        "ConfigReceived " + Narrow(path)}));
    EXPECT_EQ(m_user.Only({"ReceivePosition"}).back(), "ReceivePosition " + size);
    const Bytes file = zmtest::ReadFile(zmtest::PathOf(path));
    EXPECT_EQ(std::string(file.begin(), file.end()), settings.configuration);
    EXPECT_EQ(Driver().GetLinkMode(), CZavDriver::LinkMode::Frames);
    Driver().Authenticate();
    Expect("Authenticated");
}

TEST_F(ZavDriverTest, ConfigSendFileReplacesTheDevicesFile)
{
    Start();
    const std::string text = "[general]\r\nvehicle=other\r\n" + std::string(3000, 'y') + "\r\n";
    const std::wstring path = Write(L"edited.ini", Bytes(text.begin(), text.end()));
    Driver().ConfigSendFile(path.c_str());
    Expect("ConfigSent");
    EXPECT_EQ(m_user.Only({"Config", "SendState", "SendSize"}),
              (std::vector<std::string>{"ConfigSendStarted " + Narrow(path),
                                        "SendSize " + std::to_string(text.size()), "SendState 0",
                                        "SendState 1", "ConfigSent " + Narrow(path)}));
    ASSERT_TRUE(WaitUntil([&] { return Device().IsQuiet(); }, kLimit));
    EXPECT_EQ(Device().ReceivedFile("Talvenex.ini"), Bytes(text.begin(), text.end()));
    EXPECT_EQ(Device().Current().configuration, text);
}

TEST_F(ZavDriverTest, ConfigurationRequestsRefusedOrUnansweredReportFailure)
{
    const std::wstring out = Write(L"out.ini", {'a', '\r', '\n'});
    const std::wstring in = m_dir.File(L"in.ini");
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "unanswered" : "refused");
        TearDown();
        m_user.Clear();
        ZavDeviceSettings settings;
        settings.acceptConfigReceive = false;
        settings.acceptConfigSend = false;
        if (silent) {
            settings.silent = {kZavConfigReceiveFile, kZavConfigSendFile};
        }
        Start(settings);
        Driver().ConfigReceiveFile(in.c_str());
        Driver().ConfigSendFile(out.c_str());
        Expect("ConfigSendFailed");
        EXPECT_EQ(m_user.Texts(), (std::vector<std::string>{"ConfigReceiveFailed " + Narrow(in),
                                                            "ConfigSendFailed " + Narrow(out)}));
    }
}

// The device cancels in the middle: each direction ends as cancelled and the page is told.
TEST_F(ZavDriverTest, ATransferTheDeviceCancelsFails)
{
    ZavDeviceSettings settings;
    settings.configuration = std::string(20000, 'c');
    settings.cancelAtByte = 3000;
    Start(settings);
    const std::wstring in = m_dir.File(L"in.ini");
    Driver().ConfigReceiveFile(in.c_str());
    Expect("ConfigReceiveFailed");
    EXPECT_TRUE(m_user.Has("ReceiveState 3")) << Log();
    EXPECT_FALSE(m_user.Has("ConfigReceived " + Narrow(in)));

    const std::wstring out = Write(L"out.ini", Bytes(20000, 'd'));
    Driver().ConfigSendFile(out.c_str());
    Expect("ConfigSendFailed");
    EXPECT_TRUE(m_user.Has("SendState 3")) << Log();
    EXPECT_FALSE(m_user.Has("ConfigSent " + Narrow(out)));

    // Frames again on both sides.
    Driver().Authenticate();
    Expect("Authenticated");
}

// The device falls dead at byte N of the transfer. The driver's send gives up after its ten
// tries, ends the session and goes back to frames, where requests time out again.
TEST_F(ZavDriverTest, ADeviceThatDropsDuringASendTimesItOut)
{
    ZavDeviceSettings settings;
    settings.dropAtByte = 5000;
    Start(settings);
    const std::wstring out = Write(L"out.ini", Bytes(30000, 'd'));
    Driver().ConfigSendFile(out.c_str());
    Expect("ConfigSendFailed", 30s);
    EXPECT_TRUE(Device().IsDead());
    EXPECT_EQ(m_user.Only({"SendState", "Config"}),
              (std::vector<std::string>{"ConfigSendStarted " + Narrow(out), "SendState 0",
                                        "SendState 5", "ConfigSendFailed " + Narrow(out)}));
    EXPECT_EQ(Driver().GetLinkMode(), CZavDriver::LinkMode::Frames);
    Driver().Authenticate();
    Expect("AuthenticateTimeout");
}

// The receiver has no tries of its own: a device that falls dead while sending is noticed by the
// session's silence limit.
TEST_F(ZavDriverTest, ADeviceThatDropsDuringAReceiveFailsIt)
{
    ZavDeviceSettings settings;
    settings.configuration = std::string(30000, 'r');
    settings.dropAtByte = 5000;
    Start(settings);
    const std::wstring in = m_dir.File(L"in.ini");
    Driver().ConfigReceiveFile(in.c_str());
    Expect("ConfigReceiveFailed", 60s);
    EXPECT_TRUE(m_user.Has("ReceiveState 2")) << Log();
    EXPECT_FALSE(m_user.Has("ConfigReceived " + Narrow(in)));
    EXPECT_EQ(Driver().GetLinkMode(), CZavDriver::LinkMode::Frames);
}

// Each damaged block costs the sender a second (it resends from the receiver's position at its next
// retry tick), so the image is small.
TEST_F(ZavDriverTest, ADeviceThatCorruptsBytesStillGetsTheImageUnchanged)
{
    ZavDeviceSettings settings;
    settings.corruptEveryHeard = 7001;
    Start(settings);
    const Bytes image = MakeImage(40000, 33, 11);
    const std::wstring path = Write(L"image.vup", image);
    Driver().FlashSendFile(path.c_str());
    Expect("FlashStage 6", 60s);
    EXPECT_EQ(Device().ReceivedFile("update.vup"), image);
    EXPECT_TRUE(m_user.Has("SendState 1")) << Log();
}

TEST_F(ZavDriverTest, TheLinksConnectionReportsClearTheProductType)
{
    Start();
    for (bool connected : {false, true}) {
        // On a loaded machine a reply can miss the driver's 100 ms window: ask again then.
        bool replied = false;
        for (int attempt = 0; attempt < 5 && !replied; ++attempt) {
            m_user.Clear();
            Driver().RequestSoftwareVersion();
            Expect("SoftwareVersion"); // the reply's records, or the time-out
            replied = m_user.Has("ProductType 33");
        }
        ASSERT_TRUE(replied) << Log();
        ASSERT_EQ(Driver().GetDeviceInfo()->ProductType(), 33);
        if (connected) {
            Driver().OnConnected();
        } else {
            Driver().OnDisconnected();
        }
        EXPECT_EQ(Driver().GetDeviceInfo()->ProductType(), 0);
        EXPECT_TRUE(m_user.Has(connected ? "LinkConnected" : "LinkDisconnected"));
    }
}

TEST_F(ZavDriverTest, DeletingTheDriverFreesPendingAndQueuedRequestsSilently)
{
    ZavDeviceSettings settings;
    settings.silent = {kZavFlashStatus};
    Start(settings);
    for (const char* name : {"first", "second", "third"}) {
        Driver().Enqueue(new ProbeHandler(m_user, name, kZavFlashStatus));
    }
    const bool sent = WaitUntil([&] { return Device().HeardCount(kZavFlashStatus) == 1; }, kLimit);
    // From now on bytes keep coming, so that the pending request cannot time out meanwhile; the
    // stop must not wait for them to pause.
    std::atomic<bool> noise{true};
    std::thread noiseMaker([&] {
        const BYTE zero = 0;
        while (noise) {
            m_link.SendToProgram(&zero, 1);
            std::this_thread::sleep_for(10ms);
        }
    });
    m_driver.reset();
    noise = false;
    noiseMaker.join();
    ASSERT_TRUE(sent);
    // The queue from its front, then the pending request.
    EXPECT_EQ(m_user.Texts(),
              (std::vector<std::string>{"second deleted", "third deleted", "first deleted"}));
    EXPECT_EQ(m_link.m_pUser, nullptr);
}

TEST_F(ZavDriverTest, ADriverOnNoLinkSendsNothingAndFreesItsQueue)
{
    RecordingUser log;
    {
        CZavDriver driver(nullptr);
        driver.m_pUser = &log;
        driver.Authenticate();
        driver.Enqueue(new ProbeHandler(log, "probe", kZavAuth));
        std::this_thread::sleep_for(250ms); // longer than a time-out would take
        EXPECT_TRUE(log.Texts().empty());
    }
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"probe deleted"}));
}

// Start hands over only once the worker holds its gate, so that a Stop at once still waits for
// the worker (which the sanitizer builds would otherwise see touching a deleted driver).
TEST_F(ZavDriverTest, StoppingAtOnceWaitsForTheWorker)
{
    Start({}, false);
    for (int i = 0; i < 50; ++i) {
        auto driver = std::make_unique<CZavDriver>(&m_link);
        driver->Authenticate();
        if (i % 2 == 0) {
            driver->Stop();
            driver->ResetLinkMode();
        }
        driver.reset();
        EXPECT_EQ(m_link.m_pUser, nullptr);
    }
}

} // namespace
