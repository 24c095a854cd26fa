// The Bluetooth manager against the stand-in kit: loading, radios, search, pairing, connecting and
// opening serial ports, with the guards and failure rules of each.
#include "Quillon/link/win32/BTF6aSerialClient.h"
#include "Quillon/link/win32/BTFramework6a.h"
#include "Quillon/link/win32/BluetoothUser.h"
#include "framework/core/Thread.h"
#include "win/support/BluetoothManagerSeam.h"
#include "win/support/BtKitHarness.h"
#include "win/support/WinTestHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One radio, an unpaired device (PIN 1234) and a paired one; searches take 20 ms.
const char kDesk[] = "radio=1,Desk radio;"
                     "device=Talvenex A,00:0D:18:00:00:01,0,none,pin=1234;"
                     "device=Phone,00:0D:18:00:00:02,1,none;"
                     "search-time=20";

// Records the manager's notifications in order.
class RecordingUser : public CBluetoothUser
{
public:
    // Each notification adds a word and a space, so one comparison checks both order and number: a
    // normal search reads "started found finished ".
    void OnDiscoveryStarted() override { events += "started "; }
    void OnDevicesFound() override { events += "found "; }
    void OnDiscoveryFinished() override
    {
        events += "finished ";
        ++finished;
    }

    std::string events;
    // Counted apart from `events`, so that a wait still works after a test has cleared the text.
    int finished = 0;
};

// A device collection of the test's own, for completion events the kit does not send.
class CEmptyDevices : public IBFBluetoothDevicesX
{
public:
    // Follows the COM rule that a successful query adds a reference and a refused one clears the
    // pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, __uuidof(IBFBluetoothDevicesX))) {
            *object = static_cast<IBFBluetoothDevicesX*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Does not delete at zero, because the object lives on the test's stack. The count is kept
    // just so that the test can compare it.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // The IDispatch members are refused, so this collection can be read through its own two
    // getters but not by name or dispatch id.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override
    {
        *count = 0;
        return S_OK;
    }
    // With a count of 0 there is no item to ask for, so any request fails.
    HRESULT STDMETHODCALLTYPE get_Items(LONG, IBFBluetoothDeviceX**) override { return E_FAIL; }

    // Starts at 1 for the test itself; a final value of 1 means that the manager released as often
    // as it added.
    ULONG refs = 1;
};

// Turns the engine's text into a std::string, which compares with plain literals and prints
// readably when a check fails.
std::string Narrow(const CString& text)
{
    std::string narrow;
    text.ToLatin1(narrow);
    return narrow;
}

// Drives a whole manager over a kit set up by text settings. Tests check three things: what the
// manager returns, what its user hears, and which calls reach the kit's journal. The journal is
// emptied by BtKit::Configure, so counts run from the last Start or Configure.
class BluetoothManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(BtKit::Register()); }

    void TearDown() override
    {
        // A link has to go before the manager that made it, and both before m_user, which the
        // manager points to.
        m_link.reset();
        m_bt.reset();
    }

    // A manager initialised over the kit with `settings`, its stacks loaded unless `load` is
    // false.
    void Start(const char* settings, bool load = true)
    {
        // The kit reads its world from these settings, and Init already creates kit objects from
        // it (a "missing=" class is refused there), so they have to be in place first.
        ASSERT_TRUE(BtKit::Configure(settings));
        m_bt = std::make_unique<CBTFramework6a>();
        m_bt->m_pUser = &m_user;
        m_bt->Init();
        // With `load` false the test starts the loader itself, or checks what works without it.
        if (load) {
            m_bt->LoadApiAsync();
            ASSERT_TRUE(PumpUntil([&] { return m_bt->IsApiLoaded(); }));
        }
    }

    // Listing has a side effect: it drops the selected radio. A test that calls this has to select
    // again before it searches or connects.
    std::vector<BTRadioEntry> Radios()
    {
        std::vector<BTRadioEntry> radios;
        EXPECT_TRUE(m_bt->GetRadios(radios));
        return radios;
    }

    std::vector<BTDeviceEntry> Devices()
    {
        std::vector<BTDeviceEntry> devices;
        // An empty list is still a success; the result does not tell whether there are devices.
        EXPECT_TRUE(m_bt->GetDevices(devices));
        return devices;
    }

    // Selects radio 0 and waits for a whole search.
    void Search()
    {
        Radios();
        ASSERT_TRUE(m_bt->SelectRadio(0));
        // Taken before the start so that a second search in the same test waits for its own end:
        // with one already finished, the wait holds at 2, not at once.
        const int finished = m_user.finished;
        ASSERT_TRUE(m_bt->StartDiscovery());
        ASSERT_TRUE(PumpUntil([&] { return m_user.finished > finished; }));
    }

    // Hands the discovery sink an OnDiscoveryComplete whose Devices argument is `devices`.
    void Complete(const VARIANT& devices)
    {
        VARIANT args[2];
        // A COM argument array holds the arguments in reverse order, so index 0 is the last
        // parameter, here Devices. The plain copy adds no reference, which keeps the caller's
        // count exact.
        args[0] = devices;
        VariantInit(&args[1]);
        DISPPARAMS params = {args, nullptr, 2, 0};
        CBTFramework6a::DiscoverySink* sink = BluetoothManagerSeam::DiscoverySink(*m_bt);
        ASSERT_NE(sink, nullptr);
        // Called directly and not through the queue, so the user has been notified by the time
        // Complete returns.
        EXPECT_EQ(sink->Invoke(dispidOnDiscoveryComplete, IID_NULL, 0, DISPATCH_METHOD, &params,
                               nullptr, nullptr, nullptr),
                  S_OK);
    }

    RecordingUser m_user;
    std::unique_ptr<CBTFramework6a> m_bt;
    // Held by the common interface, because the class of the link depends on the radio's stack. It
    // is declared after m_bt and so destroyed before it.
    std::unique_ptr<ISerialInterface> m_link;
};

// COM finds classes and interfaces by these identifiers at run time. A wrong digit would still
// compile and would show up as an object that cannot be created or queried, so each is compared
// with its written form.
TEST(BluetoothKitIdentifiers, AreTheKitsOwn)
{
    struct Case
    {
        GUID guid;
        const wchar_t* text;
    } cases[] = {
        {CLSID_BFAPIX, L"{67B73B2E-48D1-4346-80F5-FF738143CB93}"},
        {__uuidof(IBFAPIX), L"{E642F083-8E07-41D6-AC9F-53947E84175D}"},
        {CLSID_BFBluetoothDiscoveryX, L"{0218028B-AD6A-4335-89BE-63E8F7D4442B}"},
        {__uuidof(IBFBluetoothDiscoveryX), L"{713A0501-BA53-4035-8CEA-F69B9723D401}"},
        {CLSID_BFSerialPortMonitorX, L"{9631562A-7D68-45B2-8F19-18DECA281E99}"},
        {__uuidof(IBFSerialPortMonitorX), L"{82909E21-804D-487F-8EA3-5BC90D8149C1}"},
        {CLSID_BFBlueSoleilClientX, L"{8BD8F4CD-34B3-48EE-AFD7-23E2D57AEFDD}"},
        {__uuidof(IBFBlueSoleilClientX), L"{9DC6FCD3-BB6C-4277-88F6-885D5A1FE400}"},
        {CLSID_BFWidCommClientX, L"{4B921D92-34EE-4065-A599-D4FCA640D905}"},
        {__uuidof(IBFWidCommClientX), L"{A74E060B-617E-4DAC-A059-518DCC53D9DB}"},
        {CLSID_BFMicrosoftClientX, L"{8E23B119-408C-4415-814F-BEA796371346}"},
        {__uuidof(IBFMicrosoftClientX), L"{C8982711-C7E1-44CF-8F18-A600129D6EB7}"},
        {CLSID_BFSerialClientX, L"{2B381300-21B9-4186-B235-B99730BEFC34}"},
        {__uuidof(IBFSerialClientX), L"{E89FF153-B302-479C-9078-C1B3B21B28ED}"},
        {__uuidof(IBFBluetoothDevicesX), L"{4E12F12F-1317-4B3F-8154-633F6B66FE27}"},
        {__uuidof(IBFBluetoothDiscoveryXEvents), L"{AFEA345F-E441-4A47-95E0-2B9A15EBFC6A}"},
        {__uuidof(IBFBlueSoleilClientXEvents), L"{2C0E1E1A-2721-4ACC-9C7A-B57ECF89130A}"},
        {__uuidof(IBFWidCommClientXEvents), L"{4C1B5669-D338-4AD6-BC21-8DD9C568ACEB}"},
        {__uuidof(IBFMicrosoftClientXEvents), L"{9B66B892-382A-4633-85CF-004CA2921E56}"},
        {__uuidof(IBFSerialClientXEvents), L"{4A8F7047-DEFC-4527-BD73-8FC3D474AE1F}"},
    };
    for (const Case& c : cases) {
        // The braced form takes 38 characters and a terminator, well within 64. StringFromGUID2
        // returns 0 when the buffer is too small, and it writes capitals, as the table must.
        wchar_t text[64] = {};
        ASSERT_GT(StringFromGUID2(c.guid, text, 64), 0);
        EXPECT_STREQ(text, c.text);
    }
}

// Without settings of the test's own the kit reads QUILLON_BTKIT, else btkit.ini beside it.
TEST_F(BluetoothManagerTest, TheKitTakesItsSettingsFromTheEnvironmentOrItsFile)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring ini(path, length);
    // Keeps the path up to and including its last separator. Without a separator npos + 1 wraps to
    // 0, which leaves the bare file name.
    ini = ini.substr(0, ini.find_last_of(L"\\/") + 1) + L"btkit.ini";
    struct Case
    {
        const char* environment;
        const char* file;
        const char* radio;
    } cases[] = {
        {"radio=2,From the environment", "radio=3,From the file", "Toshiba - From the environment"},
        {nullptr, "radio=3,From the file", "WidComm - From the file"},
    };
    for (const Case& c : cases) {
        // A null value removes the variable, and removing one that is not set reports failure, so
        // the result counts just when there is a value to set.
        ASSERT_TRUE(SetEnvironmentVariableA("QUILLON_BTKIT", c.environment) ||
                    c.environment == nullptr);
        HANDLE file =
            CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, c.file, static_cast<DWORD>(strlen(c.file)), &written, nullptr);
        // The file was opened without sharing, so the kit could not read it before this handle is
        // closed.
        CloseHandle(file);

        m_bt = std::make_unique<CBTFramework6a>();
        // Null means no settings of the test's own. It comes before Init, which is when the kit
        // looks for them.
        ASSERT_TRUE(BtKit::Configure(nullptr));
        m_bt->Init();
        const std::vector<BTRadioEntry> radios = Radios();
        // The manager, the file and the variable are cleared away before the checks, so that a
        // failed one does not leave them behind for later tests.
        m_bt.reset();
        DeleteFileW(ini.c_str());
        SetEnvironmentVariableA("QUILLON_BTKIT", nullptr);
        ASSERT_EQ(radios.size(), 1u);
        EXPECT_EQ(Narrow(radios[0].text), c.radio);
    }
    // Each entry breaks one part of the grammar: a radio type that is no number, a paired value of
    // 2, an unknown far end, a negative count, and a key without its value.
    for (const char* wrong : {"radio=one,R", "device=A,00:01,2,none", "device=A,00:01,0,toaster",
                              "device=A,00:01,0,none,drop-after=-1", "search-time"}) {
        EXPECT_FALSE(BtKit::Configure(wrong)) << wrong;
    }
}

TEST_F(BluetoothManagerTest, LoadsTheStacksOncePerRun)
{
    Start(kDesk);
    // The API is loaded by now, so this call must not start a second load. Waiting for the loader
    // gives a stray one time to reach the journal before it is read.
    m_bt->LoadApiAsync();
    BluetoothManagerSeam::WaitForLoader(*m_bt);
    EXPECT_EQ(BtKit::Lines("Load"), "Load\nLoad done\n");
    EXPECT_TRUE(m_bt->IsApiLoaded());
}

TEST_F(BluetoothManagerTest, AFailedLoadIsNeverReported)
{
    Start("radio=1,Desk radio;load-fails", false);
    m_bt->LoadApiAsync();
    // Waits on the loader itself, because IsApiLoaded stays false after a failure and a wait for
    // it would run out.
    BluetoothManagerSeam::WaitForLoader(*m_bt);
    EXPECT_EQ(BtKit::Count("Load failed"), 1);
    EXPECT_FALSE(m_bt->IsApiLoaded());
}

TEST_F(BluetoothManagerTest, TheEndOfTheRunWaitsForALoadUnderWay)
{
    Start("radio=1,Desk radio;load-delay=300", false);
    // The load takes 300 ms and the manager is destroyed right after starting it, so the
    // destructor meets a loader that is still at work.
    m_bt->LoadApiAsync();
    m_bt.reset();
    // The stack manager is given back only after its Load has returned.
    EXPECT_EQ(BtKit::Lines("Load") + BtKit::Lines("~BFAPIX"), "Load\nLoad done\n~BFAPIX\n");
    // The comparison above joins two separate look-ups and so cannot show their order; the
    // positions in the whole journal do.
    const std::string journal = BtKit::Journal();
    EXPECT_LT(journal.find("Load done"), journal.find("~BFAPIX"));
}

TEST_F(BluetoothManagerTest, GetRadiosBeforeInitIsEmpty)
{
    m_bt = std::make_unique<CBTFramework6a>();
    // Starts with two entries so that the emptying can be seen. Before Init the call still reports
    // success.
    std::vector<BTRadioEntry> radios(2);
    EXPECT_TRUE(m_bt->GetRadios(radios));
    EXPECT_TRUE(radios.empty());
}

TEST_F(BluetoothManagerTest, WithoutADiscoveryObjectNothingIsListedNorSearched)
{
    // The load is still waited for here, so the stacks load even when the discovery object could
    // not be created.
    Start("radio=1,Desk radio;missing=BFBluetoothDiscoveryX");
    EXPECT_EQ(BtKit::Count("Create BFBluetoothDiscoveryX refused"), 1);
    EXPECT_EQ(BluetoothManagerSeam::Discovery(*m_bt), nullptr);
    EXPECT_EQ(BluetoothManagerSeam::DiscoverySink(*m_bt), nullptr);
    EXPECT_TRUE(Radios().empty());
    EXPECT_FALSE(m_bt->SelectRadio(0));
    EXPECT_FALSE(m_bt->StartDiscovery());
    // The journal is matched from the start of a line: the refused "Create BFBluetoothDiscoveryX"
    // line counted above does not count here.
    EXPECT_EQ(BtKit::Count("Discovery"), 0);
}

TEST_F(BluetoothManagerTest, ListsEachRadioWithItsStackName)
{
    Start("radio=0,Zero;radio=1,One;radio=2,Two;radio=3,Three;radio=4,Four");
    const std::vector<BTRadioEntry> radios = Radios();
    // The number in a radio setting picks the stack name. An unknown stack, 4, has an empty name
    // but keeps the separator, hence " - Four".
    const char* expected[] = {"BlueSoleil - Zero", "Microsoft - One", "Toshiba - Two",
                              "WidComm - Three", " - Four"};
    ASSERT_EQ(radios.size(), 5u);
    for (size_t i = 0; i < radios.size(); ++i) {
        EXPECT_EQ(Narrow(radios[i].text), expected[i]);
        // The index is the radio's place in the list, the value that SelectRadio takes.
        EXPECT_EQ(radios[i].index, static_cast<int>(i));
    }
}

TEST_F(BluetoothManagerTest, SelectRadioRefusesABadIndexAndKeepsTheSelectionDuringASearch)
{
    Start("radio=1,One;radio=3,Two;search-time=200");
    // Two radios make 0 and 1 valid, so 2 is the first index past the end.
    EXPECT_FALSE(m_bt->SelectRadio(2)); // the count
    EXPECT_EQ(BluetoothManagerSeam::Radio(*m_bt), nullptr);
    EXPECT_FALSE(m_bt->SelectRadio(-1));
    EXPECT_EQ(BluetoothManagerSeam::Radio(*m_bt), nullptr);

    ASSERT_TRUE(m_bt->SelectRadio(0));
    // Compared by address later on: a refused call must leave this very object selected, not
    // merely some radio.
    IBFBluetoothRadioX* selected = BluetoothManagerSeam::Radio(*m_bt);
    ASSERT_TRUE(m_bt->StartDiscovery());
    EXPECT_FALSE(m_bt->SelectRadio(1));
    EXPECT_EQ(BluetoothManagerSeam::Radio(*m_bt), selected);
    // The overload that takes an entry obeys the same guard as the one that takes an index.
    EXPECT_FALSE(m_bt->SelectRadio(BTRadioEntry{L"", 1}));
    EXPECT_EQ(BluetoothManagerSeam::Radio(*m_bt), selected);
}

TEST_F(BluetoothManagerTest, GetRadiosAndGetSerialPorts)
{
    Start(kDesk);
    ASSERT_TRUE(m_bt->SelectRadio(0));
    // Starts with one empty entry. Were it left in the list, its first three characters would not
    // be "COM" and the loop would fail.
    std::vector<CString> ports(1);
    EXPECT_TRUE(m_bt->GetSerialPorts(ports));
    // Which ports exist depends on the machine, so the form of each name is checked and an empty
    // list passes.
    for (const CString& port : ports) {
        EXPECT_EQ(port.Left(3), CString(L"COM"));
    }
    EXPECT_NE(BluetoothManagerSeam::Radio(*m_bt), nullptr) << "listing ports keeps the radio";
    Radios();
    EXPECT_EQ(BluetoothManagerSeam::Radio(*m_bt), nullptr) << "listing radios drops the radio";
}

TEST_F(BluetoothManagerTest, StartDiscoveryNeedsARadioAndAsksTheKitOncePerSearch)
{
    Start("radio=1,Desk radio;search-time=100");
    // No radio is selected yet, so the call fails before it reaches the kit.
    EXPECT_FALSE(m_bt->StartDiscovery());
    EXPECT_EQ(BtKit::Count("Discovery"), 0);

    ASSERT_TRUE(m_bt->SelectRadio(0));
    EXPECT_TRUE(m_bt->StartDiscovery());
    // Starting again during a search reports success but joins the search under way; the journal
    // holds a single request.
    EXPECT_TRUE(m_bt->StartDiscovery());
    EXPECT_EQ(BtKit::Lines("Discovery"), "Discovery Desk radio async\n");
    ASSERT_TRUE(PumpUntil([&] { return m_user.finished == 1; }));
    EXPECT_FALSE(BluetoothManagerSeam::Discovering(*m_bt));
}

TEST_F(BluetoothManagerTest, ASearchReportsItsDevicesWhenItEnds)
{
    Start(kDesk);
    Radios();
    ASSERT_TRUE(m_bt->SelectRadio(0));
    ASSERT_TRUE(m_bt->StartDiscovery());
    EXPECT_TRUE(Devices().empty()) << "nothing is listed while the search runs";
    ASSERT_TRUE(PumpUntil([&] { return m_user.finished == 1; }));
    // The devices are announced before the end of the search, so a user can read the list in
    // either notification.
    EXPECT_EQ(m_user.events, "started found finished ");

    const std::vector<BTDeviceEntry> devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(Narrow(devices[0].name), "Talvenex A");
    EXPECT_EQ(Narrow(devices[0].address), "00:0D:18:00:00:01");
    EXPECT_EQ(devices[0].index, 0);
    // The paired flag comes from the third field of the device setting: 0 for the first device, 1
    // for the phone.
    EXPECT_FALSE(devices[0].paired);
    EXPECT_EQ(Narrow(devices[1].name), "Phone");
    EXPECT_EQ(devices[1].index, 1);
    EXPECT_TRUE(devices[1].paired);
}

TEST_F(BluetoothManagerTest, ACompletionWithoutACollectionKeepsThePreviousDevices)
{
    Start(kDesk);
    Search();
    m_user.events.clear();
    // Makes the manager believe that a search is running, so that the check below can see the
    // completion end it.
    BluetoothManagerSeam::SetDiscovering(*m_bt);
    VARIANT empty;
    // An empty variant stands for a completion that carries no collection. The user then hears the
    // end but no "found ", and the two devices of the earlier search stay.
    VariantInit(&empty);
    Complete(empty);
    EXPECT_EQ(m_user.events, "finished ");
    EXPECT_FALSE(BluetoothManagerSeam::Discovering(*m_bt));
    EXPECT_EQ(Devices().size(), 2u);
}

TEST_F(BluetoothManagerTest, ACompletionWithNoDevicesEmptiesTheList)
{
    Start(kDesk);
    Search();
    m_user.events.clear();
    // A collection with a count of 0 is an answer, unlike a missing one: it is reported as found
    // and replaces the two old devices with none. It lives on the stack, so the manager must not
    // hold it past this test.
    CEmptyDevices none;
    VARIANT devices;
    devices.vt = VT_DISPATCH;
    devices.pdispVal = &none;
    Complete(devices);
    EXPECT_EQ(m_user.events, "found finished ");
    EXPECT_TRUE(Devices().empty());
    EXPECT_EQ(none.refs, 1u) << "no reference on the collection is kept";
}

TEST_F(BluetoothManagerTest, ASearchWithoutDevicesReportsAnEmptyList)
{
    Start("radio=1,Desk radio;search-time=10");
    Search();
    // A real search that finds nothing goes through the same three notifications as one with
    // devices.
    EXPECT_EQ(m_user.events, "started found finished ");
    EXPECT_TRUE(Devices().empty());
}

TEST_F(BluetoothManagerTest, ACollectionFailingPartWayKeepsTheDevicesReadAndEndsTheSearch)
{
    // Reading fails from index 2, the third device. A and B at 0 and 1 have been read by then and
    // are kept, and the search still ends normally for the user.
    Start("radio=1,R;device=A,00:00:00:00:00:01,0,none;device=B,00:00:00:00:00:02,0,none;"
          "device=C,00:00:00:00:00:03,0,none;devices-fail-from=2;search-time=10");
    Search();
    EXPECT_EQ(m_user.events, "started found finished ");
    EXPECT_FALSE(BluetoothManagerSeam::Discovering(*m_bt));
    const std::vector<BTDeviceEntry> devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(Narrow(devices[1].name), "B");
}

TEST_F(BluetoothManagerTest, PairDevice)
{
    Start(kDesk);
    Search();
    struct Case
    {
        int index;
        const wchar_t* pin;
        bool paired;
        // Empty means that the manager refused by itself, without asking the kit.
        const char* journal; // the kit's Pair call, if any
    } cases[] = {
        {-1, L"1234", false, ""},
        {2, L"1234", false, ""},
        {0, L"9999", false, "Pair 00:0D:18:00:00:01 9999\n"}, // prAuthenticationFailed
        {0, L"1234", true, "Pair 00:0D:18:00:00:01 1234\n"},  // prSuccess
        {0, L"1234", true, "Pair 00:0D:18:00:00:01 1234\n"},  // prAlreadyPaired
        {1, L"", true, "Pair 00:0D:18:00:00:02 \n"},          // prAlreadyPaired
    };
    // The cases build on each other: the wrong PIN has to come before the right one, and the
    // repeated right one finds the device already paired, which counts as success.
    for (const Case& c : cases) {
        ASSERT_TRUE(BtKit::Configure(kDesk)); // empties the journal; the world stays
        EXPECT_EQ(m_bt->PairDevice(c.index, c.pin), c.paired) << c.index;
        EXPECT_EQ(BtKit::Lines("Pair"), c.journal) << c.index;
    }
    // Pairing updates the list that the manager already holds; no new search is needed.
    EXPECT_TRUE(Devices()[0].paired);
}

TEST_F(BluetoothManagerTest, PairDeviceRefusesDuringASearch)
{
    Start("radio=1,R;device=A,00:00:00:00:00:01,0,none;search-time=200");
    // A first search fills the list, so index 0 is valid and the refusals below can come just from
    // the second search.
    Search();
    ASSERT_TRUE(m_bt->StartDiscovery());
    EXPECT_FALSE(m_bt->PairDevice(0, L"0000"));
    // The entry names a real device, so this overload too is refused because of the search.
    EXPECT_FALSE(m_bt->PairDevice(BTDeviceEntry(0, L"A", L"00:00:00:00:00:01", 0), L"0000"));
    EXPECT_EQ(BtKit::Count("Pair"), 0);
    EXPECT_EQ(m_bt->ConnectDevice(0), nullptr);
    EXPECT_EQ(BtKit::Count("Microsoft.Open"), 0);
}

// Which connection object each stack's radio connects through, with the members set on it.
TEST_F(BluetoothManagerTest, ConnectsThroughTheSelectedRadiosStack)
{
    struct Case
    {
        int stack;
        const char* client;
    } cases[] = {
        {0, "BlueSoleil"}, {1, "Microsoft"}, {2, "Microsoft"}, {3, "WidComm"}, {4, "Microsoft"}};
    for (const Case& c : cases) {
        const std::string settings = "radio=" + std::to_string(c.stack) +
                                     ",Radio X;device=Zav,00:0D:18:00:00:07,1,none;search-time=10";
        Start(settings.c_str());
        Search();
        m_link.reset(m_bt->ConnectDevice(0));
        ASSERT_NE(m_link, nullptr) << c.stack;
        EXPECT_EQ(m_link->IsBluetooth(), 1);
        const std::string client = c.client;
        // The whole text is compared, so the order counts too: every member has to be set on the
        // client before Open is called.
        EXPECT_EQ(BtKit::Lines(client + "."),
                  client + ".Address 00:0D:18:00:00:07\n" + client + ".Authentication 1\n" +
                      client + ".Radio Radio X\n" + client +
                      ".Service {00001101-0000-1000-8000-00805F9B34FB}\n" + client +
                      ".ReadTimeOut 10\n" + client + ".WriteTimeOut 10\n" + client +
                      ".WriteBuffer 32768\n" + client + ".Open 1\n")
            << c.stack;
        // The journal shows which kit object was used; the cast shows that the matching link class
        // was wrapped around it.
        switch (c.stack) {
        case 0:
            EXPECT_NE(dynamic_cast<CBTF6aBlueSoleilClient*>(m_link.get()), nullptr);
            break;
        case 3:
            EXPECT_NE(dynamic_cast<CBTF6aWidCommClient*>(m_link.get()), nullptr);
            break;
        default:
            EXPECT_NE(dynamic_cast<CBTF6aMicrosoftClient*>(m_link.get()), nullptr);
            break;
        }
        m_link.reset();
        m_bt.reset();
        // Emptied once the old manager is gone, so the next stack starts with no events and a
        // count of 0.
        m_user = RecordingUser();
    }
}

TEST_F(BluetoothManagerTest, ConnectDeviceRefusesABadIndexAndAnUnselectedRadio)
{
    Start(kDesk);
    Search();
    EXPECT_EQ(m_bt->ConnectDevice(-1), nullptr);
    EXPECT_EQ(m_bt->ConnectDevice(2), nullptr);
    // Device 1 is listed and paired, so the missing radio is what makes the next call fail.
    Radios(); // drops the selection
    EXPECT_EQ(m_bt->ConnectDevice(1), nullptr);
    EXPECT_EQ(BtKit::Count("Microsoft.Open"), 0);
}

TEST_F(BluetoothManagerTest, AnUnpairedDeviceConnectsOnceItIsPaired)
{
    Start(kDesk);
    Search();
    // This attempt does reach the kit, which refuses it, and is the "Microsoft.Open 0" in the
    // journal below.
    EXPECT_EQ(m_bt->ConnectDevice(0), nullptr) << "the connection asks for authentication";
    ASSERT_TRUE(m_bt->PairDevice(0, L"1234"));
    // Read from the list again after pairing, so the entry carries the new paired state.
    m_link.reset(m_bt->ConnectDevice(Devices()[0]));
    EXPECT_NE(m_link, nullptr);
    EXPECT_EQ(BtKit::Lines("Microsoft.Open"), "Microsoft.Open 0\nMicrosoft.Open 1\n");
}

TEST_F(BluetoothManagerTest, OpenSerialPortIsAttemptedBeforeTheLoadAndDuringASearch)
{
    // The port cannot be opened, so both calls return null. The journal shows that each attempt
    // still set every member and went as far as Open.
    const char* serialMembers = "Serial.Port COM77\nSerial.BaudRate 12\nSerial.ReadTimeOut 10\n"
                                "Serial.WriteTimeOut 10\nSerial.WriteBuffer 32768\nSerial.Open 0\n";
    Start("radio=1,R;search-time=200", false);
    EXPECT_EQ(m_bt->OpenSerialPort(L"COM77"), nullptr);
    EXPECT_EQ(BtKit::Lines("Serial."), serialMembers);

    m_bt->LoadApiAsync();
    ASSERT_TRUE(PumpUntil([&] { return m_bt->IsApiLoaded(); }));
    // The rest repeats the attempt with the stacks loaded and a search running, conditions under
    // which pairing and connecting to a device are refused.
    ASSERT_TRUE(m_bt->SelectRadio(0));
    ASSERT_TRUE(m_bt->StartDiscovery());
    ASSERT_TRUE(BtKit::Configure("radio=1,R")); // empties the journal
    EXPECT_EQ(m_bt->OpenSerialPort(CString(L"COM77")), nullptr);
    EXPECT_EQ(BtKit::Lines("Serial."), serialMembers);
}

TEST_F(BluetoothManagerTest, UninitGivesEveryKitObjectBack)
{
    Start(kDesk);
    Search();
    m_bt->Uninit();
    // After Uninit the manager can still be asked, and answers as if it had never been
    // initialised: no sink, no devices, nothing loaded.
    EXPECT_EQ(BluetoothManagerSeam::DiscoverySink(*m_bt), nullptr);
    EXPECT_EQ(BluetoothManagerSeam::HeldDevices(*m_bt), 0u);
    EXPECT_FALSE(m_bt->IsApiLoaded());
    // A "~" line records the end of a kit object. A reference the manager kept would leave that
    // object's count at 0.
    for (const char* kitClass : {"~BFAPIX", "~BFBluetoothDiscoveryX", "~BFSerialPortMonitorX",
                                 "~BlueSoleil", "~WidComm", "~Microsoft", "~Serial"}) {
        EXPECT_EQ(BtKit::Count(kitClass), 1) << kitClass;
    }
    m_bt.reset(); // Uninit again from the destructor: nothing is given back twice
}

} // namespace
