// The legacy connected and settings pages in the real frame, reached over the stand-in cable from
// the cable list, against the virtual legacy device: versions, the poll, the settings tabs and the
// write sequence with its reset.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyConfigureDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyConnectedDlg.h"
#include "framework/ui/Button.h"
#include "framework/ui/ComboBox.h"
#include "win/support/CableWizardTest.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/StandInPage.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

// Drives the wizard through a simulated cable and checks what the user sees against what the
// virtual device reports. A test first connects with a string of device options, then shows pages
// by name or by button, and pumps messages until a text, button or page changes. The device's
// settings and request counters are read back as numbers, so a test can tell what was really sent.
// The wizard frame, the global application object with its link, and the recorded prompts are
// shared state, so a test that connects repeatedly has to close them between passes.
const wchar_t kConnectedText[] =
    L"<b><font size=\"+4\">Connected!</font></b><br><br>You are now connected to your Talvenex  "
    L"device, and can now change its configuration or upgrade the software.<br><br>The current "
    L"software version information is show in the box to the right. This can be checked against "
    L"the <a href=\"https://www.talvenex.example/\"><u>Talvenex website</u></a> to see if you have "
    L"the latest version.<br><br>Press the <i>Configure</i> button to change the settings of the "
    L"Talvenex device, such as changing the vehicle type.<br><br>Press the <i>Update</i> button to "
    L"start a software update.";
const wchar_t kConfigureText[] =
    L"<b><font size=\"+4\">Talvenex Configuration</font></b><br><br>From this screen you can "
    L"configure the Talvenex device unit for your specific vehicle.<br><br>To write the changes to "
    L"the Talvenex device, press the <i>Next</i> button.<br><br>To keep the current configuration, "
    L"press the <i>Prev</i> button to return to the previous screen.";
// Compared as a whole with the recorded prompt, so the line break inside it counts too.
const wchar_t kWritingMessage[] =
    L"Configuration is now being written to the Talvenex device, and the Talvenex device will "
    L"reset.\r\nIt can take up to 20 seconds to reconnect to the unit.";

// The pages this test builds for real; stand-ins take every other name.
const std::set<std::string> kRealPages = {"SubWelcomeDlg",         "SubSelectInterfaceDlg",
                                          "SubIpodCableSelectDlg", "SubIpodCableConnectingDlg",
                                          "SubLegacyConnectedDlg", "SubLegacyConfigureDlg"};

// Fixture for tests that need the legacy pages themselves and a device behind them. Its helpers
// assume that a connection has been made with ConnectTo.
class LegacyPagesTest : public CCableWizardTest
{
protected:
    void SetUp() override
    {
        CCableWizardTest::SetUp();
        UseRealPages(m_table, kRealPages);
    }

    // Opens the wizard on a cable with the legacy device `options` and walks to its connected
    // page.
    void ConnectTo(const std::string& options)
    {
        // A fatal assertion inside a helper leaves that helper alone, so the wrapper is needed to
        // end this method as well. The options are joined by colons:
        // "software=3.1.9:silent=switch" becomes the tail of the cable description after
        // "legacy:".
        ASSERT_NO_FATAL_FAILURE(OpenOnCable("cable=Talvenex iPod cable,QV1,legacy:" + options));
        ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubLegacyConnectedDlg"); }, 20000));
    }

    CSubLegacyConnectedDlg& Connected()
    {
        return *static_cast<CSubLegacyConnectedDlg*>(FindPage("SubLegacyConnectedDlg"));
    }
    CSubLegacyConfigureDlg& Configure()
    {
        return *static_cast<CSubLegacyConfigureDlg*>(FindPage("SubLegacyConfigureDlg"));
    }
    std::wstring VersionText(int id) { return WindowText(::GetDlgItem(Connected().m_hWnd, id)); }
    // The device's report with its values as numbers.
    std::map<std::string, int> Device()
    {
        // Works on a fresh report at each call, so a wait condition must call Device again rather
        // than keep the map. A key the device did not report reads as 0 through operator[].
        // std::stoi throws when a value does not begin with a number.
        std::map<std::string, int> values;
        for (const auto& [key, value] : m_stub.DeviceValues(0)) {
            values[key] = std::stoi(value);
        }
        return values;
    }
};

TEST_F(LegacyPagesTest, TheConnectedPageShowsTheThreeVersionsAndLeadsOn)
{
    ConnectTo("software=3.1.9:bootloader=1.4.2:module=2.7.11:silent=switch");
    CSubLegacyConnectedDlg& page = Connected();
    EXPECT_STREQ(page.m_pageText.GetWindowText().GetString(), kConnectedText);
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    // The module version is the one waited for, and the other two are then read without waiting,
    // so the test relies on it being the last to appear.
    ASSERT_TRUE(PumpUntil([&] { return VersionText(IDC_LEGACY_MODULE_VERSION) == L"2.7.11"; }));
    EXPECT_EQ(VersionText(IDC_LEGACY_SOFTWARE_VERSION), L"3.1.9");
    EXPECT_EQ(VersionText(IDC_LEGACY_BOOTLOADER_VERSION), L"1.4.2");
    Shot(L"SubLegacyConnectedDlg");

    // The poll keeps the page; the buttons lead on, and Back to the interface choice.
    const int polls = Device()["read-vehicle"];
    // The count is compared with the one taken just before: if that was 4, the wait ends at 5 or
    // more, which proves a new read while the page was open.
    ASSERT_TRUE(PumpUntil([&] { return Device()["read-vehicle"] >= polls + 1; }, 5000));
    EXPECT_TRUE(IsCurrent("SubLegacyConnectedDlg"));
    ClickOnPage(IDC_UPDATE_BUTTON);
    EXPECT_TRUE(IsCurrent("SubLegacySelectFileDlg"));
    Frame().ShowPageByName("SubLegacyConnectedDlg");
    ClickOnPage(IDC_CONFIGURE_BUTTON);
    EXPECT_TRUE(IsCurrent("SubLegacyConfigureDlg"));
    Frame().ShowPageByName("SubLegacyConnectedDlg");
    Back();
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
    // The driver left the link with the page; the texts stay for the next visit.
    EXPECT_EQ(theApp.m_pLink->m_pUser, nullptr);
    EXPECT_EQ(VersionText(IDC_LEGACY_SOFTWARE_VERSION), L"3.1.9");
}

TEST_F(LegacyPagesTest, AnUnansweredVersionLeavesItsTextEmptyAndAPulledCableEndsThePage)
{
    ConnectTo("software=3.2.1:module=2.0.5:silent=switch+bootloader");
    ASSERT_TRUE(
        PumpUntil([&] { return VersionText(IDC_LEGACY_MODULE_VERSION) == L"2.0.5"; }, 8000));
    EXPECT_EQ(VersionText(IDC_LEGACY_SOFTWARE_VERSION), L"3.2.1");
    EXPECT_EQ(VersionText(IDC_LEGACY_BOOTLOADER_VERSION), L"");
    Shot(L"SubLegacyConnectedDlg-no-bootloader-version");

    // Pulled out: the next poll goes unanswered (within its period plus its 500 ms time-out).
    const auto pulled = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_stub.Pull(0));
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubIpodCableConnectingDlg"); }, 8000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - pulled)
                        .count();
    std::printf("connecting page %lld ms after the pull\n", static_cast<long long>(ms));

    // A later visit whose reads all go unanswered empties the texts that held versions.
    Frame().ShowPageByName("SubLegacyConnectedDlg");
    EXPECT_TRUE(PumpUntilSeen(
        [&] {
            return VersionText(IDC_LEGACY_SOFTWARE_VERSION).empty() &&
                   VersionText(IDC_LEGACY_MODULE_VERSION).empty();
        },
        8000));
}

TEST_F(LegacyPagesTest, TheSettingsPageFollowsTheDeviceAndNextWritesTheChoicesAndResets)
{
    enum class Change
    {
        None,
        PickAudiAndDisabled,
        PickEnabled,
        UncheckBoth,
    };
    struct Case
    {
        const char* device;
        bool readable;
        const wchar_t* vehicle;
        const wchar_t* browse;
        bool enabledChecked;
        Change change;
        int writtenVehicle, writtenBrowse, writtenIpod;
        bool newReset;
        const wchar_t* shot;
    };
    const Case cases[] = {
        {"software=3.1.9:vehicle=20:browse=2:ipod=1:reset-ms=5000:silent=switch", true,
         L"Land Rover Gen 2", L"Full Folder Browsing", true, Change::PickAudiAndDisabled, 3, 2, 0,
         false, L"SubLegacyConfigureDlg-ipod"},
        {"software=3.2.0:vehicle=10:browse=7:ipod=0:reset-ms=5000:silent=switch", true, L"Mercedes",
         L"First Playlists", false, Change::PickEnabled, 0, 0, 1, true, nullptr},
        {"software=4.0.0:vehicle=17:browse=1:ipod=0:reset-ms=5000:silent=switch", true,
         L"Mercedes AGW (DA series only)", L"Numbered Playlists", false, Change::UncheckBoth, 17, 1,
         1, true, nullptr},
        {"software=3.2.0:vehicle=5:browse=1:ipod=0:reset-ms=5000:silent=switch+read-ipod", false,
         L"Saab", L"Numbered Playlists", false, Change::None, 5, 1, 0, true,
         L"SubLegacyConfigureDlg-ipod-unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ConnectTo(c.device);
        ASSERT_EQ(theApp.m_identification.ipodEnabledReadable != 0, c.readable);
        CSubLegacyConfigureDlg& page = Configure();
        page.m_resetPauseMs = 1000;
        Frame().ShowPageByName("SubLegacyConfigureDlg");
        // Nothing to write until the device's answer has selected both lists.
        EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));

        ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }));
        EXPECT_EQ(SelectedText(*page.m_pVehicleList), c.vehicle);
        EXPECT_EQ(SelectedText(*page.m_pBrowseList), c.browse);
        if (c.readable) {
            ASSERT_TRUE(PumpUntil(
                [&] { return page.m_pEnabled->GetCheck() != page.m_pDisabled->GetCheck(); }));
            EXPECT_TRUE(page.m_pEnabled->IsWindowEnabled());
            EXPECT_TRUE(page.m_pDisabled->IsWindowEnabled());
        } else {
            // Ignored without the setting: the buttons keep their state.
            page.PostMessage(CSubLegacyConfigureDlg::WM_IPOD_ENABLED, 1, 0);
            PumpFor(600);
            EXPECT_FALSE(page.m_pEnabled->IsWindowEnabled());
            EXPECT_FALSE(page.m_pDisabled->IsWindowEnabled());
        }
        EXPECT_EQ(page.m_pEnabled->GetCheck() == BST_CHECKED, c.enabledChecked);
        EXPECT_EQ(page.m_pDisabled->GetCheck() == BST_CHECKED, c.readable && !c.enabledChecked);
        EXPECT_STREQ(page.m_pageText.GetWindowText().GetString(), kConfigureText);
        Shot(L"SubLegacyConfigureDlg-vehicle");
        // The user sees and clicks the iPod tab's windows only once it is selected.
        page.m_tabs.SelectTab(1);
        PumpMessages();
        EXPECT_TRUE(page.m_pBrowseList->IsWindowVisible());
        EXPECT_FALSE(page.m_pVehicleList->IsWindowVisible());
        if (c.shot != nullptr) {
            Shot(c.shot);
        }

        switch (c.change) {
        case Change::None:
            break;
        case Change::PickAudiAndDisabled:
            page.m_pVehicleList->SetCurSel(6);
            page.m_pDisabled->SendMessage(BM_CLICK);
            break;
        case Change::PickEnabled:
            page.m_pEnabled->SendMessage(BM_CLICK);
            break;
        case Change::UncheckBoth:
            page.m_pEnabled->SetCheck(BST_UNCHECKED);
            page.m_pDisabled->SetCheck(BST_UNCHECKED);
            break;
        }
        const size_t messages = m_prompts.Messages().size();
        Next();
        EXPECT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
        ASSERT_EQ(m_prompts.Messages().size(), messages + 1);
        EXPECT_EQ(m_prompts.Messages().back().text, kWritingMessage);
        EXPECT_EQ(m_prompts.Messages().back().type & 0xF, static_cast<UINT>(MB_OK));

        // What the device recorded: the choices, and the reset its software expects.
        ASSERT_TRUE(PumpUntil([&] { return Device()["resets"] == 1; }));
        std::map<std::string, int> device = Device();
        EXPECT_EQ(device["vehicle"], c.writtenVehicle);
        EXPECT_EQ(device["browse"], c.writtenBrowse);
        EXPECT_EQ(device["write-vehicle"], 1);
        EXPECT_EQ(device["reset"], c.newReset ? 1 : 0);
        EXPECT_EQ(device["legacy-reset"], c.newReset ? 0 : 1);
        if (c.readable) {
            EXPECT_EQ(device["ipod"], c.writtenIpod);
            EXPECT_EQ(device["write-ipod"], 1);
            EXPECT_EQ(device["read-ipod"], 2); // identification, then the page
        } else {
            EXPECT_EQ(device["write-ipod"], 0);
            EXPECT_EQ(device["read-ipod"], 1); // identification only
        }
        Close();
        theApp.ReplaceLink(nullptr);
        theApp.m_ftdiManager.Close();
    }
}

// Configure pressed as soon as the connected page appears: until the device's answers have come,
// the lists and radio buttons take no input (the answers would overwrite it), on every visit, and
// once they have come the user's choice is what Next writes.
TEST_F(LegacyPagesTest, TheSettingsTakeInputOnlyOnceTheDeviceHasAnsweredOnEveryVisit)
{
    ConnectTo("software=3.2.0:vehicle=20:browse=2:ipod=1:reset-ms=300:silent=switch");
    ASSERT_TRUE(theApp.m_identification.ipodEnabledReadable != 0);
    CSubLegacyConfigureDlg& page = Configure();
    page.m_resetPauseMs = 1000;
    CWnd* const inputs[] = {page.m_pVehicleList, page.m_pBrowseList, page.m_pEnabled,
                            page.m_pDisabled};
    const auto enabled = [&] {
        std::vector<bool> states;
        for (CWnd* input : inputs) {
            states.push_back(input->IsWindowEnabled() != FALSE);
        }
        return states;
    };
    const std::vector<bool> kAllOff(4, false);
    const std::vector<bool> kAllOn(4, true);
    const std::vector<bool> kListsOn = {true, true, false, false};

    // Visits: the device's iPod setting readable, not readable (as identification may find), and
    // readable again.
    for (const bool readable : {true, false, true}) {
        SCOPED_TRACE(readable ? "readable" : "not readable");
        theApp.m_identification.ipodEnabledReadable = readable ? 1 : 0;
        ClickOnPage(IDC_CONFIGURE_BUTTON);
        ASSERT_TRUE(IsCurrent("SubLegacyConfigureDlg"));
        EXPECT_EQ(enabled(), kAllOff);
        if (readable && page.m_pEnabled->GetCheck() == BST_UNCHECKED) {
            Shot(L"SubLegacyConfigureDlg-awaiting-answer"); // the first visit
        }
        ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }));
        EXPECT_EQ(SelectedText(*page.m_pVehicleList), L"Land Rover Gen 2");
        if (readable) {
            ASSERT_TRUE(PumpUntil([&] { return enabled() == kAllOn; }));
            EXPECT_EQ(page.m_pEnabled->GetCheck(), BST_CHECKED);
        } else {
            PumpFor(600); // the iPod setting is not read
            EXPECT_EQ(enabled(), kListsOn);
        }
        Back();
        ASSERT_TRUE(IsCurrent("SubLegacyConnectedDlg"));
    }

    ClickOnPage(IDC_CONFIGURE_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return enabled() == kAllOn; }));
    page.m_pVehicleList->SetCurSel(6); // Audi
    page.m_pBrowseList->SetCurSel(0);
    page.m_pDisabled->SendMessage(BM_CLICK);
    Next();
    ASSERT_TRUE(PumpUntil([&] { return Device()["resets"] == 1; }));
    std::map<std::string, int> device = Device();
    EXPECT_EQ(device["vehicle"], 3);
    EXPECT_EQ(device["browse"], 0);
    EXPECT_EQ(device["ipod"], 0);
}

// The tabs hold the texts the user reads: headers, label, group boxes, radio buttons and notes.
TEST_F(LegacyPagesTest, TheSettingsTabsShowTheirCaptionsAndNotes)
{
    ConnectTo("software=3.2.0:silent=switch");
    ClickOnPage(IDC_CONFIGURE_BUTTON);
    CSubLegacyConfigureDlg& page = Configure();
    const HWND tabs = page.m_tabs.m_hWnd;
    EXPECT_EQ(TabCaptions(tabs), (std::vector<std::wstring>{L"Vehicle", L"iPod"}));
    struct Case
    {
        UINT id;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"Vehicle Make"},
        {CSubLegacyConfigureDlg::kFirstNoteId,
         L"iPod functionality can be disabled if a Bluetooth-only configuration is required."},
        {CSubLegacyConfigureDlg::kEnabledId, L"Enabled"},
        {CSubLegacyConfigureDlg::kDisabledId, L"Disabled"},
        {CSubLegacyConfigureDlg::kIpodGroupId, L"iPod enabled?"},
        {CSubLegacyConfigureDlg::kFolderGroupId, L"iPod Folder Support?"},
        {CSubLegacyConfigureDlg::kSecondNoteId, L"Sets how the iPod is browsed in your vehicle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowText(::GetDlgItem(tabs, static_cast<int>(c.id))), c.text) << c.id;
    }
}

TEST_F(LegacyPagesTest, AfterTheResetTheWizardFindsTheDeviceAgainWithItsNewSettings)
{
    ConnectTo("software=3.2.0:vehicle=1:browse=0:silent=switch:reset-ms=300");
    Frame().ShowPageByName("SubLegacyConfigureDlg");
    CSubLegacyConfigureDlg& page = Configure();
    ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }));
    page.m_pVehicleList->SetCurSel(13); // Land Rover Gen 2
    page.m_pBrowseList->SetCurSel(2);
    Next(); // the full pause of the write sequence
    ASSERT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubLegacyConnectedDlg"); }, 20000));
    ClickOnPage(IDC_CONFIGURE_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }));
    EXPECT_EQ(SelectedText(*page.m_pVehicleList), L"Land Rover Gen 2");
    EXPECT_EQ(SelectedText(*page.m_pBrowseList), L"Full Folder Browsing");

    // Escape in the tabs does not close the wizard; the arrow keys step through the iPod tab, once
    // the device's iPod setting has let the radio buttons take input.
    ASSERT_TRUE(PumpUntil([&] { return page.m_pEnabled->IsWindowEnabled() != FALSE; }));
    page.m_tabs.SelectTab(1);
    PressKey(page.m_tabs.m_hWnd, VK_DOWN);
    EXPECT_EQ(::GetFocus(), page.m_pEnabled->m_hWnd);
    PressKey(::GetFocus(), VK_DOWN);
    EXPECT_EQ(::GetFocus(), page.m_pDisabled->m_hWnd);
    PressKey(::GetFocus(), VK_ESCAPE);
    EXPECT_TRUE(Frame().IsWindowVisible());
    EXPECT_TRUE(IsCurrent("SubLegacyConfigureDlg"));
    Back();
    EXPECT_TRUE(IsCurrent("SubLegacyConnectedDlg"));
}

TEST_F(LegacyPagesTest, AnUnansweredReadOrPollLeadsBackToIdentificationEvenLate)
{
    ConnectTo("software=3.1.9:silent=switch");
    // Pulled before the settings page reads: its read goes unanswered.
    ASSERT_TRUE(m_stub.Pull(0));
    ClickOnPage(IDC_CONFIGURE_BUTTON);
    ASSERT_TRUE(IsCurrent("SubLegacyConfigureDlg"));
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubIpodCableConnectingDlg"); }, 8000));

    // The messages themselves, also arriving after the page was left.
    struct Case
    {
        WPARAM what;
        bool back;
    };
    // Values 0 and 2 must lead back to the connecting page, while 1 and 3 must leave the current
    // page alone.
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{1, false}, Case{3, false}}) {
        SCOPED_TRACE(c.what);
        // Makes another page current first, so the message reaches a settings page that has
        // already been left. It also resets the starting point after a case that moved on.
        Frame().ShowPageByName("SubLegacySelectFileDlg");
        Configure().PostMessage(CSubLegacyConfigureDlg::WM_REQUEST_FAILED, c.what, 0);
        PumpMessages();
        EXPECT_EQ(IsCurrent("SubIpodCableConnectingDlg"), c.back);
    }
    Frame().ShowPageByName("SubLegacySelectFileDlg");
    // The connected page gets the same treatment: its lost-link message must work although another
    // page is showing.
    Connected().PostMessage(CSubLegacyConnectedDlg::WM_LINK_LOST, 0, 0);
    PumpMessages();
    EXPECT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
}

} // namespace
