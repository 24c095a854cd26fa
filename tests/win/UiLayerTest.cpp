// Our window layer: dispatch to handlers, reflection, timers, posted messages, binding, controls,
// the modal loop and the prompt service.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Quillon/res/resource.h"
#include "framework/ui/Button.h"
#include "framework/ui/ComboBox.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/Edit.h"
#include "framework/ui/FileDialog.h"
#include "framework/ui/ListBox.h"
#include "framework/ui/ListCtrl.h"
#include "framework/ui/ProgressCtrl.h"
#include "framework/ui/SpinButtonCtrl.h"
#include "framework/ui/Static.h"
#include "framework/ui/TabCtrl.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"

namespace {

// Messages from WM_APP up are left to applications, so this number can't clash with those of the
// system or of the dialog and control classes, which use the WM_USER range.
constexpr UINT kOwnMessage = WM_APP + 3;

// A control that may keep notifications and Escape from its parent.
class CGreedyTab : public CTabCtrl
{
public:
    // The reflected message comes here before the parent handles it. True means it is dealt with
    // and *result is the answer; false lets it go on to the parent.
    bool OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override
    {
        // The message is tested first because lParam points to an NMHDR for WM_NOTIFY but holds
        // other things for other messages.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE) {
            ++selChanges;
            *result = 0;
            return true;
        }
        return false;
    }
    // True takes the key out of the loop, so the dialog never gets to treat Escape as Cancel.
    // Every other message goes on as usual.
    bool PreTranslateMessage(MSG* msg) override
    {
        return msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE;
    }
    int selChanges = 0;
};

class CBrushStatic : public CStatic
{
public:
    // Answers its own colour request with a brush that the parent doesn't use, so a test can tell
    // which of the two replied. Stock brushes belong to the system and need no deleting.
    bool OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override
    {
        if (message != WM_CTLCOLORSTATIC) {
            return false;
        }
        *result = reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH));
        return true;
    }
};

// The frame template as a plain dialog, recording what reaches its handlers.
class CHostDlg : public CDialog
{
public:
    CHostDlg() : CDialog(IDD_QUILLON_DIALOG) {}

    void DoDataExchange(CDataExchange* dx) override
    {
        // Counted on each exchange, in either direction, so a test can see that creating the
        // dialog runs exactly one.
        ++exchanges;
        DDX_Control(dx, IDC_BANNER, banner);
        DDX_Control(dx, IDC_VERSION_TEXT, version);
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the control's id. It is recorded before the base class acts,
        // so a command the base handles is listed too.
        commands.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The base class goes first, since it offers the notification to the control. What the
        // control keeps returns here at once and is never recorded, which is how the tab test
        // tells the two apart.
        if (CDialog::OnNotify(wParam, lParam, result)) {
            return true;
        }
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        notifications.push_back({static_cast<UINT>(header->idFrom), header->code});
        return false;
    }
    void OnTimer(UINT_PTR id) override
    {
        timers.push_back(id);
        CDialog::OnTimer(id);
    }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == kOwnMessage) {
            ownMessages.push_back({wParam, lParam});
            // Taken inside the handler, so the test can compare it with the thread that owns the
            // window.
            ownMessageThread = ::GetCurrentThreadId();
            *result = 42;
            return true;
        }
        return CDialog::OnMessage(message, wParam, lParam, result);
    }
    HBRUSH OnCtlColor(HDC dc, HWND child, UINT ctlType) override
    {
        // Picks out the version text by its handle; any other child gets the base class's answer.
        if (ctlType == CTLCOLOR_STATIC && child == version.m_hWnd) {
            return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        }
        return CDialog::OnCtlColor(dc, child, ctlType);
    }

    CBrushStatic banner;
    CStatic version;
    int exchanges = 0;
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, UINT>> notifications;
    std::vector<UINT_PTR> timers;
    std::vector<std::pair<WPARAM, LPARAM>> ownMessages;
    DWORD ownMessageThread = 0;
};

class UiLayerTest : public ::testing::Test
{
protected:
    // Pumping once after showing the window lets the messages of its creation pass, so they don't
    // mix with what a test records later.
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Create(IDD_QUILLON_DIALOG));
        m_host.ShowWindow(SW_SHOW);
        PumpMessages();
    }

    // Turns a position and a size into edges: Rect(10, 120, 200, 60) gives left 10, top 120, right
    // 210 and bottom 180.
    RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

    CHostDlg m_host;
};

TEST_F(UiLayerTest, InitDialogBindsControlsOnceAndDestroyDetaches)
{
    EXPECT_EQ(m_host.exchanges, 1);
    EXPECT_EQ(m_host.version.m_hWnd, ::GetDlgItem(m_host.m_hWnd, IDC_VERSION_TEXT));
    EXPECT_EQ(CWnd::FromHandlePermanent(m_host.version.m_hWnd), &m_host.version);
    // GetDlgItem gives the bound object, or one stable wrapper for an unbound child.
    EXPECT_EQ(m_host.GetDlgItem(IDC_VERSION_TEXT), &m_host.version);
    CWnd* next = m_host.GetDlgItem(IDC_NEXT_BUTTON);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_hWnd, ::GetDlgItem(m_host.m_hWnd, IDC_NEXT_BUTTON));
    // Asking again must give the same pointer, so a caller may keep it instead of getting a new
    // wrapper each time.
    EXPECT_EQ(m_host.GetDlgItem(IDC_NEXT_BUTTON), next);
    EXPECT_EQ(m_host.GetDlgItem(4711), nullptr);

    // A second exchange keeps the binding.
    HWND bound = m_host.version.m_hWnd;
    // The controls are already bound, so this pass must leave them alone; the count rises to 2
    // while the handle stays.
    EXPECT_TRUE(m_host.UpdateData(true));
    EXPECT_EQ(m_host.exchanges, 2);
    EXPECT_EQ(m_host.version.m_hWnd, bound);

    // Both handles are saved before the window is destroyed, because the members are null
    // afterwards. The lookups below need the old values: Windows may give a handle out again, so a
    // stale entry would lead to the wrong object.
    HWND window = m_host.m_hWnd;
    EXPECT_TRUE(m_host.DestroyWindow());
    EXPECT_EQ(m_host.m_hWnd, nullptr);
    EXPECT_EQ(m_host.version.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(bound), nullptr);
}

TEST_F(UiLayerTest, CommandsAndNotificationsReachTheParentUnlessTheControlKeepsThem)
{
    ::SendMessageW(::GetDlgItem(m_host.m_hWnd, IDC_NEXT_BUTTON), BM_CLICK, 0, 0);
    // BM_CLICK is sent, not posted, and the button sends its command to the parent within that
    // call, so nothing needs pumping first.
    EXPECT_EQ(m_host.commands, std::vector<UINT>{IDC_NEXT_BUTTON});

    CListCtrl list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, Rect(10, 10, 200, 100), &m_host, 2001));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
    list.InsertItem(0, L"first");
    // Inserting the row may notify as well; clearing leaves just what the selection causes.
    m_host.notifications.clear();
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    bool changed = false;
    for (auto [id, code] : m_host.notifications) {
        changed = changed || (id == 2001 && code == static_cast<UINT>(LVN_ITEMCHANGED));
    }
    EXPECT_TRUE(changed);

    // The tab control keeps its TCN_SELCHANGE (reflected), so the parent never sees it.
    CGreedyTab tab;
    ASSERT_TRUE(
        tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, Rect(10, 120, 200, 60), &m_host, 2002));
    // The first tab inserted into an empty control becomes the selected one, so the right arrow
    // later moves from 0 to 1.
    tab.InsertItem(0, L"Vehicle");
    tab.InsertItem(1, L"iPod");
    m_host.notifications.clear();
    // A real key press is needed: selecting a tab by message changes the selection without sending
    // TCN_SELCHANGE.
    PressKey(tab.m_hWnd, VK_RIGHT);
    EXPECT_EQ(tab.GetCurSel(), 1);
    EXPECT_EQ(tab.selChanges, 1);
    for (auto [id, code] : m_host.notifications) {
        EXPECT_FALSE(id == 2002 && code == static_cast<UINT>(TCN_SELCHANGE));
    }
}

TEST_F(UiLayerTest, ControlColoursComeFromTheControlFirstThenTheParent)
{
    HDC dc = ::GetDC(m_host.m_hWnd);
    // The request carries the device context in wParam and the asking child in lParam. Sending it
    // by hand gives back the brush itself, with no need to read pixels.
    LRESULT fromControl = m_host.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(m_host.banner.m_hWnd));
    // CStatic has no answer of its own here, so the request goes on to the host's OnCtlColor(),
    // which knows this child.
    LRESULT fromParent = m_host.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(m_host.version.m_hWnd));
    ::ReleaseDC(m_host.m_hWnd, dc);
    EXPECT_EQ(fromControl, reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(fromParent, reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH)));
}

TEST_F(UiLayerTest, TimersFireUntilKilled)
{
    EXPECT_EQ(m_host.SetTimer(1, 10), 1u);
    // Three ticks show that the timer repeats and isn't a single shot.
    EXPECT_TRUE(PumpUntil([&] { return m_host.timers.size() >= 3; }));
    EXPECT_TRUE(m_host.KillTimer(1));
    // Killing a timer doesn't remove a WM_TIMER that is already in the queue. This takes such a
    // leftover out before the count is read, or it would look like a late tick.
    PumpMessages();
    size_t fired = m_host.timers.size();
    // Long enough for several more ticks of a 10 ms timer, had it survived.
    PumpFor(60);
    EXPECT_EQ(m_host.timers.size(), fired);
    // Round brackets make a vector of as many elements as ticks, each of them 1: no other timer id
    // may have come in.
    EXPECT_EQ(m_host.timers, std::vector<UINT_PTR>(fired, 1));
    EXPECT_FALSE(m_host.KillTimer(1));
}

TEST_F(UiLayerTest, OwnMessagesPostedFromAWorkerAreHandledOnTheWindowsThread)
{
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) {
            m_host.PostMessage(kOwnMessage, static_cast<WPARAM>(i), -i);
        }
    });
    // Joining before pumping works because posting just queues the message. With SendMessage the
    // worker would wait for this thread while this thread waited for the worker.
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return m_host.ownMessages.size() == 3; }));
    EXPECT_EQ(m_host.ownMessages,
              (std::vector<std::pair<WPARAM, LPARAM>>{{1, -1}, {2, -2}, {3, -3}}));
    EXPECT_EQ(m_host.ownMessageThread, ::GetCurrentThreadId());
    // Sent last, so its 9, 9 doesn't disturb the list compared above. The 42 that the handler
    // stores in *result must come back as the return value.
    EXPECT_EQ(m_host.SendMessage(kOwnMessage, 9, 9), 42);
}

TEST_F(UiLayerTest, ControlsReadBackWhatWasPutIn)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL,
                             Rect(10, 10, 200, 100), &m_host, 2010));
    // The rows become "b", then "a", "b", then "a", "b", "c": index 0 inserts in front, and -1
    // appends, here at row 2.
    EXPECT_EQ(combo.AddString(L"b"), 0);
    EXPECT_EQ(combo.InsertString(0, L"a"), 0);
    EXPECT_EQ(combo.InsertString(-1, L"c"), 2);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.SetCurSel(2);
    CString text;
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_STREQ(text.GetString(), L"c");
    EXPECT_STREQ(combo.GetWindowText().GetString(), L"c");
    // Item data stays with its row when rows are inserted before it.
    EXPECT_NE(combo.SetItemData(2, 7002), CB_ERR);
    // Pushes "c" from row 2 to row 3, and its 7002 must go with it, while the new row starts with
    // 0. There are four rows now, so setting data on row 9 must fail.
    combo.InsertString(0, L"first");
    EXPECT_EQ(combo.GetItemData(3), 7002u);
    EXPECT_EQ(combo.GetItemData(0), 0u);
    EXPECT_EQ(combo.SetItemData(9, 1), CB_ERR);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);

    CComboBox sorted;
    ASSERT_TRUE(sorted.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, Rect(10, 10, 200, 100),
                              &m_host, 2011));
    for (const wchar_t* port : {L"COM7", L"COM3", L"COM12"}) {
        sorted.AddString(port);
    }
    sorted.GetLBText(0, text);
    // Sorting goes by characters, not by number: "1" comes before "3" and "7", so COM12 stands
    // ahead of COM3 and COM7.
    EXPECT_STREQ(text.GetString(), L"COM12");
    sorted.GetLBText(2, text);
    EXPECT_STREQ(text.GetString(), L"COM7");

    CListBox radios;
    ASSERT_TRUE(radios.Create(WS_CHILD | LBS_NOTIFY, Rect(10, 10, 200, 100), &m_host, 2012));
    radios.InsertString(0, L"radio 0");
    radios.InsertString(1, L"radio 1");
    EXPECT_EQ(radios.GetCurSel(), LB_ERR);
    radios.SetCurSel(1);
    radios.GetText(radios.GetCurSel(), text);
    EXPECT_STREQ(text.GetString(), L"radio 1");
    radios.SetItemData(1, 4242);
    // Moves "radio 1" from row 1 to row 2, where its 4242 must be found.
    radios.InsertString(0, L"radio -1");
    EXPECT_EQ(radios.GetItemData(2), 4242u);
    EXPECT_EQ(radios.SetItemData(9, 1), LB_ERR);

    CListCtrl devices;
    ASSERT_TRUE(devices.Create(WS_CHILD | LVS_REPORT, Rect(10, 10, 300, 100), &m_host, 2013));
    EXPECT_EQ(devices.InsertColumn(0, L"Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(devices.InsertColumn(1, L"Address", LVCFMT_LEFT, 180), 1);
    for (int row = 0; row < 3; ++row) {
        // The text of the second column is set on the row that the insert returned, not on the one
        // asked for, as a list view may place an item elsewhere.
        int at = devices.InsertItem(row, (L"device " + std::to_wstring(row)).c_str());
        devices.SetItemText(at, 1, (L"00:11:22:33:44:0" + std::to_wstring(row)).c_str());
    }
    EXPECT_EQ(devices.GetItemCount(), 3);
    EXPECT_TRUE(devices.SetItemData(1, 0xBEEF));
    EXPECT_EQ(devices.GetItemData(1), 0xBEEFu);
    EXPECT_EQ(devices.GetItemData(2), 0u);
    EXPECT_FALSE(devices.SetItemData(7, 1));
    EXPECT_STREQ(devices.GetItemText(2, 1).GetString(), L"00:11:22:33:44:02");
    // Starting at -1 searches from the first row on; the -1 that comes back means that no row is
    // selected.
    EXPECT_EQ(devices.GetNextItem(-1, LVNI_SELECTED), -1);
    devices.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    devices.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // The list was created without the single-selection style, so selecting row 2 keeps row 1
    // selected, and the search then finds the lower one.
    EXPECT_EQ(devices.GetSelectedCount(), 2);
    EXPECT_EQ(devices.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_TRUE(devices.DeleteAllItems());
    EXPECT_EQ(devices.GetItemCount(), 0);

    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD, Rect(10, 10, 200, 14), &m_host, 2014));
    bar.SetRange32(0, 1000);
    bar.SetPos(990);
    // Both start at a value outside the range set above, so the checks fail if GetRange() leaves
    // either unwritten.
    int low = -1;
    int high = -1;
    bar.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1000);
    EXPECT_EQ(bar.GetPos(), 990);

    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_BORDER, Rect(10, 10, 60, 20), &m_host, 2015));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, Rect(0, 0, 16, 20),
                            &m_host, 2016));
    // With UDS_SETBUDDYINT the spin control writes its position into this field, so the buddy must
    // be set before the position for the text to follow.
    spin.SetBuddy(&field);
    EXPECT_EQ(spin.GetBuddy(), field.m_hWnd);
    // 70000 and 65000 don't fit a signed 16-bit number, so they come back whole only if the 32-bit
    // messages are used throughout.
    spin.SetRange32(-5, 70000);
    spin.SetPos32(65000);
    spin.GetRange32(low, high);
    EXPECT_EQ(low, -5);
    EXPECT_EQ(high, 70000);
    EXPECT_EQ(spin.GetPos32(), 65000);
    CString shown = field.GetWindowText();
    shown.Trim();
    // The spin control groups thousands by default, and whether a comma appears depends on the
    // user's settings, so both forms count.
    EXPECT_TRUE(shown == L"65000" || shown == L"65,000") << shown.GetString();

    CButton check;
    ASSERT_TRUE(check.Create(L"Use Bluetooth COM port", WS_CHILD | BS_AUTOCHECKBOX,
                             Rect(10, 10, 150, 16), &m_host, 2017));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    ::SendMessageW(check.m_hWnd, BM_CLICK, 0, 0);
    // An automatic check box toggles itself when clicked; the parent has nothing to do for it. The
    // next line reads the same state through the dialog, by id.
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_host.IsDlgButtonChecked(2017), static_cast<UINT>(BST_CHECKED));
}

TEST_F(UiLayerTest, ModalRunDisablesTheOwnerAndAChildMayKeepEscapeFromTheDialog)
{
    struct CEscapeHost : CDialog
    {
        CEscapeHost(CWnd* owner) : CDialog(IDD_ENTER_PIN, owner) {}
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            // The tab can't be made earlier, as it needs the dialog's window for a parent.
            tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{5, 5, 80, 30}, this, 2020);
            return TRUE;
        }
        CGreedyTab tab;
    } dialog(&m_host);

    bool ownerDisabled = false;
    bool survivedEscape = false;
    // The script runs while the modal loop is going, the one time at which the owner is disabled
    // and the dialog still open.
    INT_PTR result = RunModalScripted(dialog, [&](CDialog&) {
        ownerDisabled = !m_host.IsWindowEnabled();
        PressKey(dialog.tab.m_hWnd, VK_ESCAPE);
        PumpFor(30);
        // A result of -1 means that nothing has ended the dialog yet. It is noted here because it
        // can't be seen once the loop has returned.
        survivedEscape = dialog.GetModalResult() == -1 && dialog.IsWindowVisible();
        // The same key on the PIN field, which doesn't keep it: the dialog now closes with
        // IDCANCEL. So it was the tab, not a deaf dialog, that stopped the first Escape.
        PressKey(::GetDlgItem(dialog.m_hWnd, IDC_PIN_EDIT), VK_ESCAPE);
    });
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(survivedEscape);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(m_host.IsWindowEnabled());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(UiLayerTest, NestedModalRunsEachReturnTheirOwnResult)
{
    CDialog outer(IDD_ABOUTBOX, &m_host);
    INT_PTR innerResult = 0;
    INT_PTR outerResult = RunModalScripted(outer, [&](CDialog&) {
        CDialog inner(IDD_ENTER_PIN, &outer);
        // Ending the inner dialog with 7 must stop the inner loop alone; the outer one goes on
        // until its own EndDialog(3).
        innerResult = RunModalScripted(inner, [&](CDialog&) { inner.EndDialog(7); });
        // The inner dialog had disabled its owner, so this must hold as soon as the inner run
        // returns, before the outer dialog ends.
        EXPECT_TRUE(outer.IsWindowEnabled());
        outer.EndDialog(3);
    });
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(outerResult, 3);
}

TEST_F(UiLayerTest, MessageBoxesAndDialogsGoThroughThePromptService)
{
    CTestPrompts prompts;
    // A real box with just an OK button can't return IDCANCEL, so getting it back proves that the
    // answer came from the service.
    prompts.messageAnswer = IDCANCEL;
    EXPECT_EQ(AfxMessageBox(L"Could not connect!", MB_OK), IDCANCEL);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, L"Could not connect!");
    // The call passes no caption, so the application's name has to be filled in.
    EXPECT_EQ(prompts.Messages()[0].caption, L"Quillon");
    EXPECT_EQ(prompts.Messages()[0].type, static_cast<UINT>(MB_OK));

    prompts.modalAnswer = 12;
    CDialog about(IDD_ABOUTBOX);
    EXPECT_EQ(about.DoModal(), 12);
    EXPECT_EQ(about.m_hWnd, nullptr); // answered without a window
    EXPECT_EQ(prompts.ModalTemplates(), std::vector<UINT>{IDD_ABOUTBOX});
}

TEST_F(UiLayerTest, FileDialogCarriesItsFilterFlagsAndBufferAndReturnsTheChoice)
{
    CTestPrompts prompts;
    std::wstring filter;
    DWORD flags = 0;
    DWORD bufferSize = 0;
    // Stands in for the user: it notes what the dialog would have been opened with, writes a path
    // into the buffer and answers OK.
    prompts.onFileDialog = [&](CFileDialog& dialog) {
        const wchar_t* f = dialog.m_ofn.lpstrFilter;
        // Turns the list back into bars. The filter given below ends in two bars, but the copy
        // ends in one, because the empty text that closes the list stops the loop before it adds
        // another.
        while (*f != L'\0') { // pairs of NUL-ended texts, ended by an empty one
            filter += f;
            filter += L'|';
            f += wcslen(f) + 1;
        }
        flags = dialog.m_ofn.Flags;
        bufferSize = dialog.m_ofn.nMaxFile;
        wcscpy(dialog.m_ofn.lpstrFile, L"C:\\images\\update.vup");
        return static_cast<INT_PTR>(IDOK);
    };
    // Declared before the dialog, so it outlives it. The dialog holds a bare pointer to this
    // memory and still reads the chosen path from it after DoModal().
    std::vector<wchar_t> buffer(2048, L'\0');
    CFileDialog dialog(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       L"Software Image Files (*.vup)|*.vup||");
    dialog.m_ofn.lpstrFile = buffer.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(filter, L"Software Image Files (*.vup)|*.vup|");
    // OFN_EXPLORER wasn't passed in above, so the dialog class must add it by itself without
    // losing the caller's two flags.
    EXPECT_EQ(flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER));
    EXPECT_EQ(bufferSize, 2048u);
    EXPECT_STREQ(dialog.GetPathName().GetString(), L"C:\\images\\update.vup");

    // With no handler the service answers IDCANCEL, and the path must then still be the name given
    // at the start.
    prompts.onFileDialog = nullptr;
    CFileDialog cancelled(true, nullptr, L"start.vup");
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_STREQ(cancelled.GetPathName().GetString(), L"start.vup");
}

} // namespace
