// The Bluetooth pages in the real frame, with the real manager over the stand-in kit: waiting for
// the stacks, radio or port, device search, pairing and connection, the lost-link page.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Quillon/link/SerialInterface.h"
#include "Quillon/link/win32/BTFramework6a.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/EnterPinDlg.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothAPIConnectDlg.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothDisconnectedDlg.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothSelectDeviceDlg.h"
#include "Quillon/wizard/pages/bluetooth/SubBluetoothSelectInterfaceDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConnectedDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashingDlg.h"
#include "Quillon/wizard/pages/zav/SubZavSelectFileDlg.h"
#include "core/support/TempFolder.h"
#include "win/support/BtKitHarness.h"
#include "win/support/PortDevice.h"
#include "win/support/PtyPeer.h"
#include "win/support/TestImages.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

const wchar_t kInterfaceText[] =
    L"<b><font size=\"+4\">Configure the Bluetooth connection.</font></b><br><br>Before "
    L"connecting to the Talvenex device via Bluetooth, you need to configure the connection.<br>"
    L"Select your bluetooth dongle/interface from the list to the right.  If you have trouble "
    L"connecting using this method, you can also map a virtual COM port.  Refer to the "
    L"documentation that came with your Bluetooth dongle for information on how to do this.<br>"
    L"<br>The Talvenex Update Wizard supports connection using Microsoft, BlueSoleil, or WidComm "
    L"Bluetooth drivers only.<br><br><b>Note: You can only connect to Talvenex Bluetooth KRV-6650 "
    L"with SW at least 1.6.0 over Bluetooth.";
const wchar_t kDeviceText[] =
    L"<b><font size=\"+4\">Select your Bluetooth device</font></b><br>"
    L"<br>Using the list on the right, select the Talvenex device.<br><br>";
const wchar_t kDisconnectedText[] =
    L"<b><font size=\"+4\">Disconnected!</font></b><br><br>Talvenex has disconnected from "
    L"bluetooth.<br>Click <i>Next</i> to reconnect.<br>";

// Three radios; a device that needs PIN 1234, an unnamed paired one, and a paired one that
// refuses the connection.
const char kWorld[] = "radio=1,Dongle A;radio=3,Dongle B;radio=0,Dongle C;"
                      "device=Talvenex,00:0D:18:A0:00:01,0,zav,pin=1234;"
                      "device=,00:0D:18:A0:00:02,1,zav;"
                      "device=Refuser,00:0D:18:A0:00:03,1,zav,open-fails;"
                      "search-time=400";

constexpr int kWait = 5000;

// A current link from before: the pages must delete it (or keep it) as they say.
class CTestLink : public ISerialInterface
{
public:
    int IsBluetooth() override { return 0; }
    int Read(BYTE*, int) override { return 0; }
    int BytesAvailable() override { return 0; }
    int Write(const BYTE*, int size) override { return size; }
    int SetBaudRate(int baud) override { return baud; }
};

class BluetoothPagesTest : public CWizardPagesTest
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(BtKit::Register()); }

    void SetUp() override
    {
        m_prompts = std::make_unique<CTestPrompts>();
        // The four Bluetooth pages for real, stand-ins under every other name.
        UseRealPages(m_table,
                     [](const std::string& name) { return name.starts_with("SubBluetooth"); });
    }

    void TearDown() override
    {
        // The driver goes first: it listens to the link, and its worker may still report to the
        // page that listens to it.
        theApp.DeleteZavDriver();
        m_frame.reset();
        theApp.ReplaceLink(nullptr);
        theApp.m_pBluetooth = nullptr;
        m_bluetooth.reset();
        // Events still queued hold kit objects, and with them the kit's world and its pairings.
        PumpMessages();
    }

    // The real Zav connecting and connected pages too, where the roads end; with `update`, also
    // the update pages.
    void UseRealZavPages(bool update = false)
    {
        UseRealPages(m_table, [update](const std::string& name) {
            return name == "SubZavConnectingDlg" || name == "SubZavConnectedDlg" ||
                   (update && name.starts_with("SubZav"));
        });
    }
    // The connected page shows `application` (as its static reads it) for the device's software.
    void ExpectTheConnectedPageShows(const wchar_t* application)
    {
        ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, 10000));
        auto& page = *static_cast<CSubZavConnectedDlg*>(Current());
        EXPECT_TRUE(PumpUntil(
            [&] {
                return page.m_softwareVersion.IsWindowVisible() &&
                       page.m_productVersion.IsWindowVisible() &&
                       page.m_bluetoothVersion.IsWindowVisible();
            },
            10000));
        EXPECT_STREQ(page.m_softwareVersion.GetWindowText().GetString(), application);
        EXPECT_FALSE(page.m_productVersion.GetWindowText().IsEmpty());
        EXPECT_FALSE(page.m_bluetoothVersion.GetWindowText().IsEmpty());
    }

    // The manager over a kit with `settings`; waits for the stacks when `load`.
    void StartBluetooth(const char* settings, bool load = true)
    {
        ASSERT_TRUE(BtKit::Configure(settings));
        m_bluetooth = std::make_unique<CBTFramework6a>();
        m_bluetooth->Init();
        theApp.m_pBluetooth = m_bluetooth.get();
        if (load) {
            m_bluetooth->LoadApiAsync();
            ASSERT_TRUE(PumpUntil([&] { return m_bluetooth->IsApiLoaded(); }, kWait));
        }
    }

    CSubBluetoothSelectInterfaceDlg& InterfacePage()
    {
        return *static_cast<CSubBluetoothSelectInterfaceDlg*>(
            FindPage("SubBluetoothSelectInterfaceDlg"));
    }
    CSubBluetoothSelectDeviceDlg& DevicePage()
    {
        return *static_cast<CSubBluetoothSelectDeviceDlg*>(FindPage("SubBluetoothSelectDeviceDlg"));
    }

    std::vector<std::wstring> RadioRows() { return ListRows(InterfacePage().m_radios); }
    std::vector<std::wstring> PortRows() { return ListRows(InterfacePage().m_ports); }
    // Each row as "name|address|paired".
    std::vector<std::wstring> DeviceRows()
    {
        std::vector<std::wstring> rows;
        CListCtrl& list = DevicePage().m_devices;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            rows.push_back(std::wstring(list.GetItemText(i, 0).GetString()) + L"|" +
                           list.GetItemText(i, 1).GetString() + L"|" +
                           list.GetItemText(i, 2).GetString());
        }
        return rows;
    }

    // Chooses radio `row` on the interface page (as a click does) and goes on to the device page.
    void ChooseRadio(int row)
    {
        ASSERT_TRUE(IsCurrent("SubBluetoothSelectInterfaceDlg"));
        InterfacePage().m_radios.SetCurSel(row);
        Current()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BT_RADIO_LIST, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(InterfacePage().m_radios.m_hWnd));
        Next();
        ASSERT_TRUE(IsCurrent("SubBluetoothSelectDeviceDlg"));
    }
    bool SearchEnded()
    {
        return !DevicePage().m_bSearching && DevicePage().m_devices.GetItemCount() > 0;
    }
    // From the interface page through a finished search on the first radio.
    void ToDeviceList()
    {
        m_frame->ShowPageByName("SubBluetoothSelectInterfaceDlg");
        ChooseRadio(0);
        ASSERT_TRUE(PumpUntil([&] { return SearchEnded(); }, kWait));
    }
    // Selects exactly device row `row` (-1: none), as the user's click does.
    void SelectDevice(int row)
    {
        CListCtrl& list = DevicePage().m_devices;
        list.SetItemState(-1, 0, LVIS_SELECTED);
        if (row >= 0) {
            list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        PumpMessages();
    }

    std::vector<std::wstring> MessageTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& message : m_prompts->Messages()) {
            texts.push_back(message.text);
        }
        return texts;
    }

    std::unique_ptr<CTestPrompts> m_prompts;
    std::unique_ptr<CBTFramework6a> m_bluetooth;
};

TEST_F(BluetoothPagesTest, TheHardwarePageWaitsForLateStacksAndBackLeadsToTheWelcomePage)
{
    StartBluetooth("radio=1,R;load-delay=1500", false);
    OpenFrame();
    m_frame->ShowPageByName("SubBluetoothAPIConnectDlg");
    HWND page = Current()->m_hWnd;
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page, IDC_BUSY_ANIMATION)));
    Shot(L"SubBluetoothAPIConnectDlg");

    // Back before any load: the welcome page, and no poll runs from the hidden page.
    Back();
    EXPECT_TRUE(IsCurrent("SubWelcomeDlg"));
    EXPECT_TRUE(TimerPeriods(page).empty());

    m_frame->ShowPageByName("SubBluetoothAPIConnectDlg");
    m_bluetooth->LoadApiAsync();
    // The polls during the load find nothing and the page waits.
    PumpFor(1100);
    EXPECT_TRUE(IsCurrent("SubBluetoothAPIConnectDlg"));
    // It asks once a second.
    EXPECT_EQ(TimerPeriods(Current()->m_hWnd), std::vector<UINT>{1000u});
    ASSERT_TRUE(PumpUntil([&] { return m_bluetooth->IsApiLoaded(); }, kWait));
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubBluetoothSelectInterfaceDlg"); }, kWait));
    EXPECT_EQ(RadioRows(), (std::vector<std::wstring>{L"Microsoft - R"}));
}

TEST_F(BluetoothPagesTest, TheInterfacePageListsRadiosAndPortsAndFollowsTheCheckBox)
{
    StartBluetooth(kWorld);
    OpenFrame();
    m_frame->ShowPageByName("SubBluetoothSelectInterfaceDlg");
    CSubBluetoothSelectInterfaceDlg& page = InterfacePage();
    EXPECT_STREQ(page.m_pageText.GetWindowText().GetString(), kInterfaceText);
    const std::vector<std::wstring> radios{L"Microsoft - Dongle A", L"WidComm - Dongle B",
                                           L"BlueSoleil - Dongle C"};
    EXPECT_EQ(RadioRows(), radios);
    EXPECT_EQ(page.m_radios.GetCurSel(), LB_ERR);
    EXPECT_TRUE(page.m_radios.IsWindowEnabled());
    EXPECT_FALSE(page.m_ports.IsWindowEnabled());
    EXPECT_EQ(page.m_usePort.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));

    // The combo holds the manager's ports, sorted, the first selected.
    std::vector<CString> managerPorts;
    m_bluetooth->GetSerialPorts(managerPorts);
    std::vector<std::wstring> expected;
    for (const CString& port : managerPorts) {
        expected.emplace_back(port.GetString());
    }
    std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::lstrcmpiW(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_NE(page.m_ports.GetStyle() & CBS_SORT, 0u);
    EXPECT_EQ(PortRows(), expected);
    EXPECT_EQ(page.m_ports.GetCurSel(), expected.empty() ? CB_ERR : 0);

    // A radio chosen: Next on.
    page.m_radios.SetCurSel(1);
    Current()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BT_RADIO_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(page.m_radios.m_hWnd));
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Shot(L"SubBluetoothSelectInterfaceDlg-three-radios");

    // Port mode: the list off, the combo on, Next by the combo's selection.
    ClickOnPage(IDC_BT_PORT_CHECK);
    EXPECT_EQ(page.m_usePort.GetCheck(), BST_CHECKED);
    EXPECT_FALSE(page.m_radios.IsWindowEnabled());
    EXPECT_TRUE(page.m_ports.IsWindowEnabled());
    EXPECT_EQ(Buttons().next, !expected.empty());
    Shot(L"SubBluetoothSelectInterfaceDlg-port-mode");
    page.m_ports.SetCurSel(-1);
    ClickOnPage(IDC_BT_PORT_CHECK);
    ClickOnPage(IDC_BT_PORT_CHECK);
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false})) << "no port selected";

    // Back to radio mode: the radio chosen before counts again.
    ClickOnPage(IDC_BT_PORT_CHECK);
    EXPECT_TRUE(page.m_radios.IsWindowEnabled());
    EXPECT_FALSE(page.m_ports.IsWindowEnabled());
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));

    // Next selects that radio and leads to the device page, whose search runs on it.
    Next();
    ASSERT_TRUE(IsCurrent("SubBluetoothSelectDeviceDlg"));
    EXPECT_EQ(BtKit::Count("Discovery Dongle B async"), 1) << BtKit::Journal();

    // Back to a fresh interface page, also after port mode was used: all three radios, the list
    // enabled and none selected.
    ASSERT_TRUE(PumpUntil([&] { return !DevicePage().m_bSearching; }, kWait));
    PumpFor(50);
    m_frame->ShowPageByName("SubBluetoothSelectInterfaceDlg");
    ClickOnPage(IDC_BT_PORT_CHECK);
    m_frame->ShowPageByName("SubBluetoothSelectDeviceDlg");
    ASSERT_TRUE(PumpUntil([&] { return SearchEnded() && Buttons().back; }, kWait));
    Back();
    ASSERT_TRUE(IsCurrent("SubBluetoothSelectInterfaceDlg"));
    EXPECT_EQ(RadioRows(), radios);
    EXPECT_EQ(page.m_radios.GetCurSel(), LB_ERR);
    EXPECT_TRUE(page.m_radios.IsWindowEnabled());
    EXPECT_FALSE(page.m_ports.IsWindowEnabled());
    EXPECT_EQ(page.m_usePort.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));

    // Back from the interface page: the interface choice.
    Back();
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
}

TEST_F(BluetoothPagesTest, WithoutRadiosOnlyPortModeCanGoOn)
{
    StartBluetooth("load-delay=0");
    OpenFrame();
    m_frame->ShowPageByName("SubBluetoothSelectInterfaceDlg");
    EXPECT_TRUE(RadioRows().empty());
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    Shot(L"SubBluetoothSelectInterfaceDlg-no-radio");
}

TEST_F(BluetoothPagesTest, APortThatDoesNotOpenIsReportedAndLeavesNoLink)
{
    StartBluetooth(kWorld);
    OpenFrame();
    m_frame->ShowPageByName("SubBluetoothSelectInterfaceDlg");
    CSubBluetoothSelectInterfaceDlg& page = InterfacePage();
    // A port name of the system's that nothing answers: added for the test beside the real ones.
    page.m_ports.AddString(L"COM199");
    page.m_ports.SetCurSel(page.m_ports.GetCount() - 1);
    ClickOnPage(IDC_BT_PORT_CHECK);
    theApp.ReplaceLink(new CTestLink());
    Next();
    EXPECT_TRUE(IsCurrent("SubBluetoothSelectInterfaceDlg"));
    EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{L"Could not open port!"}));
    EXPECT_EQ(theApp.m_pLink, nullptr);
    EXPECT_EQ(BtKit::Count("Serial.Port COM199"), 1) << BtKit::Journal();
    EXPECT_EQ(BtKit::Count("Serial.BaudRate 12"), 1);
}

TEST_F(BluetoothPagesTest, ASearchShowsItsStateAndEndsWithTheFoundDevices)
{
    StartBluetooth(kWorld);
    OpenFrame();
    m_frame->ShowPageByName("SubBluetoothSelectInterfaceDlg");
    ChooseRadio(0);
    CSubBluetoothSelectDeviceDlg& page = DevicePage();
    EXPECT_STREQ(page.m_pageText.GetWindowText().GetString(), kDeviceText);
    // The search starts with the page; its start event arrives with the next messages.
    ASSERT_TRUE(PumpUntil([&] { return page.m_bSearching; }, kWait));
    EXPECT_STREQ(page.m_searchButton.GetWindowText().GetString(), L"Searching...");
    EXPECT_FALSE(page.m_searchButton.IsWindowEnabled());
    EXPECT_TRUE(page.m_animation.IsWindowVisible());
    EXPECT_EQ(page.m_devices.GetItemCount(), 0);
    EXPECT_EQ(Buttons(), (FrameButtons{false, false, false, false}));
    Shot(L"SubBluetoothSelectDeviceDlg-searching");

    ASSERT_TRUE(PumpUntil([&] { return SearchEnded(); }, kWait));
    PumpFor(50);
    EXPECT_EQ(DeviceRows(), (std::vector<std::wstring>{L"Talvenex|00:0D:18:A0:00:01|False",
                                                       L"Unknown|00:0D:18:A0:00:02|True",
                                                       L"Refuser|00:0D:18:A0:00:03|True"}));
    EXPECT_STREQ(page.m_searchButton.GetWindowText().GetString(), L"Start Search!");
    EXPECT_TRUE(page.m_searchButton.IsWindowEnabled());
    EXPECT_FALSE(page.m_animation.IsWindowVisible());
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    SelectDevice(0);
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Shot(L"SubBluetoothSelectDeviceDlg-found");

    // "Start Search!" empties the list and runs the animation until the new search ends.
    ClickOnPage(IDC_BT_SEARCH_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return page.m_bSearching; }, kWait));
    EXPECT_EQ(page.m_devices.GetItemCount(), 0);
    EXPECT_TRUE(page.m_animation.IsWindowVisible());
    EXPECT_EQ(Buttons(), (FrameButtons{false, false, false, false}));
    ASSERT_TRUE(PumpUntil([&] { return SearchEnded(); }, kWait));
    EXPECT_EQ(DeviceRows().size(), 3u);
    EXPECT_EQ(BtKit::Count("Discovery Dongle A async"), 2);

    // Back: the interface page; the notifications of a later search reach no page.
    Back();
    EXPECT_TRUE(IsCurrent("SubBluetoothSelectInterfaceDlg"));
    EXPECT_EQ(m_bluetooth->m_pUser, nullptr);

    // Every visit of the device page starts a search of its own.
    ChooseRadio(0);
    ASSERT_TRUE(PumpUntil([&] { return page.m_bSearching; }, kWait));
    ASSERT_TRUE(PumpUntil([&] { return SearchEnded(); }, kWait));
    EXPECT_EQ(BtKit::Count("Discovery Dongle A async"), 3);
}

TEST_F(BluetoothPagesTest, NextWithoutASelectedDeviceAsksForOneAndKeepsTheLink)
{
    StartBluetooth(kWorld);
    OpenFrame();
    ToDeviceList();
    SelectDevice(-1);
    // Next is off without a selection; its handler still guards against one.
    ISerialInterface* link = new CTestLink();
    theApp.ReplaceLink(link);
    Current()->OnWizardNext();
    PumpMessages();
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::wstring>{L"Must select a Bluetooth device to connect to."}));
    EXPECT_EQ(theApp.m_pLink, link);
    EXPECT_TRUE(IsCurrent("SubBluetoothSelectDeviceDlg"));
    EXPECT_EQ(m_prompts->ModalTemplates().size(), 0u);
}

// How the device page's Next ends for each device and PIN answer.
TEST_F(BluetoothPagesTest, NextPairsWhenNeededAndConnectsOrReports)
{
    struct Case
    {
        const char* name;
        int row;
        INT_PTR pinAnswer; // 0: the PIN dialog must not show
        const wchar_t* pin;
        bool connects;
    };
    const Case cases[] = {
        {"unpaired, wrong PIN", 0, IDOK, L"9999", false},
        {"unpaired, PIN cancelled", 0, IDCANCEL, L"", false},
        {"paired, no PIN", 1, 0, L"", true},
        {"refuses the connection", 2, 0, L"", false},
        // Last: the kit's world, and so the pairing, may outlive one case.
        {"unpaired, right PIN", 0, IDOK, L"1234", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartBluetooth(kWorld);
        OpenFrame();
        ToDeviceList();
        SelectDevice(c.row);
        ASSERT_EQ(Buttons().next, true);
        m_prompts->onModal = [&](CDialog& dialog) {
            auto& pinDialog = static_cast<CEnterPinDlg&>(dialog);
            if (c.pinAnswer == IDOK) {
                pinDialog.m_pin = c.pin;
            }
            return c.pinAnswer;
        };
        theApp.ReplaceLink(new CTestLink());
        Next();
        const std::vector<UINT> expectedModal =
            c.pinAnswer != 0 ? std::vector<UINT>{IDD_ENTER_PIN} : std::vector<UINT>{};
        EXPECT_EQ(m_prompts->ModalTemplates(), expectedModal);
        EXPECT_EQ(BtKit::Count("Pair"), c.pinAnswer == IDOK ? 1 : 0) << BtKit::Journal();
        // The connection is tried in every case.
        EXPECT_EQ(BtKit::Count("Microsoft.Open"), 1) << BtKit::Journal();
        if (c.connects) {
            EXPECT_TRUE(IsCurrent("SubZavConnectingDlg"));
            ASSERT_NE(theApp.m_pLink, nullptr);
            EXPECT_EQ(theApp.m_pLink->IsBluetooth(), 1);
            EXPECT_TRUE(MessageTexts().empty());
        } else {
            EXPECT_TRUE(IsCurrent("SubBluetoothSelectDeviceDlg"));
            EXPECT_EQ(theApp.m_pLink, nullptr);
            EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{L"Could not connect!"}));
            EXPECT_EQ(DeviceRows().size(), 3u) << "the list does not change";
        }
        TearDown();
        m_prompts.reset();
        m_prompts = std::make_unique<CTestPrompts>();
    }
}

TEST_F(BluetoothPagesTest, TheDisconnectedPageLeadsToFreshLists)
{
    StartBluetooth(kWorld);
    OpenFrame();
    m_frame->ShowPageByName("SubBluetoothDisconnectedDlg");
    auto& page = *static_cast<CSubBluetoothDisconnectedDlg*>(Current());
    EXPECT_STREQ(page.m_pageText.GetWindowText().GetString(), kDisconnectedText);
    EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
    Shot(L"SubBluetoothDisconnectedDlg");
    Next();
    ASSERT_TRUE(IsCurrent("SubBluetoothSelectInterfaceDlg"));
    EXPECT_EQ(RadioRows().size(), 3u);
    EXPECT_EQ(InterfacePage().m_radios.GetCurSel(), LB_ERR);
}

// The radio road as the user takes it: the stacks load late, a radio, a search, the PIN typed
// into the real PIN dialog, the connection, and the Zav pages up to the device's versions.
TEST_F(BluetoothPagesTest, TheRadioRoadSearchesPairsAndConnectsToTheZavDevice)
{
    UseRealZavPages();
    StartBluetooth("radio=1,Virtual radio;device=Talvenex,00:0D:18:A0:00:01,0,zav,pin=5863;"
                   "load-delay=300;search-time=100",
                   false);
    OpenFrame();
    m_bluetooth->LoadApiAsync();
    m_frame->ShowPageByName("SubBluetoothAPIConnectDlg");
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubBluetoothSelectInterfaceDlg"); }, kWait));
    ChooseRadio(0);
    ASSERT_TRUE(PumpUntil([&] { return SearchEnded(); }, kWait));
    SelectDevice(0);
    m_prompts->onModal = [](CDialog& dialog) {
        return RunModalScripted(dialog, [](CDialog& pin) {
            TypeText(::GetDlgItem(pin.m_hWnd, IDC_PIN_EDIT), L"5863");
            EXPECT_FALSE(SaveScreenshot(pin.m_hWnd, L"CEnterPinDlg-typed").empty());
            pin.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    };
    Next();
    EXPECT_EQ(m_prompts->ModalTemplates(), (std::vector<UINT>{IDD_ENTER_PIN}));
    EXPECT_EQ(BtKit::Lines("Pair"), "Pair 00:0D:18:A0:00:01 5863\n");
    EXPECT_TRUE(MessageTexts().empty());
    ExpectTheConnectedPageShows(L"Application:\t3.4.5");
}

// The serial-port road: a COM port whose far end is the virtual device, opened in port mode; the
// connected page shows what the device reports.
TEST_F(BluetoothPagesTest, ThePortRoadEndsOnTheConnectedPage)
{
    if (!CPtyPeer::Available()) {
        GTEST_SKIP() << "pseudo-terminal ports need Wine";
    }
    UseRealZavPages();
    CPtyPeer cable;
    ASSERT_TRUE(
        cable.Start(40 + static_cast<int>(GetCurrentProcessId() % 200), CPtyPeer::Mode::Pair));
    CPortDevice device;
    ASSERT_TRUE(device.Open(cable.OtherPortName()));
    StartBluetooth("radio=1,R");
    OpenFrame();
    m_frame->ShowPageByName("SubBluetoothSelectInterfaceDlg");
    CSubBluetoothSelectInterfaceDlg& page = InterfacePage();
    // Wine lists the ports it made at start-up; one mapped later opens by name all the same.
    const int row = page.m_ports.AddString(cable.PortName().c_str());
    ClickOnPage(IDC_BT_PORT_CHECK);
    page.m_ports.SetCurSel(row);
    // A current link from before is replaced.
    theApp.ReplaceLink(new CTestLink());
    Next();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(BtKit::Count("Serial.Open 1"), 1) << BtKit::Journal();
    ExpectTheConnectedPageShows(L"Application:\t3.4.5");
    Shot(L"SubZavConnectedDlg-over-com-port");
}

// The whole radio road with the real Zav pages: the connected page shows what the virtual device
// reports; when the device drops the link there, the disconnected page follows, and its Next
// leads to fresh lists.
TEST_F(BluetoothPagesTest, TheRadioRoadEndsOnTheConnectedPageAndALostLinkOnTheDisconnectedPage)
{
    UseRealZavPages();
    // The device drops the link once the page's second round of requests reaches it.
    StartBluetooth("radio=1,Virtual radio;radio=3,Other radio;"
                   "device=Talvenex,00:0D:18:A0:00:01,1,zav,drop-after=120;search-time=100");
    OpenFrame();
    ToDeviceList();
    SelectDevice(0);
    Next();
    EXPECT_TRUE(m_prompts->ModalTemplates().empty()) << "a paired device needs no PIN";
    ExpectTheConnectedPageShows(L"Application:\t3.4.5");
    Shot(L"SubZavConnectedDlg-over-bluetooth");

    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubBluetoothDisconnectedDlg"); }, 10000));
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);
    EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
    Next();
    ASSERT_TRUE(IsCurrent("SubBluetoothSelectInterfaceDlg"));
    EXPECT_EQ(RadioRows(),
              (std::vector<std::wstring>{L"Microsoft - Virtual radio", L"WidComm - Other radio"}));
    EXPECT_EQ(InterfacePage().m_radios.GetCurSel(), LB_ERR);
    // The lost link is replaced by the next connection, as the device page deletes it first.
    ChooseRadio(1);
    ASSERT_TRUE(PumpUntil([&] { return SearchEnded(); }, kWait));
    SelectDevice(0);
    Next();
    EXPECT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, 10000));
    EXPECT_EQ(BtKit::Count("WidComm.Open 1"), 1) << BtKit::Journal();
}

// A Bluetooth-module image sent over the Bluetooth link: the end of the transfer is the success,
// with the notice that the link will now drop (the device's module goes down to be programmed, so
// no programming stage follows), and Next resets the device and leads to the success page.
TEST_F(BluetoothPagesTest, AModuleImageSentOverTheBluetoothLinkEndsOnTheSuccessPage)
{
    UseRealZavPages(true);
    StartBluetooth("radio=1,Virtual radio;device=Talvenex,00:0D:18:A0:00:01,1,"
                   "zav:product=19:module=4097@1.2.3;search-time=100");
    const testsupport::TempFolder folder;
    const std::filesystem::path image = folder.Path() / "bt-module.vup";
    AnswerFileDialog(*m_prompts, WriteTestImage(image, 4097, 1, 2, 4, 4096));

    OpenFrame();
    ToDeviceList();
    SelectDevice(0);
    Next();
    ExpectTheConnectedPageShows(L"Application:\t3.4.5");
    ClickOnPage(IDC_UPDATE_BUTTON);
    ASSERT_TRUE(IsCurrent("SubZavSelectFileDlg"));
    // The image is checked against the device's records, which the page asks for first.
    auto& select = *static_cast<CSubZavSelectFileDlg*>(Current());
    ASSERT_TRUE(PumpUntil(
        [&] {
            CSingleLock lock(&select.m_lock, true);
            return select.m_bootstrapVersion.known && select.m_moduleVersion.known;
        },
        kWait));
    ClickOnPage(IDC_OPEN_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }, kWait));
    EXPECT_TRUE(theApp.m_isModuleImage);
    Next();
    ASSERT_TRUE(IsCurrent("SubZavFlashingDlg"));
    auto& flashing = *static_cast<CSubZavFlashingDlg*>(Current());
    ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }, 10000));
    EXPECT_STREQ(flashing.GetDlgItem(IDC_TRANSFER_STATE)->GetWindowText().GetString(), L"Finished");
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::wstring>{
                  L"Bluetooth will now disconnect for the update to proceed.  Please leave the "
                  L"Talvenex device powered on, and connect again in several minutes time to "
                  L"check that the software has been updated."}));
    Shot(L"SubZavFlashingDlg-module-over-bluetooth");
    Next();
    EXPECT_TRUE(IsCurrent("SubZavFlashSuccessDlg"));
    theApp.m_imagePath = L"";
    theApp.m_isModuleImage = false;
}

} // namespace
