// The Bluetooth roads to a Zav device: search, pair with the PIN, connect, and a Zav driver on
// the new link authenticates with the virtual device and reads its versions; the same over the
// serial-port client on a COM port whose far end is the virtual device.
#include "Quillon/link/win32/BTFramework6a.h"
#include "Quillon/link/win32/BluetoothUser.h"
#include "win/support/BtKitHarness.h"
#include "win/support/PortDevice.h"
#include "win/support/PtyPeer.h"
#include "win/support/WinTestHarness.h"
#include "win/support/ZavDeviceAnswers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Takes a Zav driver to the virtual device by two routes, both ending in the same check on an
// ISerialInterface. The Bluetooth route goes step by step: the API is loaded, a radio selected and
// the search finished before the device list is read, the device paired and the link connected.
// The serial route joins two pseudo-terminal ports and puts the device on one and the link on the
// other. Both release the link before the framework and then expect a single counted close.
class SearchDone : public CBluetoothUser
{
public:
    void OnDiscoveryFinished() override { finished = true; }
    bool finished = false;
};

TEST(BluetoothZav, SearchPairConnectAndTalkToTheDevice)
{
    ASSERT_TRUE(BtKit::Register());
    ASSERT_TRUE(BtKit::Configure("radio=3,Desk radio;"
                                 "device=Talvenex Zav,00:0D:18:A0:00:01,0,zav,pin=4711;"
                                 "search-time=20"));
    SearchDone search;
    auto bt = std::make_unique<CBTFramework6a>();
    // The listener is declared before the framework object, so it outlives it, and is set before
    // the search starts so that the finish cannot be missed.
    bt->m_pUser = &search;
    bt->Init();
    bt->LoadApiAsync();
    ASSERT_TRUE(PumpUntil([&] { return bt->IsApiLoaded(); }));

    std::vector<BTRadioEntry> radios;
    ASSERT_TRUE(bt->GetRadios(radios));
    ASSERT_EQ(radios.size(), 1u);
    ASSERT_TRUE(bt->SelectRadio(radios[0]));
    ASSERT_TRUE(bt->StartDiscovery());
    ASSERT_TRUE(PumpUntil([&] { return search.finished; }));
    std::vector<BTDeviceEntry> devices;
    ASSERT_TRUE(bt->GetDevices(devices));
    ASSERT_EQ(devices.size(), 1u);
    // Not yet paired, so the PIN exchange below has something to do.
    ASSERT_FALSE(devices[0].paired);
    EXPECT_TRUE(bt->PairDevice(devices[0], L"4711"));
    std::unique_ptr<ISerialInterface> link(bt->ConnectDevice(devices[0]));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(BtKit::Count("WidComm.Open 1"), 1);

    ExpectTheZavDeviceAnswers(link.get());
    link.reset();
    bt.reset();
    EXPECT_EQ(BtKit::Count("WidComm.Close"), 1);
}

TEST(BluetoothZav, OverASerialPortToTheDevice)
{
    if (!CPtyPeer::Available()) {
        GTEST_SKIP() << "pseudo-terminal ports need Wine";
    }
    CPtyPeer cable;
    ASSERT_TRUE(
        cable.Start(40 + static_cast<int>(GetCurrentProcessId() % 200), CPtyPeer::Mode::Pair));
    CPortDevice device;
    // The device listens on its end before the link is opened, so the driver's first request finds
    // someone there.
    ASSERT_TRUE(device.Open(cable.OtherPortName()));

    ASSERT_TRUE(BtKit::Register());
    ASSERT_TRUE(BtKit::Configure("radio=1,R"));
    auto bt = std::make_unique<CBTFramework6a>();
    bt->Init();
    std::unique_ptr<ISerialInterface> link(bt->OpenSerialPort(cable.PortName().c_str()));
    ASSERT_NE(link, nullptr);
    ExpectTheZavDeviceAnswers(link.get());
    link.reset();
    bt.reset();
    EXPECT_EQ(BtKit::Count("Serial.Close"), 1);
}

} // namespace
