// The bound configuration controls, the caption and spin button, and the masked numeric edit and
// numeric spin button kits, as real windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "Quillon/config/IniFile.h"
#include "Quillon/config/win32/IniBrowsingComboBox.h"
#include "Quillon/config/win32/IniCheckBox.h"
#include "Quillon/config/win32/IniIntegerEdit.h"
#include "Quillon/config/win32/IniLabel.h"
#include "Quillon/config/win32/IniMicrophoneComboBox.h"
#include "Quillon/config/win32/IniNumericUpDown.h"
#include "Quillon/config/win32/IniStringEdit.h"
#include "Quillon/config/win32/IniVariantComboBox.h"
#include "Quillon/config/win32/IniVehicleComboBox.h"
#include "Quillon/config/win32/IniVehicleDisplayLabel.h"
#include "win/support/WinTestHarness.h"

namespace {

// Puts a UTF-16 copy of the text on the clipboard for the paste checks. The owner must be a real
// window, because EmptyClipboard hands ownership to the window that opened the clipboard and
// SetClipboardData fails without one. Once the block is handed over it belongs to the system, so
// nothing here frees it. A failed assertion leaves this helper alone; the calling test runs on.
void PutClipboard(HWND owner, const wchar_t* text)
{
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    // CF_UNICODETEXT is read up to its terminator, so the terminator is copied too: "x-4 y2" has
    // six characters and takes 14 bytes.
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    // The clipboard takes movable memory, which is why the block has to be locked to get a pointer
    // for the copy.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(::GlobalLock(memory), text, bytes);
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

// Gives each test a fresh popup to hold its controls. The controls are locals of the test body, so
// they are destroyed before TearDown destroys their parent.
class IniControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE,
                                      RECT{0, 0, 400, 300}, nullptr, 0));
        // The check box measures its caption in the parent's font, so the parent needs one before
        // any control is created. A stock font needs no cleanup.
        m_parent.SetFont(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    // Clicks the spin button's upper or lower arrow.
    static void ClickArrow(CWnd& spin, bool up)
    {
        // The fixed size of 20 by 40 makes the click points certain: y = 5 falls in the upper half
        // and y = 35 in the lower one, wherever the control had placed itself before.
        spin.MoveWindow(300, 10, 20, 40);
        LPARAM at = MAKELPARAM(10, up ? 5 : 35);
        spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        // The release follows the press at once, so the button does not go on repeating and one
        // click stays one step.
        spin.SendMessage(WM_LBUTTONUP, 0, at);
        PumpMessages();
    }

    CWnd m_parent;
};

// The match is exact: case and blanks count, so "t", "True" and " T" all uncheck the box. What is
// read back is normalised, so "1" comes back as "T".
TEST_F(IniControlsTest, ACheckBoxIsCheckedOnlyByTOr1AndSavesTOrF)
{
    CIniCheckBox box(&m_parent, L"Enable iPod", 103, L"fblocks", L"cdc");
    struct Case
    {
        const wchar_t* value;
        bool checked;
    } cases[] = {{L"T", true},  {L"1", true},  {L"t", false}, {L"True", false},
                 {L"0", false}, {L"F", false}, {L" T", false}};
    for (const Case& c : cases) {
        // Starts from the opposite state, so a SetValue that did nothing would fail in every case.
        box.SetCheck(c.checked ? BST_UNCHECKED : BST_CHECKED);
        box.SetValue(c.value);
        EXPECT_EQ(box.GetCheck() == BST_CHECKED, c.checked) << c.value;
        EXPECT_STREQ(box.GetValue().GetString(), c.checked ? L"T" : L"F") << c.value;
        box.Reset(); // keeps the check
        EXPECT_EQ(box.GetCheck() == BST_CHECKED, c.checked) << c.value;
    }
    EXPECT_EQ(box.GetDlgCtrlID(), 103);
    // BS_TYPEMASK cuts the button type out of the style bits; without it any other button style
    // would break the comparison.
    EXPECT_EQ(box.GetStyle() & (BS_TYPEMASK | WS_TABSTOP), BS_AUTOCHECKBOX | WS_TABSTOP);

    // Sized by the parent's font; drawn in the default one (no font given).
    HDC dc = ::GetDC(m_parent.m_hWnd);
    // A fresh device context holds the default font, so the parent's font is selected for
    // measuring and the old object put back before the release.
    HGDIOBJ old = ::SelectObject(dc, m_parent.GetFont());
    SIZE text = {};
    ::GetTextExtentPoint32W(dc, L"Enable iPod", 11, &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_parent.m_hWnd, dc);
    RECT rect = {};
    box.GetWindowRect(&rect);
    // 16 pixels are added to the width of the text and 4 to its height.
    EXPECT_EQ(rect.right - rect.left, text.cx + 16);
    EXPECT_EQ(rect.bottom - rect.top, text.cy + 4);
    EXPECT_EQ(box.GetFont(), nullptr);

    CIniFile ini;
    // The last case, " T", left the box unchecked, hence the "F" in the file.
    box.Save(ini);
    EXPECT_STREQ(ini.GetValue(L"fblocks", L"cdc").GetString(), L"F");
}

TEST_F(IniControlsTest, TheVehicleListSelectsExactValuesOnlyAndTheDisplayNamesThem)
{
    CIniVehicleComboBox vehicles(&m_parent);
    EXPECT_EQ(vehicles.GetDlgCtrlID(), 0);
    ASSERT_EQ(vehicles.GetCount(), 22);
    EXPECT_EQ(SelectedText(vehicles), L"Aston Martin Gen 1");
    EXPECT_STREQ(vehicles.GetValue().GetString(), L"astonmartin");
    EXPECT_EQ(ListRows(vehicles)[4], L"Audi MMI3G/3G+ w/Bose or B&O");
    EXPECT_EQ(ListRows(vehicles)[10], L"Land Rover 6CD/RR Vogue Touch Screen (GEN1)");
    for (int row = 0; row < 22; ++row) {
        // Item data and row index agree, so either one can be used to find the vehicle.
        EXPECT_EQ(vehicles.GetItemData(row), static_cast<DWORD_PTR>(row));
    }

    CIniVehicleDisplayLabel display(&m_parent, 101);
    EXPECT_NE(display.GetStyle() & ES_READONLY, 0u);
    struct Case
    {
        const wchar_t* value;
        const wchar_t* listText; // what the list then shows
        const wchar_t* displayText;
    } cases[] = {
        {L"mb", L"Mercedes NTG 2.0", L"Mercedes Benz NTG 2.0"},
        {L"BMW", L"Mercedes NTG 2.0", L"Unknown"}, // case-sensitive: no row, selection stays
        {L"bmwbase", L"BMW E65", L"BMW (Non-MP3)"},
        {L"", L"BMW E65", L"Unknown"},
        {L"mbntg2008plus", L"Mercedes NTG2.5/4.x", L"Mercedes Benz NTG 2.5/4.0/4.5/4.7"},
        {L"volvogen2premium", L"Volvo Gen 2 Premium", L"Volvo Gen 2 Premium"},
    };
    // The order of the cases matters: a value without a row leaves the selection of the case
    // before it. "BMW" still shows "Mercedes NTG 2.0" because "mb" came first, while the display
    // turns to "Unknown".
    for (const Case& c : cases) {
        vehicles.SetValue(c.value);
        display.SetValue(c.value);
        EXPECT_EQ(SelectedText(vehicles), c.listText) << c.value;
        EXPECT_EQ(WindowText(display.m_hWnd), c.displayText) << c.value;
    }
    EXPECT_STREQ(vehicles.GetValue().GetString(), L"volvogen2premium");

    // The display writes nothing; its value is always empty; its reset empties it.
    CIniFile ini;
    display.Save(ini);
    EXPECT_TRUE(ini.m_sections.empty());
    EXPECT_STREQ(display.GetValue().GetString(), L"");
    // Reset differs from setting an empty value: SetValue(L"") shows "Unknown", Reset shows
    // nothing.
    display.Reset();
    EXPECT_EQ(WindowText(display.m_hWnd), L"");
    // Reset goes back to the first row, and the count of 22 afterwards shows that the rows were
    // not added a second time.
    vehicles.Reset();
    EXPECT_STREQ(vehicles.GetValue().GetString(), L"astonmartin");
    EXPECT_EQ(vehicles.GetCount(), 22);
}

TEST_F(IniControlsTest, TheBrowsingListKeepsItsRowAndTheMicrophoneListFallsBackToRowZero)
{
    CIniBrowsingComboBox browsing(&m_parent, 105);
    CIniMicrophoneComboBox microphone(&m_parent, 111);
    EXPECT_EQ(ListRows(browsing),
              (std::vector<std::wstring>{L"First Playlists", L"Numbered Playlists",
                                         L"Full Folder Browsing"}));
    EXPECT_EQ(ListRows(microphone),
              (std::vector<std::wstring>{L"Dual Microphone", L"Single Microphone"}));
    EXPECT_STREQ(browsing.GetValue().GetString(), L"first");
    EXPECT_STREQ(microphone.GetValue().GetString(), L"4");

    // Both lists are first moved off row zero; otherwise keeping the row and falling back to row
    // zero would look the same.
    browsing.SetValue(L"folders");
    microphone.SetValue(L"5");
    EXPECT_STREQ(browsing.GetValue().GetString(), L"folders");
    EXPECT_STREQ(microphone.GetValue().GetString(), L"5");
    // The same unknown value goes to both lists. The browsing list stays on "folders"; the
    // microphone list drops from "5" to its first row.
    browsing.SetValue(L"6");
    microphone.SetValue(L"6");
    EXPECT_STREQ(browsing.GetValue().GetString(), L"folders");
    EXPECT_EQ(SelectedText(microphone), L"Dual Microphone");

    browsing.Reset();
    EXPECT_STREQ(browsing.GetValue().GetString(), L"first");
    EXPECT_EQ(browsing.GetCount(), 3);
}

TEST_F(IniControlsTest, TheVariantListFollowsItsFilterAndRemembersTheVariantUntilRead)
{
    CIniVariantComboBox variants(&m_parent);
    EXPECT_EQ(variants.GetDlgCtrlID(), 1);
    EXPECT_EQ(ListRows(variants), (std::vector<std::wstring>{L"North America", L"Europe"}));
    EXPECT_STREQ(variants.GetValue().GetString(), L"us");

    // The filter is set before Reset because Reset builds the rows from it. The remembered variant
    // is selected again if the new rows contain it, otherwise the first row is.
    auto refilter = [&](const wchar_t* vehicle) {
        variants.m_vehicleFilter = vehicle;
        variants.Reset();
    };
    refilter(L"bmw");
    EXPECT_EQ(ListRows(variants),
              (std::vector<std::wstring>{L"North America", L"Europe", L"Alternate coding"}));
    // Row 2 exists under "bmw" but "alt" has no row under "mb", so the next refilter ends on
    // "North America".
    variants.SetCurSel(2);
    EXPECT_STREQ(variants.GetValue().GetString(), L"alt");
    refilter(L"mb");
    EXPECT_EQ(ListRows(variants),
              (std::vector<std::wstring>{L"North America", L"Europe", L"North America - old Merc",
                                         L"Europe - old Merc"}));
    EXPECT_EQ(SelectedText(variants), L"North America");

    // "tau1" set under "mb", a detour through "audi" and back before any read selects it again.
    variants.SetValue(L"tau1");
    refilter(L"audi");
    // SelectedText looks at the shown row without calling GetValue. That matters here, since
    // GetValue would replace the remembered "tau1" with the shown row's value.
    EXPECT_EQ(SelectedText(variants), L"North America");
    refilter(L"mb");
    EXPECT_EQ(SelectedText(variants), L"North America - old Merc");

    // A row the user picks counts only once read: the refilter still remembers "tau1".
    variants.SetCurSel(3);
    refilter(L"mbagw");
    refilter(L"mb");
    EXPECT_EQ(SelectedText(variants), L"North America - old Merc");
    variants.SetCurSel(3);
    // This read makes "cph1" the remembered variant, so the same detour now ends on "Europe - old
    // Merc".
    EXPECT_STREQ(variants.GetValue().GetString(), L"cph1");
    refilter(L"mbagw");
    refilter(L"mb");
    EXPECT_EQ(SelectedText(variants), L"Europe - old Merc");

    // "alt" loaded while filtered for "audi": the selection stays, and the value read back is
    // the shown row's.
    refilter(L"audi");
    // Row 1 is chosen so that a kept selection can be told from a fall back to row 0.
    variants.SetCurSel(1);
    variants.SetValue(L"alt");
    EXPECT_EQ(SelectedText(variants), L"Europe");
    EXPECT_STREQ(variants.GetValue().GetString(), L"ece");
}

TEST_F(IniControlsTest, TheStringEditShowsAndSavesItsTextAndResetsEmpty)
{
    CIniStringEdit name(&m_parent, 115);
    EXPECT_STREQ(name.GetSection().GetString(), L"bluetooth");
    EXPECT_STREQ(name.GetKey().GetString(), L"name");
    // The blanks at both ends must survive, since the text is stored as it is and not trimmed.
    name.SetValue(L" My Car 1 ");
    EXPECT_STREQ(name.GetValue().GetString(), L" My Car 1 ");
    name.Reset();
    EXPECT_STREQ(name.GetValue().GetString(), L"");
    CIniFile ini;
    name.Save(ini);
    // An empty name is still written as a key. The section is asserted first because the next line
    // dereferences it.
    ASSERT_NE(ini.FindSection(L"bluetooth"), nullptr);
    EXPECT_NE(ini.FindSection(L"bluetooth")->FindKey(L"name"), nullptr);
}

// The mask works on characters and not on the range: a minus is kept only before the first digit,
// and digits up to the ninth. In "a-1b2-3" the letters go, the first minus stays, the second comes
// after digits and goes, which leaves "-123". The bounds 0 and 15 do not limit the text.
TEST_F(IniControlsTest, TheMaskedEditKeepsDigitsAndOneLeadingMinus)
{
    CIniIntegerEdit edit(0, 15, &m_parent, 113, L"ck5050audio", L"micgain");
    EXPECT_EQ(edit.GetMinimum(), 0);
    EXPECT_EQ(edit.GetMaximum(), 15);
    struct Case
    {
        const wchar_t* set;
        const wchar_t* shown;
    } cases[] = {
        {L"-3", L"-3"}, // out of range: kept
        {L"99", L"99"},  {L"a-1b2-3", L"-123"},
        {L"1-2", L"12"}, {L"--5", L"-5"},
        {L" 7 ", L"7"},  {L"+4", L"4"},
        {L"1.5", L"15"}, {L"12345678901", L"123456789"}, // at most nine digits
        {L"abc", L""},
    };
    for (const Case& c : cases) {
        edit.SetValue(c.set);
        EXPECT_STREQ(edit.GetValue().GetString(), c.shown) << c.set;
    }

    // Typing: other characters, a second minus and a minus after a digit are refused.
    edit.Reset();
    TypeText(edit.m_hWnd, L"1x-2");
    EXPECT_EQ(WindowText(edit.m_hWnd), L"12");
    // With the caret in front of "12" the first minus is accepted and the second refused.
    edit.SetSel(0, 0);
    TypeText(edit.m_hWnd, L"--");
    EXPECT_EQ(WindowText(edit.m_hWnd), L"-12");
    // The caret goes behind "-12". Of the ten typed digits seven fit, 2 + 7 = 9, and "012" is
    // refused; the minus does not count towards the nine.
    edit.SetSel(3, 3);
    TypeText(edit.m_hWnd, L"3456789012");
    EXPECT_EQ(WindowText(edit.m_hWnd), L"-123456789");
    // Backspace arrives as WM_CHAR like any typed character, so the mask has to let it through.
    edit.SendMessage(WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(WindowText(edit.m_hWnd), L"-12345678");

    // Pasting a mixed text into a selection keeps its digits; the text stays reduced.
    edit.SetValue(L"15");
    // Selects the "5" of "15". The paste first gives "1x-4 y2", and the mask reduces that whole
    // text to "142", dropping the minus because a digit precedes it.
    edit.SetSel(1, 2);
    PutClipboard(m_parent.m_hWnd, L"x-4 y2");
    edit.SendMessage(WM_PASTE);
    EXPECT_EQ(WindowText(edit.m_hWnd), L"142");
    // With everything selected the minus comes first again, so "- 3a" becomes "-3".
    edit.SetSel(0, 3);
    PutClipboard(m_parent.m_hWnd, L"- 3a");
    edit.SendMessage(WM_CHAR, 0x16, 1); // Ctrl+V
    EXPECT_EQ(WindowText(edit.m_hWnd), L"-3");

    CIniFile ini;
    // Save writes the text as it stands, even though -3 lies below the minimum of 0.
    edit.Save(ini);
    EXPECT_STREQ(ini.GetValue(L"ck5050audio", L"micgain").GetString(), L"-3");
}

// The edit is created first because the spin button takes it as its buddy; as locals they are
// destroyed in the opposite order.
TEST_F(IniControlsTest, TheSpinButtonStepsTheEditWithinItsRange)
{
    CIniIntegerEdit edit(0, 15, &m_parent, 113, L"ck5050audio", L"micgain");
    edit.MoveWindow(200, 10, 60, 20);
    CIniNumericUpDown spin(&edit, 0, 15, &m_parent, 114);
    EXPECT_EQ(spin.GetBuddy(), edit.m_hWnd);
    // Starts at values the range does not have, so a call that filled in nothing would show.
    int lower = -1;
    int upper = -1;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 15);

    // The results are those of a step followed by a clamp: "-3" up is -2 and becomes 0, "50" down
    // is 49 and becomes 15. An empty edit counts as 0, so up gives "1".
    struct Case
    {
        const wchar_t* before;
        bool up;
        const wchar_t* after;
    } cases[] = {
        {L"14", true, L"15"}, {L"15", true, L"15"},  {L"0", false, L"0"},
        {L"7", false, L"6"},  {L"-3", true, L"0"},   {L"-3", false, L"0"},
        {L"50", true, L"15"}, {L"50", false, L"15"}, {L"", true, L"1"},
    };
    for (const Case& c : cases) {
        edit.SetValue(c.before);
        ClickArrow(spin, c.up);
        EXPECT_EQ(WindowText(edit.m_hWnd), c.after) << c.before << (c.up ? " up" : " down");
    }

    // A wide range is counted in steps of at most 32767; the spin button never saves.
    CIniIntegerEdit wide(-100000, 100000, &m_parent, 120, L"s", L"k");
    wide.SetValue(L"-5");
    CIniNumericUpDown wideSpin(&wide, -100000, 100000, &m_parent, 121);
    wideSpin.GetRange32(lower, upper);
    // The control's own upper limit is not the edit's maximum of 100000, so its position cannot be
    // taken for the edit's value.
    EXPECT_EQ(upper, 32767);
    // One click still changes the edit by one, here from "-5" to "-6", although the range is wide.
    ClickArrow(wideSpin, false);
    EXPECT_EQ(WindowText(wide.m_hWnd), L"-6");
}

TEST_F(IniControlsTest, ALabelIsSizedToItsTextInTheContextsOwnFont)
{
    CIniLabel label(&m_parent, L"Bluetooth Volume", 116);
    EXPECT_EQ(WindowText(label.m_hWnd), L"Bluetooth Volume");
    // No font is selected here, so the text is measured in the context's default font and not in
    // the parent's, unlike the check box.
    HDC dc = ::GetDC(m_parent.m_hWnd);
    SIZE text = {};
    ::GetTextExtentPoint32W(dc, L"Bluetooth Volume", 16, &text);
    ::ReleaseDC(m_parent.m_hWnd, dc);
    RECT rect = {};
    label.GetWindowRect(&rect);
    // The width has no extra, as a label draws no box beside its text; the height gets the same 4
    // pixels as a check box.
    EXPECT_EQ(rect.right - rect.left, text.cx);
    EXPECT_EQ(rect.bottom - rect.top, text.cy + 4);
    EXPECT_EQ(label.GetDlgCtrlID(), 116);
}

} // namespace
