// The Bluetooth links over the stand-in kit's simulated connections, and the event sink they hear
// the kit through.
#include "Quillon/link/win32/BTF6aSerialClient.h"
#include "Quillon/link/win32/BTFramework6a.h"
#include "Quillon/link/win32/BluetoothUser.h"
#include "win/support/BluetoothManagerSeam.h"
#include "win/support/BtKitHarness.h"
#include "win/support/WinTestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Counts the notifications of a link.
class RecordingListener : public ISerialInterfaceUser
{
public:
    void OnDataAvailable() override { ++data; }
    void OnSpareEvent() override { ++spare; }
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }

    std::atomic<int> data{0};
    std::atomic<int> spare{0};
    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
};

// Overrides just the search's end; other notifications fall to the base class. The flag is not
// cleared by Connect, so a test that watches for a later search end has to set it back to false
// first.
class SearchDone : public CBluetoothUser
{
public:
    void OnDiscoveryFinished() override { finished = true; }
    bool finished = false;
};

// Runs each test over one link of the Microsoft stack. Connect leaves the kit's OnConnect waiting
// in the message queue, so a test decides, by when it calls Listen and when it pumps, which events
// its listener hears.
class BluetoothLinkTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(BtKit::Register()); }

    void TearDown() override
    {
        // The link goes before the manager that handed it out. Both go while m_listener and
        // m_search, which they point to, still exist.
        m_link.reset();
        m_bt.reset();
    }

    // A Microsoft-stack link to one paired device: `device` is its far end and options.
    void Connect(const std::string& device)
    {
        // `device` ends the device record, so options after its first comma belong to that device:
        // Connect("none,drop-after=1") gives "device=Zav,00:0D:18:00:00:09,1,none,drop-after=1",
        // and the search-time that follows is a setting of its own.
        const std::string settings =
            "radio=1,Radio;device=Zav,00:0D:18:00:00:09,1," + device + ";search-time=10";
        ASSERT_TRUE(BtKit::Configure(settings.c_str()));
        m_bt = std::make_unique<CBTFramework6a>();
        // Set before the search starts, because the wait below ends through this user's
        // notification.
        m_bt->m_pUser = &m_search;
        m_bt->Init();
        m_bt->LoadApiAsync();
        ASSERT_TRUE(PumpUntil([&] { return m_bt->IsApiLoaded(); }));
        std::vector<BTRadioEntry> radios;
        // Listing the radios drops a selected radio, so it has to come before SelectRadio.
        m_bt->GetRadios(radios);
        ASSERT_TRUE(m_bt->SelectRadio(0));
        ASSERT_TRUE(m_bt->StartDiscovery());
        // ConnectDevice refuses while a search runs, and the device it looks up by index is listed
        // when the search ends.
        ASSERT_TRUE(PumpUntil([&] { return m_search.finished; }));
        ISerialInterface* link = m_bt->ConnectDevice(0);
        ASSERT_NE(link, nullptr);
        // Radio type 1 is the Microsoft stack, so the cast must succeed; another stack's link
        // would give null and fail the next assertion. The tests need the concrete type to reach
        // its event sink.
        m_link.reset(dynamic_cast<CBTF6aMicrosoftClient*>(link));
        ASSERT_NE(m_link, nullptr);
    }

    // Separate from Connect so that a test can leave the link without a listener. Called straight
    // after Connect it still catches OnConnect, which is delivered at the next pump.
    void Listen() { m_link->m_pUser = &m_listener; }

    int Write(const char* text)
    {
        // The length leaves out the terminating zero, so the expected result for "hello" is 5.
        return m_link->Write(reinterpret_cast<const BYTE*>(text), static_cast<int>(strlen(text)));
    }

    // The user and the listener are declared ahead of the manager and the link, so they are
    // destroyed after them.
    SearchDone m_search;
    RecordingListener m_listener;
    std::unique_ptr<CBTFramework6a> m_bt;
    std::unique_ptr<CBTF6aMicrosoftClient> m_link;
};

TEST_F(BluetoothLinkTest, CarriesBytesBothWaysAndReportsTheirArrival)
{
    Connect("echo");
    Listen();
    ASSERT_TRUE(PumpUntil([&] { return m_listener.connected == 1; }));
    EXPECT_TRUE(m_link->m_bConnected);
    EXPECT_EQ(Write("hello"), 5);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.data > 0; }));
    // The arrival event does not say how many bytes came, so the count is waited for as well
    // before reading.
    ASSERT_TRUE(PumpUntil([&] { return m_link->BytesAvailable() == 5; }));
    BYTE buffer[16] = {};
    EXPECT_EQ(m_link->Read(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "hello");
    EXPECT_EQ(m_link->BytesAvailable(), 0);
}

TEST_F(BluetoothLinkTest, NeverReadsMoreThanAsked)
{
    // With four bytes waiting and overreport=6 the kit claims 4 + 6 = 10. Both the available count
    // and the result of Read have to stay at the true 4, or a caller would take bytes beyond those
    // it asked for.
    Connect("echo,overreport=6");
    EXPECT_EQ(Write("abcd"), 4);
    ASSERT_TRUE(PumpUntil([&] { return m_link->BytesAvailable() == 4; }));
    BYTE buffer[8] = {};
    EXPECT_EQ(m_link->Read(buffer, 4), 4) << "the kit said 10";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abcd");
}

TEST_F(BluetoothLinkTest, AReadThatTimesOutGivesNothing)
{
    // A "none" device sends nothing back, so Read runs into its timeout, which must come out as 0
    // bytes and not as an error value.
    Connect("none");
    BYTE buffer[8];
    EXPECT_EQ(m_link->Read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(m_link->BytesAvailable(), 0);
}

TEST_F(BluetoothLinkTest, WithoutAListenerEventsChangeOnlyTheFlags)
{
    Connect("none,drop-after=1");
    // The kit has connected, but the flag follows the OnConnect event, which has not been pumped
    // yet.
    EXPECT_FALSE(m_link->m_bConnected);
    // load() gives the lambda a plain value to return; the atomic itself cannot be copied out.
    ASSERT_TRUE(PumpUntil([&] { return m_link->m_bConnected.load(); }));
    EXPECT_EQ(Write("x"), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_link->m_bConnected; }));
    // A dropped device clears m_bConnected but leaves m_bOpen, which tells the link that the kit
    // connection still has to be closed.
    EXPECT_TRUE(m_link->m_bOpen);
    Listen(); // a listener that comes later hears nothing of the past
    PumpMessages();
    EXPECT_EQ(m_listener.connected + m_listener.disconnected + m_listener.data, 0);
}

TEST_F(BluetoothLinkTest, AnErrorAfterTheConnectTellsTheListenerButKeepsTheFlag)
{
    // The second byte written triggers the error, so Write("xy") still succeeds in full and the
    // loss shows in the next write.
    Connect("none,error-after=2");
    Listen();
    ASSERT_TRUE(PumpUntil([&] { return m_listener.connected == 1; }));
    EXPECT_EQ(Write("xy"), 2);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.disconnected == 1; }));
    // The listener hears an error as a disconnect, yet the flag stays set: it is OnDisconnect that
    // clears it, as the next test shows.
    EXPECT_TRUE(m_link->m_bConnected);
    EXPECT_EQ(Write("z"), 0) << "the connection is lost";
}

TEST_F(BluetoothLinkTest, ADisconnectClearsTheFlagAndTellsTheListener)
{
    Connect("none,drop-after=1");
    Listen();
    ASSERT_TRUE(PumpUntil([&] { return m_listener.connected == 1; }));
    EXPECT_EQ(Write("x"), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.disconnected == 1; }));
    EXPECT_FALSE(m_link->m_bConnected);
}

TEST_F(BluetoothLinkTest, OnWriteRaisesNothing)
{
    Connect("none");
    Listen();
    // Taking OnConnect out of the queue first leaves OnWrite as the event under test in the pump
    // below.
    ASSERT_TRUE(PumpUntil([&] { return m_listener.connected == 1; }));
    EXPECT_EQ(Write("abc"), 3);
    PumpMessages(); // the kit's OnWrite was queued by the write
    EXPECT_EQ(m_listener.data, 0);
    EXPECT_EQ(m_listener.disconnected, 0);
    EXPECT_EQ(m_listener.spare, 0);
    EXPECT_EQ(m_listener.connected, 1);
}

TEST_F(BluetoothLinkTest, DeletingALinkWhoseDeviceDroppedClosesTheKitConnectionOnce)
{
    Connect("none,drop-after=1");
    Listen();
    // Written without waiting for OnConnect; the connect and the drop are then delivered by the
    // same wait, in turn.
    EXPECT_EQ(Write("x"), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.disconnected == 1; }));
    m_link.reset();
    // The drop left the link open, so its destructor makes the one Close call that the journal
    // shows.
    EXPECT_EQ(BtKit::Count("Microsoft.Close"), 1);
}

TEST_F(BluetoothLinkTest, DeletingALinkAfterCloseDoesNotCloseAgain)
{
    Connect("echo");
    m_link->Close();
    // Close clears both flags itself, with no event pumped. The second Close and the destructor
    // then find nothing open and leave the kit alone.
    EXPECT_FALSE(m_link->m_bOpen);
    EXPECT_FALSE(m_link->m_bConnected);
    m_link->Close();
    m_link.reset();
    EXPECT_EQ(BtKit::Count("Microsoft.Close"), 1);
}

TEST_F(BluetoothLinkTest, ADeletedLinkHearsNoEventStillQueued)
{
    Connect("echo");
    Listen();
    EXPECT_EQ(Write("ping"), 4);
    // WaitUntil, not PumpUntil: the bytes must arrive while their events stay undelivered. Pumping
    // here would hand them to the listener and leave nothing to test.
    ASSERT_TRUE(WaitUntil([&] { return m_link->BytesAvailable() == 4; }));
    // OnConnect, OnWrite and OnRead wait in the queue; the link goes first.
    m_link.reset();
    PumpMessages();
    EXPECT_EQ(m_listener.connected + m_listener.data, 0);
}

// A kit that still holds a sink after its owner let go of it (say, it copied its sinks before the
// Unadvise) and fires through it: the events reach neither the deleted link nor the manager.
TEST_F(BluetoothLinkTest, ASinkTheKitStillHoldsReachesNoOwnerAfterUnadvise)
{
    Connect("echo");
    Listen();
    ASSERT_TRUE(PumpUntil([&] { return m_listener.connected == 1; }));
    CBTF6aMicrosoftClient::Sink* linkSink = m_link->m_pEvents;
    CBTFramework6a::DiscoverySink* discoverySink = BluetoothManagerSeam::DiscoverySink(*m_bt);
    ASSERT_NE(linkSink, nullptr);
    ASSERT_NE(discoverySink, nullptr);
    // These references play the kit's part: they keep both sinks alive after the link and the
    // manager have given theirs back.
    linkSink->AddRef();
    discoverySink->AddRef();
    m_link.reset();
    m_bt->Uninit();
    // Connect's own search set this flag, so it is cleared to make a late notification visible.
    m_search.finished = false;
    // Letting go of a sink clears its owner pointer, and this is what makes a late Invoke harmless
    // to the deleted link.
    EXPECT_EQ(linkSink->m_pOwner, nullptr);
    EXPECT_EQ(discoverySink->m_pOwner, nullptr);

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // Without an owner the sink answers S_OK before looking at arguments, so an empty argument
    // list will do for every id.
    for (DISPID id : {dispidOnConnect, dispidOnDisconnect, dispidOnError, dispidOnRead}) {
        EXPECT_EQ(
            linkSink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            S_OK);
    }
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    DISPPARAMS complete = {args, nullptr, 2, 0};
    EXPECT_EQ(discoverySink->Invoke(dispidOnDiscoveryComplete, IID_NULL, 0, DISPATCH_METHOD,
                                    &complete, nullptr, nullptr, nullptr),
              S_OK);
    // Still the one connect from before the link was deleted.
    EXPECT_EQ(m_listener.connected, 1);
    EXPECT_EQ(m_listener.disconnected + m_listener.data, 0);
    EXPECT_FALSE(m_search.finished);

    // Zero shows that the test held the last reference, so neither owner nor kit kept one.
    EXPECT_EQ(linkSink->Release(), 0u);
    EXPECT_EQ(discoverySink->Release(), 0u);
}

TEST_F(BluetoothLinkTest, SetBaudRateKeepsTheConnectionsRate)
{
    Connect("echo");
    // The call answers with the rate asked for, and the echo afterwards shows that the connection
    // still carries bytes.
    EXPECT_EQ(m_link->SetBaudRate(9600), 9600);
    EXPECT_EQ(m_link->IsBluetooth(), 1);
    EXPECT_EQ(Write("ok"), 2);
    ASSERT_TRUE(PumpUntil([&] { return m_link->BytesAvailable() == 2; })) << "still 115200";
}

// The sink's COM identity: only its own interfaces, each taking a reference.
struct SinkOwner
{
    HRESULT Handle(TEventHandler<SinkOwner, IBFMicrosoftClientX, IBFMicrosoftClientXEvents>*,
                   DISPID dispId, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
    {
        last = dispId;
        // S_FALSE differs from the S_OK a sink gives when it has no owner, so the test can tell
        // that the result came from here.
        return S_FALSE;
    }
    DISPID last = 0;
};

TEST(BluetoothEventSink, AnswersOnlyForItsOwnInterfaces)
{
    typedef TEventHandler<SinkOwner, IBFMicrosoftClientX, IBFMicrosoftClientXEvents> Sink;
    SinkOwner owner;
    // Held by its reference count, which starts at 1 for the creator; the last Release ends it,
    // not a delete.
    Sink* sink = new Sink(&owner, &SinkOwner::Handle);
    ASSERT_EQ(sink->m_refCount, 1);

    // Starts non-null so that the clearing of the pointer on a refused query can be seen.
    void* object = &owner;
    EXPECT_EQ(sink->QueryInterface(IID_IConnectionPoint, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Another stack's event interface is refused too, even though it is also a dispatch interface.
    EXPECT_EQ(sink->QueryInterface(__uuidof(IBFWidCommClientXEvents), &object), E_NOINTERFACE);
    EXPECT_EQ(sink->m_refCount, 1);

    for (REFIID iid : {IID_IUnknown, IID_IDispatch, __uuidof(IBFMicrosoftClientXEvents)}) {
        object = nullptr;
        EXPECT_EQ(sink->QueryInterface(iid, &object), S_OK);
        // All three ids lead to the same pointer. Each success adds a reference, 1 to 2, which the
        // Release below takes back before the next id.
        EXPECT_EQ(object, static_cast<IDispatch*>(sink));
        EXPECT_EQ(sink->m_refCount, 2);
        EXPECT_EQ(sink->Release(), 1u);
    }

    EXPECT_EQ(sink->GetTypeInfoCount(nullptr), E_NOTIMPL);
    EXPECT_EQ(sink->Invoke(dispidOnRead, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr,
                           nullptr),
              S_FALSE)
        << "the handler's result";
    EXPECT_EQ(owner.last, dispidOnRead);
    sink->Unadvise(); // not advised: nothing
    EXPECT_EQ(sink->Release(), 0u);
}

} // namespace
