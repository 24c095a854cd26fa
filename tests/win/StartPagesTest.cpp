// The first pages in the real frame, with the stand-in cable library: welcome, interface choice,
// cable list and cable connecting, up to the hand-over to the (stand-in) legacy and Zav pages.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/pages/start/SubIpodCableConnectingDlg.h"
#include "Quillon/wizard/pages/start/SubIpodCableSelectDlg.h"
#include "Quillon/wizard/pages/start/SubWelcomeDlg.h"
#include "win/support/CableWizardTest.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/StandInPage.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

// The page texts as the wizard must show them.
const wchar_t kWelcomeText[] =
    L"<b><font size=\"+4\">Talvenex Update Wizard</font></b><br><br>This application will allow "
    L"you to update the software of your Talvenex device and configure it to your "
    L"requirements.<br><br>From time to time Talvenex will release software updates for the "
    L"product range via the <a href=\"https://www.talvenex.example/\"><u>website</u></a>.<br><br>"
    L"The update and configuration procedure should only take a few minutes to complete.<br><br>"
    L"Press Next to continue.";
// ExpectPageText compares these strings with the control's text character by character, so blanks
// count here, the double ones included. Only its second comparison, against the laid-out runs,
// ignores them.
const wchar_t kCableText[] =
    L"<b><font size=\"+4\">Select your Talvenex iPod adapter cable/USB cable</font></b><br><br>"
    L"Select your Talvenex iPod adapter cable/USB cable from the list below.  In most cases there "
    L"should only be a single device in the list unless you have multiple cables connected to the "
    L"same PC.<br><br>The refresh button can be used to refresh the list when a Talvenex iPod "
    L"adapter cable/USB cable is connected/disconnected to a USB port.";
const wchar_t kConnectingText[] =
    L"<b><font size=\"+4\">Connecting...</font></b><br><br>Attempting to establish communication "
    L"with the Talvenex .<br><br>Please ensure that Talvenex device has power and is connected to "
    L"the MOST network.";

// Entries are separated by semicolons, and each gives a cable's name, its serial number and what
// is at its far end. Their order is the device order: the USB cable with a Zav device is device 0,
// the iPod cable with nothing attached is device 1.
const char kTwoCables[] =
    "cable=Talvenex USB cable,QV000001,zav;cable=Talvenex iPod cable,QV000002,none";

// Only what the welcome and interface pages ask of the Bluetooth manager.
class CFakeBluetooth : public CIdleBluetooth
{
public:
    // Loads nothing and only counts, so a test can tell how often the welcome page asked.
    void LoadApiAsync() override { ++loadCalls; }
    // The test sets the answer; it decides which page a Bluetooth choice leads to.
    bool IsApiLoaded() override { return apiLoaded; }

    int loadCalls = 0;
    bool apiLoaded = false;
};

// The wizard's text without its tags and blanks, entities read: what the runs must show.
std::wstring ShownText(const std::wstring& html)
{
    // Each tag goes with everything between its brackets, so `<u>website</u></a>.<br><br>The`
    // becomes `website.The`. Line breaks leave no trace, which matches runs that are joined
    // without separators.
    std::wstring text = std::regex_replace(html, std::wregex(L"<[^>]*>"), L"");
    std::wstring shown;
    for (wchar_t ch : text) {
        if (ch != L' ') {
            shown += ch;
        }
    }
    return shown;
}

// Joins the runs in layout order. Without blanks the result does not depend on where the control
// wrapped a line or split the text into runs, so it can be compared with ShownText directly.
std::wstring RunsText(const std::vector<CXHTMLStatic::Run>& runs)
{
    std::wstring shown;
    for (const auto& run : runs) {
        for (wchar_t ch : std::wstring(run.text.GetString())) {
            if (ch != L' ') {
                shown += ch;
            }
        }
    }
    return shown;
}

// Runs the start pages in the frame. SetUp prepares the cables, the Bluetooth manager and the page
// table, but the frame itself is opened by each test, so a test can still change the cable set-up
// beforehand.
class StartPagesTest : public CCableWizardTest
{
protected:
    void SetUp() override
    {
        CCableWizardTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against cables
        // that were not configured.
        ASSERT_TRUE(m_stub.Configure(kTwoCables));
        // Must be in place before OpenFrame: the welcome page asks for the Bluetooth loader on its
        // first showing, and that call is counted.
        theApp.m_pBluetooth = &m_fakeBluetooth;
        // The four pages of the start for real, stand-ins under every other name.
        UseRealPages(m_table, {"SubWelcomeDlg", "SubSelectInterfaceDlg", "SubIpodCableSelectDlg",
                               "SubIpodCableConnectingDlg"});
    }

    // Checks that the page text shows all of `html`, and inside its control.
    void ExpectPageText(CXHTMLStatic& control, const wchar_t* html)
    {
        EXPECT_STREQ(control.GetWindowText().GetString(), html);
        auto runs = control.GetLayout();
        // The control's text alone would be right even if the layout dropped a part of it; this
        // compares what was really laid out.
        EXPECT_EQ(RunsText(runs), ShownText(html));
        RECT client = {};
        control.GetClientRect(&client);
        for (const auto& run : runs) {
            // A client area starts at 0,0, so its right and bottom are its width and height, and a
            // run beyond either would be cut off.
            EXPECT_LE(run.rect.right, client.right) << "cut: " << run.text.GetLength();
            EXPECT_LE(run.rect.bottom, client.bottom) << "cut: " << run.text.GetLength();
        }
        // Stops here when nothing was laid out, since the checks below read the first and last
        // run.
        ASSERT_FALSE(runs.empty());
        EXPECT_TRUE(runs[0].bold);
        EXPECT_EQ(runs[0].sizeStep, 4);
        // The first run is the headline and the last is body text, so the size step must have made
        // a visible difference in height.
        EXPECT_GT(runs[0].height, runs.back().height);
    }

    SubIpodCableSelectDlg& CablePage()
    {
        // The cast is unchecked. It holds because SetUp asks for the real page under this name; a
        // name left out of that list has a page of another type.
        return *static_cast<SubIpodCableSelectDlg*>(FindPage("SubIpodCableSelectDlg"));
    }
    CSubIpodCableConnectingDlg& ConnectingPage()
    {
        return *static_cast<CSubIpodCableConnectingDlg*>(FindPage("SubIpodCableConnectingDlg"));
    }

    std::vector<std::wstring> CableRows() { return ListRows(CablePage().m_cables); }

    CFakeBluetooth m_fakeBluetooth; // the application's, in place of the idle one
};

TEST_F(StartPagesTest, TheWizardOpensOnTheWelcomePage)
{
    OpenFrame();
    ASSERT_TRUE(IsCurrent("SubWelcomeDlg"));
    // The first flag is Next and the second Back: there is nothing before the welcome page, so
    // Back is off here.
    EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
    EXPECT_EQ(m_fakeBluetooth.loadCalls, 1);

    auto& welcome = *static_cast<CSubWelcomeDlg*>(Current());
    ExpectPageText(welcome.m_pageText, kWelcomeText);
    const CXHTMLStatic::Run* link = nullptr;
    // Kept in a local because `link` points into it and is read after the loop.
    const auto runs = welcome.m_pageText.GetLayout();
    for (const auto& run : runs) {
        if (!run.link.IsEmpty()) {
            // A second run with a link fails here, be it another link or the same one split over
            // two runs.
            EXPECT_EQ(link, nullptr) << "one link only";
            link = &run;
        }
    }
    Shot(L"SubWelcomeDlg");
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->text.GetString(), L"website");
    EXPECT_TRUE(link->underline);

    // Each visit starts the loader again (the manager itself loads once per run).
    Next();
    Back();
    EXPECT_TRUE(IsCurrent("SubWelcomeDlg"));
    EXPECT_EQ(m_fakeBluetooth.loadCalls, 2);
}

TEST_F(StartPagesTest, TheInterfaceChoiceLeadsByItsRadioButtonAndTheBluetoothState)
{
    OpenFrame();
    Next();
    ASSERT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
    // The handle is used again after other pages were shown, so the page's window has to outlive
    // its turn as the current page.
    HWND page = Current()->m_hWnd;
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page, IDC_CABLE_RADIO)));
    EXPECT_EQ(::IsDlgButtonChecked(page, IDC_CABLE_RADIO), BST_CHECKED);
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Shot(L"SubSelectInterfaceDlg");

    struct Road
    {
        int radio;
        bool apiLoaded;
        const char* page;
    };
    const Road roads[] = {
        {IDC_CABLE_RADIO, false, "SubIpodCableSelectDlg"},
        {IDC_MEMORY_CARD_RADIO, false, "SubSdCardConfigDlg"},
        {IDC_BLUETOOTH_RADIO, false, "SubBluetoothAPIConnectDlg"},
        {IDC_BLUETOOTH_RADIO, true, "SubBluetoothSelectInterfaceDlg"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.page);
        // Every road starts from the choice page again, because the Next of the road before has
        // left it.
        m_frame->ShowPageByName("SubSelectInterfaceDlg");
        ClickOnPage(road.radio);
        // Set after the page is shown and the button clicked, so the page has to ask for the state
        // when Next is pressed. The last two roads differ in this flag alone and must end on
        // different pages.
        m_fakeBluetooth.apiLoaded = road.apiLoaded;
        Next();
        EXPECT_TRUE(IsCurrent(road.page));
    }
    // The choice stays between visits; Back returns to the welcome page.
    m_frame->ShowPageByName("SubSelectInterfaceDlg");
    EXPECT_EQ(::IsDlgButtonChecked(page, IDC_BLUETOOTH_RADIO), BST_CHECKED);
    Back();
    EXPECT_TRUE(IsCurrent("SubWelcomeDlg"));
}

TEST_F(StartPagesTest, WithoutFtWriteOrFtReadTheCableChoiceIsHiddenAndBluetoothChecked)
{
    for (const char* missing : {"missing=FT_Write", "missing=FT_Read"}) {
        SCOPED_TRACE(missing);
        // Both cables stay configured, so only the missing function can be the reason for hiding
        // the cable choice. It is set before OpenFrame, and each round opens a frame of its own.
        ASSERT_TRUE(m_stub.Configure((std::string(kTwoCables) + ";" + missing).c_str()));
        OpenFrame();
        Next();
        ASSERT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
        HWND page = Current()->m_hWnd;
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page, IDC_CABLE_RADIO)));
        EXPECT_NE(::IsDlgButtonChecked(page, IDC_CABLE_RADIO), BST_CHECKED);
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_BLUETOOTH_RADIO), BST_CHECKED);
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page, IDC_BLUETOOTH_RADIO)));
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page, IDC_MEMORY_CARD_RADIO)));
        EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
        Shot(L"SubSelectInterfaceDlg-no-cable-library");
        Next();
        EXPECT_TRUE(IsCurrent("SubBluetoothAPIConnectDlg"));
        // Takes this round's frame down before the next round configures the library anew and
        // opens another.
        m_frame.reset();
    }
}

TEST_F(StartPagesTest, TheCableListShowsTheCablesInDeviceOrderAndRescans)
{
    OpenFrame();
    ToCableList();
    ExpectPageText(CablePage().m_pageText, kCableText);
    EXPECT_EQ(CableRows(),
              (std::vector<std::wstring>{L"Talvenex USB cable", L"Talvenex iPod cable"}));
    EXPECT_EQ(CablePage().m_cables.GetCurSel(), 0);
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Shot(L"SubIpodCableSelectDlg-two-cables");

    // Rescan reads the cables again, in their new order.
    ASSERT_TRUE(m_stub.Configure("cable=Third cable,QV3,none;cable=Fourth cable,QV4,none;"
                                 "cable=Fifth cable,QV5,none"));
    ClickOnPage(IDC_RESCAN_BUTTON);
    EXPECT_EQ(CableRows(),
              (std::vector<std::wstring>{L"Third cable", L"Fourth cable", L"Fifth cable"}));
    EXPECT_EQ(CablePage().m_cables.GetCurSel(), 0);
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));

    // With none attached the list empties and Next goes off.
    ASSERT_TRUE(m_stub.Configure(""));
    ClickOnPage(IDC_RESCAN_BUTTON);
    EXPECT_TRUE(CableRows().empty());
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    Shot(L"SubIpodCableSelectDlg-no-cables");

    ASSERT_TRUE(m_stub.Configure(kTwoCables));
    ClickOnPage(IDC_RESCAN_BUTTON);
    // Next comes back through the rescan alone, without leaving the page.
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Back();
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
}

TEST_F(StartPagesTest, TheSecondRowOpensDeviceOneAndComingBackClosesTheCable)
{
    OpenFrame();
    ToCableList();
    // Row and device index agree, so this must open device 1 and not the preselected 0. Nothing is
    // attached to that cable, so no identified device turns the connecting page.
    CablePage().m_cables.SetCurSel(1);
    Next();
    ASSERT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
    EXPECT_EQ(theApp.m_ftdiManager.m_openIndex, 1);
    ASSERT_NE(theApp.m_pLink, nullptr);
    EXPECT_EQ(theApp.m_pLink->IsBluetooth(), 0);
    EXPECT_TRUE(m_prompts.Messages().empty());

    // Back keeps the link; the cable list, entered again, deletes it and closes the cable.
    Back();
    // Back passes over the cable list, which is why the cable is still open at this point.
    ASSERT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
    EXPECT_NE(theApp.m_pLink, nullptr);
    EXPECT_EQ(theApp.m_ftdiManager.m_openIndex, 1);
    Next();
    ASSERT_TRUE(IsCurrent("SubIpodCableSelectDlg"));
    EXPECT_EQ(theApp.m_pLink, nullptr);
    // -1 stands for no open cable.
    EXPECT_EQ(theApp.m_ftdiManager.m_openIndex, -1);
    // Exactly one close, made on entering the list and not by the Back before it.
    EXPECT_EQ(m_stub.Calls("FT_Close"), 1u);
    EXPECT_EQ(CableRows().size(), 2u);
}

TEST_F(StartPagesTest, ACableThatDoesNotOpenIsReportedAndThePageStays)
{
    // A fatal failure inside a helper ends only the helper; the wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(OpenOnCable("cable=Broken cable,QV9,zav,open-fails"));
    ASSERT_EQ(m_prompts.Messages().size(), 1u);
    EXPECT_EQ(m_prompts.Messages()[0].text, L"Could not open this device!");
    // The low four bits of a message box type hold its buttons. An OK box with an error icon is
    // 0x10, and 0x10 & 0xF gives 0, which is MB_OK, so the icon is left open.
    EXPECT_EQ(m_prompts.Messages()[0].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(IsCurrent("SubIpodCableSelectDlg"));
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    EXPECT_EQ(CableRows(), std::vector<std::wstring>{L"Broken cable"});
    EXPECT_EQ(theApp.m_pLink, nullptr);
}

TEST_F(StartPagesTest, TheConnectingPageHandsTheIdentifiedDeviceOn)
{
    struct Case
    {
        const char* device;
        const char* page;
        bool versionRead; // a legacy device's software version
    };
    // A legacy device that takes the switch would be identified as Zav, so both legacy cases keep
    // silent on it. The third is silent on the software version too: it still reaches the legacy
    // page, but with no version read.
    const Case cases[] = {
        {"zav", "SubZavConnectedDlg", false},
        {"legacy:software=3.1.9:silent=switch", "SubLegacyConnectedDlg", true},
        {"legacy:silent=switch+software", "SubLegacyConnectedDlg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_NO_FATAL_FAILURE(OpenOnCable(std::string("cable=Talvenex cable,QV1,") + c.device));
        ASSERT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
        EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
        // The page turns through a window message, so the test has to keep the message loop
        // running while it waits.
        ASSERT_TRUE(PumpUntil([&] { return IsCurrent(c.page); }, 20000));
        EXPECT_EQ(ConnectingPage().m_pIdentifier, nullptr);
        EXPECT_EQ(theApp.m_identification.softwareVersionRead, c.versionRead ? 1 : 0);
        ASSERT_NE(theApp.m_pLink, nullptr);
        EXPECT_EQ(theApp.m_pLink->m_pUser, nullptr) << "the identifier has left the link";

        // Back to the interface choice from a Zav page: the driver goes, the link stays.
        ISerialInterface* link = theApp.m_pLink;
        // Checked for the legacy devices as well: without a driver to begin with, finding none
        // after the page change would prove nothing.
        ASSERT_NE(theApp.GetZavDriver(), nullptr);
        m_frame->ShowPageByName("SubSelectInterfaceDlg");
        EXPECT_EQ(theApp.m_pZavDriver, nullptr);
        EXPECT_EQ(theApp.m_pLink, link);
        m_frame.reset();
    }
}

TEST_F(StartPagesTest, WithASilentCableThePageWaitsUntilRecoveryModeEndsTheIdentifier)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnCable("cable=Talvenex cable,QV1,none"));
    CSubIpodCableConnectingDlg& page = ConnectingPage();
    ASSERT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
    ExpectPageText(page.m_pageText, kConnectingText);
    EXPECT_TRUE(page.m_animation.IsPlaying());
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page.m_hWnd, IDC_RECOVERY_BUTTON)));
    Shot(L"SubIpodCableConnectingDlg");

    // Probing goes on, the animation plays, and the page stays.
    unsigned writes = m_stub.Calls("FT_Write");
    UINT frame = page.m_animation.GetCurrentFrame();
    // Three more writes show that probing repeats. Even three full pauses of 1100 ms fit into the
    // 10 seconds.
    EXPECT_TRUE(PumpUntil([&] { return m_stub.Calls("FT_Write") >= writes + 3; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return page.m_animation.GetCurrentFrame() != frame; }));
    EXPECT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
    // Makes sure an identifier is still running, so that the null after the click is the button's
    // doing.
    ASSERT_NE(page.m_pIdentifier, nullptr);

    ClickOnPage(IDC_RECOVERY_BUTTON);
    EXPECT_TRUE(IsCurrent("SubLegacySelectFileDlg"));
    EXPECT_EQ(page.m_pIdentifier, nullptr);
    ASSERT_NE(theApp.m_pLink, nullptr);
    // Recovery ends the identifier but keeps the cable open, with a link that no longer has a
    // user.
    EXPECT_EQ(theApp.m_ftdiManager.m_openIndex, 0);
    EXPECT_EQ(theApp.m_pLink->m_pUser, nullptr);
    // The identifier's thread ended before the page turned: nothing more goes out. Its pauses
    // last up to 1100 ms, so a running thread would write within this time.
    writes = m_stub.Calls("FT_Write");
    PumpFor(1500);
    EXPECT_EQ(m_stub.Calls("FT_Write"), writes);

    // A report still queued when the page was left turns no page.
    page.PostMessage(CSubIpodCableConnectingDlg::WM_IDENTIFIED_PAGE,
                     reinterpret_cast<WPARAM>(FindPage("SubZavConnectedDlg")), 0);
    PumpMessages();
    // The message carried a valid page, so a handler that did not notice its page was left would
    // have turned to it.
    EXPECT_TRUE(IsCurrent("SubLegacySelectFileDlg"));
}

} // namespace
