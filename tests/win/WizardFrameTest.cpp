// The wizard frame with stand-in pages: start-up, page turns, buttons, busy state and the About
// box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/ModuleVersionInfo.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "win/support/StandInPage.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"

namespace {

class WizardFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a test can open a frame, because the frame's version text is expected to read
        // "1.0.0" as soon as it is open.
        theApp.m_fileVersion = GetProgramFileVersion();
        m_table = StandInPageTable();
    }

    // theApp is global and outlives the fixture, so the version is emptied rather than left for
    // the tests that follow.
    void TearDown() override { theApp.m_fileVersion.Empty(); }

    // The frame as InitInstance makes it, but modeless so that the test drives it.
    std::unique_ptr<CQuillonDlg> OpenFrame()
    {
        // The table is taken as it stands at this call. A test that wants other pages has to
        // change m_table first.
        auto frame = std::make_unique<CQuillonDlg>(m_table);
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(frame->Create(IDD_QUILLON_DIALOG, nullptr));
        frame->ShowWindow(SW_SHOW);
        PumpMessages();
        return frame;
    }

    static CStandInPage* Page(const char* name)
    {
        return static_cast<CStandInPage*>(FindPage(name));
    }

    static bool CloseGrayed(CQuillonDlg& frame)
    {
        // FALSE asks for the window's own copy of the system menu. TRUE would reset the menu to
        // the default and so wipe out the state to be read.
        return IsMenuCommandGrayed(::GetSystemMenu(frame.m_hWnd, FALSE), SC_CLOSE);
    }

    // A member rather than a local, so that it outlives the frames which the tests hold as locals.
    std::vector<WizardPageEntry> m_table;
};

TEST_F(WizardFrameTest, OpensOnTheWelcomePageWithItsButtonsCaptionAndVersion)
{
    auto frame = OpenFrame();
    CStandInPage* welcome = Page("SubWelcomeDlg");
    // Fatal, as the lines below go through this pointer.
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(frame->GetCurrentPage(), welcome);
    // A single entry: the first page is entered once, and its window is already visible when that
    // happens.
    EXPECT_EQ(welcome->calls, (std::vector<std::string>{"SetActive visible"}));
    EXPECT_TRUE(welcome->IsWindowVisible());

    HWND cancel = ::GetDlgItem(frame->m_hWnd, IDC_CANCEL_BUTTON);
    EXPECT_FALSE(::IsWindowVisible(cancel));
    EXPECT_EQ(ReadFrameButtons(frame->m_hWnd), (FrameButtons{true, false, false, false}));

    EXPECT_EQ(WindowText(frame->m_hWnd), L"Talvenex Update Wizard");
    EXPECT_EQ(WindowText(::GetDlgItem(frame->m_hWnd, IDC_VERSION_TEXT)), L"1.0.0");
    EXPECT_NE(frame->m_banner.GetBitmap(), nullptr);

    // The system menu ends with a separator and "&About Quillon..." as command 16.
    HMENU menu = ::GetSystemMenu(frame->m_hWnd, FALSE);
    int count = ::GetMenuItemCount(menu);
    // The checks below use the positions count - 1 and count - 2, so there must be at least two
    // items.
    ASSERT_GE(count, 2);
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&About Quillon...");
    EXPECT_TRUE((::GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR) != 0);

    EXPECT_FALSE(SaveScreenshot(frame->m_hWnd, L"CQuillonDlg").empty());
}

TEST_F(WizardFrameTest, CreatesEveryPageAsAHiddenChildInTableOrder)
{
    auto frame = OpenFrame();
    // Fatal, because the loop uses one index for both the table and the frame's pages.
    ASSERT_EQ(frame->m_pages.size(), m_table.size());
    for (size_t i = 0; i < m_table.size(); ++i) {
        SCOPED_TRACE(m_table[i].name);
        CWizardSubDialog* page = frame->m_pages[i];
        EXPECT_STREQ(page->m_pageName, m_table[i].name);
        // The registry has to lead to the very object that the frame holds, not to another page of
        // the same name.
        EXPECT_EQ(FindPage(m_table[i].name), page);
        // The frame is converted to the interface type before comparing, since a base part of an
        // object can have a different address from the object itself.
        EXPECT_EQ(page->m_pController, static_cast<IWizardDialogController*>(frame.get()));
        EXPECT_EQ(::GetParent(page->m_hWnd), frame->m_hWnd);
        // Exactly the current page is visible, and the others exist as hidden windows.
        EXPECT_EQ(page->IsWindowVisible(), page == frame->GetCurrentPage());
    }
}

TEST_F(WizardFrameTest, ButtonsCopyTheCurrentPageFlagsAndForwardToIt)
{
    auto frame = OpenFrame();
    CStandInPage* page = Page("SubSelectInterfaceDlg");
    // All off, all on and two alternating patterns, so every flag takes both values and two
    // neighbouring buttons with swapped flags would be noticed.
    const FrameButtons cases[] = {
        {false, false, false, false},
        {true, true, true, true},
        {false, true, false, true},
        {true, false, true, false},
    };
    for (const FrameButtons& flags : cases) {
        SCOPED_TRACE(::testing::PrintToString(flags));
        page->next = flags.next;
        page->back = flags.back;
        page->cancel = flags.cancel;
        page->finish = flags.finish;
        // The flags are changed first and the page is shown afterwards, since it is the showing
        // that brings them to the buttons. From the second round on, the page is already the
        // current one.
        frame->ShowPage(page);
        EXPECT_EQ(ReadFrameButtons(frame->m_hWnd), flags);
    }

    // The buttons' commands reach the current page only (Cancel is hidden: sent as a command).
    page->calls.clear();
    // Opening the frame and the ShowPage calls above have left entries in both logs. They are
    // cleared so that only the button commands remain to be compared.
    Page("SubWelcomeDlg")->calls.clear();
    for (int id : {IDC_NEXT_BUTTON, IDC_PREV_BUTTON, IDC_FINISH_BUTTON, IDC_CANCEL_BUTTON}) {
        // The same form a real button uses: id in the low word, BN_CLICKED in the high word and
        // the button's window as the LPARAM.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(frame->m_hWnd, id)));
    }
    // The expected order is that of the ids in the loop above, so this also shows which command
    // ends in which call.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"Next", "Back", "Finish", "Cancel"}));
    EXPECT_TRUE(Page("SubWelcomeDlg")->calls.empty());
}

TEST_F(WizardFrameTest, UnknownNameChangesNeitherPageNorButtons)
{
    auto frame = OpenFrame();
    CStandInPage* welcome = Page("SubWelcomeDlg");
    FrameButtons before = ReadFrameButtons(frame->m_hWnd);
    // A missing letter, another case, a trailing blank and an empty name: the lookup is exact and
    // does not trim.
    for (const char* name : {"SubWelcomDlg", "subwelcomedlg", "SubWelcomeDlg ", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(frame->ShowPageByName(name), 0);
        EXPECT_EQ(frame->GetCurrentPage(), welcome);
        EXPECT_EQ(ReadFrameButtons(frame->m_hWnd), before);
    }
    // Still the one entry from opening, so the page was not left and entered again on the way to
    // the failed lookup.
    EXPECT_EQ(welcome->calls, (std::vector<std::string>{"SetActive visible"}));
    EXPECT_TRUE(welcome->IsWindowVisible());
}

TEST_F(WizardFrameTest, PageTurnHidesAndLeavesTheOldPageThenShowsAndEntersTheNew)
{
    auto frame = OpenFrame();
    CStandInPage* welcome = Page("SubWelcomeDlg");
    CStandInPage* next = Page("SubSelectInterfaceDlg");
    // Set before the page turn, so that the frame finds it when it updates the buttons for the new
    // page.
    next->back = true;
    frame->ShowPageByName("SubSelectInterfaceDlg");
    EXPECT_EQ(frame->GetCurrentPage(), next);
    // The word after each call tells whether the page was visible at that moment. The old page is
    // hidden before KillActive, and the new one is shown before SetActive.
    EXPECT_EQ(welcome->calls, (std::vector<std::string>{"SetActive visible", "KillActive hidden"}));
    EXPECT_EQ(next->calls, (std::vector<std::string>{"SetActive visible"}));
    EXPECT_FALSE(welcome->IsWindowVisible());
    EXPECT_TRUE(next->IsWindowVisible());
    EXPECT_EQ(ReadFrameButtons(frame->m_hWnd), (FrameButtons{true, true, false, false}));
}

TEST_F(WizardFrameTest, ShowingTheCurrentPageLeavesAndEntersItAgain)
{
    auto frame = OpenFrame();
    CStandInPage* welcome = Page("SubWelcomeDlg");
    // Showing the current page is not skipped. A page can rely on being left and entered again,
    // and the frame on reading its flags anew.
    frame->ShowPage(welcome);
    EXPECT_EQ(welcome->calls, (std::vector<std::string>{"SetActive visible", "KillActive hidden",
                                                        "SetActive visible"}));
    EXPECT_TRUE(welcome->IsWindowVisible());
}

TEST_F(WizardFrameTest, FindsAPageByANameInAnotherBuffer)
{
    auto frame = OpenFrame();
    std::string copy = "SubZavFlashingDlg";
    // Both sides are character pointers, so this compares addresses. It makes sure that the copy
    // lies in another buffer, without which the test would prove nothing about comparing names by
    // content.
    ASSERT_NE(copy.c_str(), m_table[16].name);
    EXPECT_EQ(FindPage(copy.c_str()), frame->m_pages[16]);
    // The compiler may evaluate the two calls in either order. That does not matter here, as both
    // name the same page.
    EXPECT_EQ(frame->ShowPageByName(copy.c_str()), frame->ShowPageByName(m_table[16].name));
    EXPECT_EQ(frame->GetCurrentPage(), frame->m_pages[16]);
}

TEST_F(WizardFrameTest, DestroyingTheFrameUnregistersEveryName)
{
    auto frame = OpenFrame();
    for (const WizardPageEntry& entry : m_table) {
        ASSERT_NE(FindPage(entry.name), nullptr) << entry.name;
    }
    // Destroys the frame while the test goes on. The registry is reached without a frame, so a
    // name left behind would lead to a page that is gone.
    frame.reset();
    for (const WizardPageEntry& entry : WizardPageTable()) {
        EXPECT_EQ(FindPage(entry.name), nullptr) << entry.name;
    }
}

TEST_F(WizardFrameTest, BusyMessageGreysCloseAndTheLastOneWins)
{
    auto frame = OpenFrame();
    EXPECT_FALSE(CloseGrayed(*frame));
    const struct
    {
        // The messages are not counted: {1, 1, 0} leaves Close enabled although busy was set
        // twice. Any value other than 0 means busy, as {7} shows.
        std::vector<WPARAM> sequence;
        bool grayed;
    } cases[] = {
        {{1}, true},          {{0}, false}, {{1, 1, 0}, false}, {{0, 1, 1}, true},
        {{1, 0, 0, 1}, true}, {{7}, true},  {{1, 0}, false},
    };
    // All sequences run on the same frame, so each starts from the state the one before left. The
    // results still hold because only the last message decides.
    for (const auto& c : cases) {
        for (WPARAM busy : c.sequence) {
            EXPECT_EQ(frame->SendMessage(WM_WIZARD_SETBUSY, busy, 0), 0);
        }
        EXPECT_EQ(CloseGrayed(*frame), c.grayed) << ::testing::PrintToString(c.sequence);
    }
}

TEST_F(WizardFrameTest, SetBusyFromAnotherThreadPostsToTheFrame)
{
    auto frame = OpenFrame();
    std::thread worker([&] { frame->SetBusy(true); });
    // Joined before any message is pumped. If SetBusy sent its message instead of posting it, the
    // worker would wait for this thread while this thread waits here, and the test would hang.
    worker.join();
    // The posted message takes effect only when this thread pumps, hence the wait for the state
    // instead of a direct check.
    EXPECT_TRUE(PumpUntil([&] { return CloseGrayed(*frame); }));
    std::thread([&] { frame->SetBusy(false); }).join();
    EXPECT_TRUE(PumpUntil([&] { return !CloseGrayed(*frame); }));
}

// Keys and commands that end the modal wizard when idle; none of them may while it is busy.
TEST_F(WizardFrameTest, WhileBusyNeitherEnterNorEscapeNorCloseEndsTheWizard)
{
    const struct
    {
        const char* what;
        // Run twice on the same frame, first while busy and then while idle, so it must be
        // repeatable.
        std::function<void(CQuillonDlg&)> act;
        // The modal result expected from the second, idle run of the route.
        INT_PTR result;
    } routes[] = {
        // On the page, where no button takes the key.
        {"Enter", [](CQuillonDlg& f) { PressKey(f.GetCurrentPage()->m_hWnd, VK_RETURN); }, IDOK},
        {"Escape", [](CQuillonDlg& f) { PressKey(f.GetCurrentPage()->m_hWnd, VK_ESCAPE); },
         IDCANCEL},
        {"Escape on a frame button",
         [](CQuillonDlg& f) { PressKey(::GetDlgItem(f.m_hWnd, IDC_NEXT_BUTTON), VK_ESCAPE); },
         IDCANCEL},
        {"WM_CLOSE",
         [](CQuillonDlg& f) {
             // Posted messages wait in the queue, so they are pumped right here. Otherwise the
             // close could be handled only after the busy state has been lifted.
             f.PostMessage(WM_CLOSE);
             PumpMessages();
         },
         IDCANCEL},
        {"IDOK", [](CQuillonDlg& f) { f.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); },
         IDOK},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.what);
        CQuillonDlg frame(m_table);
        bool survivedBusy = false;
        INT_PTR result = RunModalScripted(frame, [&](CDialog&) {
            frame.SendMessage(WM_WIZARD_SETBUSY, 1, 0);
            route.act(frame);
            // Gives an ending that was merely delayed time to show itself before the frame is
            // checked.
            PumpFor(50);
            // -1 is the modal result as long as nothing has asked the loop to end. Visibility
            // alone would not reveal a frame that is about to close.
            survivedBusy = frame.IsWindowVisible() && frame.GetModalResult() == -1;
            frame.SendMessage(WM_WIZARD_SETBUSY, 0, 0);
            // The same route must now succeed. This shows that the busy state held it back, and
            // not that the key or command never arrived.
            route.act(frame);
        });
        EXPECT_TRUE(survivedBusy);
        EXPECT_EQ(result, route.result);
        EXPECT_EQ(frame.m_hWnd, nullptr);
    }
}

TEST_F(WizardFrameTest, SystemCommands16To31OpenTheAboutBox)
{
    auto frame = OpenFrame();
    CTestPrompts prompts;
    // The low four bits of a WM_SYSCOMMAND id belong to the system and have to be masked off. 16
    // to 31 all become 16 that way (31 & 0xFFF0 = 16), which is the About command.
    for (UINT id = 16; id <= 31; ++id) {
        frame->SendMessage(WM_SYSCOMMAND, id, 0);
        // One more box with each command: 1 after id 16, and 16 after id 31.
        EXPECT_EQ(prompts.ModalTemplates().size(), id - 15) << "command " << id;
    }
    // The ids next to the range and some further away: 15 masks to 0, and 32 and 47 both to 32, so
    // none is the About command.
    for (UINT id : {0u, 15u, 32u, 47u}) {
        frame->SendMessage(WM_SYSCOMMAND, id, 0);
    }
    EXPECT_EQ(prompts.ModalTemplates(), std::vector<UINT>(16, IDD_ABOUTBOX));
    EXPECT_TRUE(frame->IsWindowVisible());
}

// The help command, sent to the frame or made of F1 in one of its children or pages, goes
// through the application's command map to the framework's help handler, which opens the
// program's help file (its own path with .hlp). The map takes no other command.
TEST_F(WizardFrameTest, HelpCommandAndF1ReachTheApplicationsHelpHandler)
{
    auto frame = OpenFrame();
    CTestPrompts prompts;
    std::vector<wchar_t> path(MAX_PATH, L'\0');
    ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    // Built from the pointer, so the string stops at the terminator and leaves out the unused rest
    // of the buffer.
    std::wstring helpFile = path.data();
    // Cuts at the last dot, so a path ending in "tests.exe" becomes one ending in "tests.hlp",
    // while dots earlier in the path stay.
    helpFile = helpFile.substr(0, helpFile.find_last_of(L'.')) + L".hlp";

    frame->SendMessage(WM_COMMAND, ID_HELP, 0);
    EXPECT_EQ(prompts.HelpFiles(), std::vector<std::wstring>{helpFile});

    // What the system makes of F1 (a key posted by a test does not count as a pressed one): WM_HELP
    // to the window with the focus, passed up from child to parent.
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, 0, nullptr, 0, {0, 0}};
    ::SendMessageW(::GetDlgItem(frame->m_hWnd, IDC_NEXT_BUTTON), WM_HELP, 0,
                   reinterpret_cast<LPARAM>(&info));
    // The list keeps the earlier entry, so each request must raise the size by exactly one.
    EXPECT_EQ(prompts.HelpFiles().size(), 2u) << "F1 on a frame button";
    ::SendMessageW(Page("SubWelcomeDlg")->m_hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(prompts.HelpFiles().size(), 3u) << "F1 in a page";

    frame->SendMessage(WM_COMMAND, ID_HELP + 1, 0);
    EXPECT_EQ(prompts.HelpFiles().size(), 3u);
    EXPECT_TRUE(prompts.ModalTemplates().empty());
    EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(WizardFrameTest, WithoutAnyPageTheFrameOpensAndItsButtonsDoNothing)
{
    const std::vector<WizardPageEntry> none;
    // Must come before OpenFrame, which hands the table to the frame.
    m_table = none;
    auto frame = OpenFrame();
    EXPECT_EQ(frame->GetCurrentPage(), nullptr);
    EXPECT_TRUE(frame->m_pages.empty());
    // With no current page there is nothing to forward to, so the command handlers have to cope
    // with a null page.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NEXT_BUTTON, BN_CLICKED), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PREV_BUTTON, BN_CLICKED), 0);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(WindowText(::GetDlgItem(frame->m_hWnd, IDC_VERSION_TEXT)), L"1.0.0");
}

// Rows that later pages fill in keep the naming the registry relies on.
TEST(WizardPageTableTest, HasTwentyFiveUniqueNamesEachItsClassWithoutThePrefix)
{
    std::span<const WizardPageEntry> table = WizardPageTable();
    // Fatal, since the first row is read below.
    ASSERT_EQ(table.size(), 25u);
    // Sets drop duplicates, so a repeated name or template id would leave fewer than 25 entries at
    // the end.
    std::set<std::string> names;
    std::set<UINT> templates;
    for (const WizardPageEntry& entry : table) {
        std::string className = entry.className;
        // "CSubWelcomeDlg" becomes "SubWelcomeDlg". A class name without the leading C is expected
        // unchanged.
        std::string expected = className[0] == 'C' ? className.substr(1) : className;
        EXPECT_EQ(entry.name, expected);
        names.insert(entry.name);
        templates.insert(entry.templateId);
    }
    EXPECT_EQ(names.size(), 25u);
    EXPECT_EQ(templates.size(), 25u);
    EXPECT_STREQ(table[0].name, "SubWelcomeDlg");
}

} // namespace
