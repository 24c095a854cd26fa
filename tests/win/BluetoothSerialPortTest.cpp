// The serial-port link: the manager opens a real COM port through the stand-in kit's serial
// client, here a pseudo-terminal whose far end echoes.
#include "Quillon/link/win32/BTF6aSerialClient.h"
#include "Quillon/link/win32/BTFramework6a.h"
#include "win/support/BtKitHarness.h"
#include "win/support/PtyPeer.h"
#include "win/support/WinTestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace {

// Runs a serial link end to end: the fixture starts a pseudo-terminal peer on a COM port,
// configures the kit with one radio and builds the framework object that opens the port. The link
// reports to a listener that only counts calls, in atomics, so a pumping wait can poll the counts
// whichever thread raised them. The peer has to be running before the port is opened, and the link
// is released before the framework that made it.
class RecordingListener : public ISerialInterfaceUser
{
public:
    void OnDataAvailable() override { ++data; }
    void OnSpareEvent() override {}
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }

    std::atomic<int> data{0};
    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
};

class BluetoothSerialPortTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(BtKit::Register()); }

    // The port number is 40 plus the process id modulo 200, so 40 to 239: process 1234 takes 40 +
    // 34 = 74. A skip returns at once and the test body does not run, but TearDown still does and
    // then resets two empty pointers.
    void SetUp() override
    {
        if (!CPtyPeer::Available()) {
            GTEST_SKIP() << "pseudo-terminal ports need Wine";
        }
        // Test programs run side by side: each takes a port of its own.
        ASSERT_TRUE(m_peer.Start(40 + static_cast<int>(GetCurrentProcessId() % 200)));
        ASSERT_TRUE(BtKit::Configure("radio=1,R"));
        m_bt = std::make_unique<CBTFramework6a>();
        m_bt->Init();
    }

    void TearDown() override
    {
        m_link.reset();
        m_bt.reset();
    }

    CPtyPeer m_peer;
    RecordingListener m_listener;
    std::unique_ptr<CBTFramework6a> m_bt;
    std::unique_ptr<ISerialInterface> m_link;
};

// The system's serial-port map, read here on its own. (Wine lists only the ports it made at
// start-up, not one mapped to a terminal later, which is opened by name all the same.)
TEST_F(BluetoothSerialPortTest, ListsThePortsOfTheSystemsSerialPortMap)
{
    std::vector<CString> expected;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            wchar_t data[256] = {};
            // Set afresh on each pass, because RegEnumValueW overwrites it with the length of the
            // name it found.
            DWORD nameLength = 256;
            // 512 - 2 = 510 bytes at most, so the last element of the zeroed array stays zero and
            // ends the text even if the stored value has no terminator.
            DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
            if (RegEnumValueW(key, i, name, &nameLength, nullptr, nullptr,
                              reinterpret_cast<BYTE*>(data), &dataBytes) != ERROR_SUCCESS) {
                break;
            }
            expected.push_back(CString(data));
        }
        RegCloseKey(key);
    }
    std::vector<CString> ports;
    EXPECT_TRUE(m_bt->GetSerialPorts(ports));
    for (const CString& port : expected) {
        // Exactly one: a missing port and a duplicate both fail.
        EXPECT_EQ(std::count(ports.begin(), ports.end(), port), 1);
    }
    for (const CString& port : ports) {
        EXPECT_EQ(port.Left(3), CString(L"COM"));
    }
}

TEST_F(BluetoothSerialPortTest, OpensAsALinkThatCarriesBytesBothWays)
{
    m_link.reset(m_bt->OpenSerialPort(m_peer.PortName().c_str()));
    ASSERT_NE(m_link, nullptr);
    EXPECT_NE(dynamic_cast<CBTF6aSerialPortClient*>(m_link.get()), nullptr);
    EXPECT_EQ(m_link->IsBluetooth(), 1);
    m_link->m_pUser = &m_listener;
    ASSERT_TRUE(PumpUntil([&] { return m_listener.connected == 1; }));

    const std::string text = "Zav frame";
    EXPECT_EQ(
        m_link->Write(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size())),
        static_cast<int>(text.size()));
    ASSERT_TRUE(PumpUntil([&] { return m_listener.data > 0; }));
    // The first notification may come before the whole echo, so wait until all 9 bytes are there.
    ASSERT_TRUE(
        PumpUntil([&] { return m_link->BytesAvailable() == static_cast<int>(text.size()); }));
    BYTE buffer[32] = {};
    EXPECT_EQ(m_link->Read(buffer, sizeof(buffer)), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), text.size()), text);
    EXPECT_EQ(m_link->Read(buffer, sizeof(buffer)), 0) << "the read times out";
    EXPECT_EQ(m_link->SetBaudRate(9600), 9600);
    EXPECT_EQ(m_listener.disconnected, 0);

    m_link.reset();
    EXPECT_EQ(BtKit::Count("Serial.Close"), 1);
}

TEST_F(BluetoothSerialPortTest, APortNameIsNeverAPath)
{
    // Each refused name must give null and also add one "Serial.Open 0" to the kit's count, hence
    // 4.
    for (const wchar_t* name : {L"..\\COM1", L"C:\\Windows\\win.ini", L"COM1/x", L""}) {
        EXPECT_EQ(m_bt->OpenSerialPort(name), nullptr);
    }
    EXPECT_EQ(BtKit::Count("Serial.Open 0"), 4);
}

} // namespace
