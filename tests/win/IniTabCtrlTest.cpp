// The configuration form on a test page in the real frame: tabs and windows per product type,
// layouts, tab switching, loading from default.ini and a device file, saving, and the variant
// list following the vehicle.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Quillon/config/IniFile.h"
#include "Quillon/config/win32/IniCheckBox.h"
#include "Quillon/config/win32/IniLabel.h"
#include "Quillon/config/win32/IniNumericUpDown.h"
#include "Quillon/config/win32/IniTabCtrl.h"
#include "Quillon/config/win32/IniVariantComboBox.h"
#include "Quillon/config/win32/IniVehicleComboBox.h"
#include "Quillon/config/win32/IniVehicleDisplayLabel.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "Quillon/wizard/pages/PageControls.h"
#include "core/support/TempFolder.h"
#include "win/support/StandInPage.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

using Tags = std::vector<std::string>;

// The form with its default.ini where the test puts it, unless the program's own is asked for.
class CTestForm : public CIniTabCtrl
{
public:
    CString defaultIni;
    bool programDefaults = false;

protected:
    CString DefaultIniPath() const override
    {
        return programDefaults ? CIniTabCtrl::DefaultIniPath() : defaultIni;
    }
};

// A page that hosts the form as the configuration pages do: control 1030, built for type 0.
class CFormTestPage : public CWizardSubDialog
{
public:
    CFormTestPage() : CWizardSubDialog(IDD_EMPTY_PAGE, "SubZavConfigureDlg") {}

    BOOL OnInitDialog() override
    {
        // The base class comes first; the form is then created, given the page's font and only
        // then filled, because InitConfigForm builds windows inside an existing form.
        CWizardSubDialog::OnInitDialog();
        // Dialog units, like those of a dialog template; MapDialogRect turns them into pixels in
        // place, by the page's own font, so m_hWnd must exist already.
        RECT rect = {7, 7, 389, 200};
        ::MapDialogRect(m_hWnd, &rect);
        m_form.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, this, 1030);
        m_form.SetFont(GetFont());
        InitConfigForm(m_form);
        return TRUE;
    }
    void OnSetActive() override
    {
        m_bNextEnabled = true;
        m_pController->UpdateButtons();
    }
    void OnKillActive() override {}

    CTestForm m_form;
};

// What a window of the form is: a caption's text, "spin", "display", or a bound control's
// "section/key".
std::string Describe(HWND window)
{
    // Only an object attached to the window for good is found here; for other windows the pointer
    // is null, every cast below gives null as well, and the result is "?".
    CWnd* object = CWnd::FromHandlePermanent(window);
    std::string text;
    if (dynamic_cast<CIniLabel*>(object) != nullptr) {
        CString(WindowText(window).c_str()).ToLatin1(text);
        return text;
    }
    if (dynamic_cast<CIniNumericUpDown*>(object) != nullptr) {
        return "spin";
    }
    // The display is also one of the form's IIniControl objects, so this test has to come before
    // the general one, which would answer with a section and key.
    if (dynamic_cast<CIniVehicleDisplayLabel*>(object) != nullptr) {
        return "display";
    }
    if (auto* control = dynamic_cast<IIniControl*>(object)) {
        std::string section;
        std::string key;
        control->GetSection().ToLatin1(section);
        control->GetKey().ToLatin1(key);
        return section + "/" + key;
    }
    return "?";
}

// The tab lists give windows in the order Shown reads them: rows from the top, each from the left.
// A caption therefore comes before its control.
const Tags kVehicleTab = {"Vehicle:", "vehicle/type", "Variant:", "vehicle/variant"};
const Tags kDipTab = {"Vehicle:", "display"};
const Tags kCdcTab = {"fblocks/cdc", "iPod Browse", "cdc/browsing"};
const Tags kBtTab = {"bluetooth/autoconnect", "telephone/BTcontrol-phonebook",
                     "telephone/BTcontrol-cdc", "telephone/mhp-phonebook"};
// Twenty windows: a caption with its control, then six rows of caption, value and spin button.
// They carry the identifiers 110 to 129 in the form for product type 4.
const Tags kBtAudioTab = {"Microphone Type",
                          "ck5050audio/algorithm",
                          "Mic Gain",
                          "ck5050audio/micgain",
                          "spin",
                          "Bluetooth Volume",
                          "ck5050audio/vol_comm",
                          "spin",
                          "Ring Volume",
                          "ck5050audio/vol_ring",
                          "spin",
                          "Prompt Volume",
                          "ck5050audio/vol_prompt",
                          "spin",
                          "A2DP Volume",
                          "ck5050audio/vol_stream",
                          "spin",
                          "Echo Cancellation Delay",
                          "ck5050audio/ec_delay",
                          "spin"};
const Tags kFcBtTab = {"Bluetooth Name (set to empty to reset)", "bluetooth/name"};
const Tags kFcAudioTab = {"Mic Gain (dB)",         "re6000devid/micgain",      "spin",
                          "Call Volume (dB)",      "re6000devid/vol_rx",       "spin",
                          "Streaming Volume (dB)", "re6000devid/vol_player",   "spin",
                          "Ringtone Volume (dB)",  "re6000devid/vol_ringtone", "spin",
                          "Beep Volume (dB)",      "re6000devid/vol_beep",     "spin"};

// The key lists follow the order in which Save writes, not the order on the screen, since KeysOf
// reads a saved file from top to bottom.
const Tags kVehicleKeys = {"vehicle/type", "vehicle/variant"};
const Tags kTelephoneKeys = {"telephone/BTcontrol-phonebook", "telephone/BTcontrol-cdc",
                             "telephone/mhp-phonebook"};
const Tags kClassicAudioKeys = {"ck5050audio/algorithm",  "ck5050audio/micgain",
                                "ck5050audio/vol_comm",   "ck5050audio/vol_ring",
                                "ck5050audio/vol_prompt", "ck5050audio/vol_stream",
                                "ck5050audio/ec_delay"};
const Tags kFcAudioKeys = {"re6000devid/micgain", "re6000devid/vol_rx", "re6000devid/vol_player",
                           "re6000devid/vol_ringtone", "re6000devid/vol_beep"};

Tags Join(std::initializer_list<Tags> parts)
{
    Tags all;
    for (const Tags& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// What one product type must look like. Tabs and saved keys are listed apart because they need not
// match: a form also saves controls that none of its tabs shows.
struct TypeCase
{
    std::uint16_t code;
    std::vector<std::pair<std::wstring, Tags>> tabs; // caption, windows shown
    Tags savedKeys;
};

std::vector<TypeCase> TypeCases()
{
    const Tags cdcKeys = {"fblocks/cdc", "cdc/browsing"};
    const Tags classic =
        Join({kVehicleKeys, {"bluetooth/autoconnect"}, kTelephoneKeys, kClassicAudioKeys});
    const Tags fc = Join({kVehicleKeys, {"bluetooth/name"}, kFcAudioKeys});
    // Types 48 and 257 save bluetooth/autoconnect and the telephone keys although their tabs have
    // no window for them.
    const Tags fcAll = Join(
        {kVehicleKeys, {"bluetooth/autoconnect", "bluetooth/name"}, kTelephoneKeys, kFcAudioKeys});
    const std::pair<std::wstring, Tags> vehicle = {L"Vehicle", kVehicleTab};
    // Shares the caption "Vehicle" with the first tab, so for types 48 and 49 only the index tells
    // the two tabs apart.
    const std::pair<std::wstring, Tags> dip = {L"Vehicle", kDipTab};
    const std::pair<std::wstring, Tags> btaudio = {L"Bluetooth Audio", kBtAudioTab};
    const std::pair<std::wstring, Tags> fcbt = {L"Bluetooth", kFcBtTab};
    const std::pair<std::wstring, Tags> fcaudio = {L"Bluetooth Audio", kFcAudioTab};
    // An empty window list is a real expectation: type 8 has a Bluetooth tab with nothing on it,
    // and its file has no bluetooth or telephone keys.
    return {
        {0, {vehicle, {L"iPod", kCdcTab}}, Join({kVehicleKeys, cdcKeys})},
        {2, {vehicle, {L"iPod", kCdcTab}}, Join({kVehicleKeys, cdcKeys})},
        {4,
         {vehicle, {L"iPod", kCdcTab}, {L"Bluetooth", kBtTab}, btaudio},
         Join({kVehicleKeys,
               cdcKeys,
               {"bluetooth/autoconnect"},
               kTelephoneKeys,
               kClassicAudioKeys})},
        {3, {vehicle, {L"Bluetooth", kBtTab}, btaudio}, classic},
        {8, {vehicle, {L"Bluetooth", {}}, btaudio}, Join({kVehicleKeys, kClassicAudioKeys})},
        {20, {vehicle}, kVehicleKeys},
        {32, {vehicle, fcbt, fcaudio}, fc},
        {36, {vehicle}, kVehicleKeys},
        {48, {vehicle, dip, fcbt, fcaudio}, fcAll},
        {49, {vehicle, dip}, kVehicleKeys},
        {64, {vehicle}, kVehicleKeys},
        {256, {vehicle}, kVehicleKeys},
        {257, {vehicle, fcbt, fcaudio}, fcAll},
        {7, {vehicle}, kVehicleKeys},
    };
}

// The sections and keys of a file, in file order.
Tags KeysOf(const std::wstring& path)
{
    CIniFile ini;
    ini.m_bReadOnly = true;
    Tags keys;
    try {
        ini.Load(path.c_str());
    } catch (CException* error) {
        error->Delete();
        // A marker that matches no section/key pair, so an unreadable file shows up as a mismatch
        // instead of looking like an empty one.
        return {"cannot read"};
    }
    for (const auto& section : ini.m_sections) {
        for (const auto& key : section->m_keys) {
            std::string s;
            std::string k;
            section->GetName().ToLatin1(s);
            key->GetName().ToLatin1(k);
            keys.push_back(s + "/" + k);
        }
    }
    return keys;
}

class IniTabCtrlTest : public testsupport::TempFolderTest, public CWizardDriver
{
protected:
    void SetUp() override
    {
        // Only the configuration page is replaced; the other entries stay as the table function
        // gave them. The name must match the one CFormTestPage passes to its base class. The
        // change has to be made before Open, which is handed the table.
        m_table = StandInPageTable();
        for (auto& entry : m_table) {
            if (std::string(entry.name) == "SubZavConfigureDlg") {
                entry.create = &CreatePage<CFormTestPage>;
            }
        }
        Open(m_table, "SubZavConfigureDlg");
        // A failure recorded inside Open does not end SetUp by itself; without this check the next
        // lines would go on with a page that may not exist.
        ASSERT_FALSE(HasFailure()) << "the frame did not open";
        m_page = static_cast<CFormTestPage*>(FindPage("SubZavConfigureDlg"));
        ASSERT_EQ(Current(), m_page);
        Form().defaultIni = PathOf(L"default.ini").c_str();
    }

    // The frame goes here and not in a destructor, because m_table belongs to this class and would
    // be destroyed before the base that holds m_frame.
    void TearDown() override { m_frame.reset(); }

    CTestForm& Form() { return m_page->m_form; }

    // As the memory-card page's activation does.
    void Rebuild(std::uint16_t code)
    {
        RebuildConfigForm(Form(), code);
        PumpMessages();
    }

    // The windows the form shows, in reading order (row by row, left to right).
    Tags Shown()
    {
        std::vector<std::pair<std::pair<LONG, LONG>, HWND>> shown;
        for (HWND child = ::GetWindow(Form().m_hWnd, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            // The window's own style is read instead of calling IsWindowVisible, which also asks
            // whether every parent is visible; the answer then depends on the form's layout alone.
            if ((::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0) {
                RECT rect = {};
                ::GetWindowRect(child, &rect);
                // Sorting by top and then left gives reading order, provided the windows of a row
                // share the same top: (45, 10) for a caption comes before (45, 90) for its list
                // and before (75, 10) in the next row.
                shown.push_back({{rect.top, rect.left}, child});
            }
        }
        std::sort(shown.begin(), shown.end());
        Tags names;
        for (const auto& entry : shown) {
            names.push_back(Describe(entry.second));
        }
        return names;
    }

    std::vector<std::wstring> Captions() { return TabCaptions(Form().m_hWnd); }

    // Identifier 0 is the vehicle list and 1, below, the variant list. They are looked up on each
    // call because a rebuild replaces the windows and a kept reference would dangle.
    CIniVehicleComboBox& Vehicles()
    {
        return *dynamic_cast<CIniVehicleComboBox*>(Form().GetDlgItem(0));
    }
    CIniVariantComboBox& Variants()
    {
        return *dynamic_cast<CIniVariantComboBox*>(Form().GetDlgItem(1));
    }
    // Searches the form's controls and not the visible windows, so a control on a hidden tab, or
    // on no tab, is found too. Null means that this product type has no such control.
    IIniControl* Control(const char* name)
    {
        for (auto& holder : Form().m_controls) {
            if (Describe(dynamic_cast<CWnd*>(holder.window)->m_hWnd) == name) {
                return holder.window;
            }
        }
        return nullptr;
    }
    std::wstring Value(const char* name)
    {
        IIniControl* control = Control(name);
        return control != nullptr ? control->GetValue().GetString() : L"<none>";
    }
    std::wstring DisplayText()
    {
        for (auto& holder : Form().m_controls) {
            if (auto* display = dynamic_cast<CIniVehicleDisplayLabel*>(holder.window)) {
                return WindowText(display->m_hWnd);
            }
        }
        return L"<none>";
    }
    // Every bound control's value, in creation order.
    std::vector<std::wstring> Values()
    {
        std::vector<std::wstring> values;
        for (auto& holder : Form().m_controls) {
            values.emplace_back(holder.window->GetValue().GetString());
        }
        // The display's text comes last, so callers can leave it out of a comparison by
        // overwriting back().
        values.push_back(DisplayText());
        return values;
    }

    // Chooses the vehicle as the user does: the list's selection changes and it tells the form.
    void ChooseVehicle(const wchar_t* text)
    {
        CIniVehicleComboBox& list = Vehicles();
        int row = static_cast<int>(list.SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(text)));
        ASSERT_GE(row, 0) << "no vehicle row";
        list.SetCurSel(row);
        // Setting the selection from code raises no CBN_SELCHANGE, so the form has to be told by
        // hand, as the list would do it for a user's choice.
        Form().SendMessage(WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list.m_hWnd));
    }

    void ClickTab(int index)
    {
        RECT rect = {};
        Form().SendMessage(TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        // The tab control gives the rectangle in its own client coordinates, which is also what
        // mouse messages carry, so the centre needs no conversion. A tab from 60 to 100 across and
        // 2 to 20 down is clicked at (80, 11).
        LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        Form().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        Form().SendMessage(WM_LBUTTONUP, 0, at);
        PumpMessages();
    }

    std::vector<WizardPageEntry> m_table;
    CFormTestPage* m_page = nullptr;
};

TEST_F(IniTabCtrlTest, EachProductTypeGetsItsTabsWindowsAndSavedKeys)
{
    for (const TypeCase& type : TypeCases()) {
        SCOPED_TRACE("product type " + std::to_string(type.code));
        Rebuild(type.code);
        std::vector<std::wstring> captions;
        for (const auto& tab : type.tabs) {
            captions.push_back(tab.first);
        }
        EXPECT_EQ(Captions(), captions);
        EXPECT_EQ(Form().GetCurSel(), 0);
        for (size_t i = 0; i < type.tabs.size(); ++i) {
            Form().SelectTab(static_cast<int>(i));
            EXPECT_EQ(Shown(), type.tabs[i].second) << "tab " << i;
        }
        // Beyond the tabs: the shared empty layout.
        Form().SelectTab(static_cast<int>(type.tabs.size()));
        EXPECT_TRUE(Shown().empty());

        std::wstring saved = PathOf(L"saved-" + std::to_wstring(type.code) + L".ini");
        ASSERT_TRUE(Form().Save(saved.c_str()));
        EXPECT_EQ(KeysOf(saved), type.savedKeys);
    }
}

TEST_F(IniTabCtrlTest, IdentifiersCountFrom100AndASecondBuildReplacesTheFirst)
{
    // Built twice on purpose: windows left over from the first build would raise the count of 32
    // children below.
    Rebuild(4);
    Rebuild(4);
    std::map<int, std::string> ids;
    int children = 0;
    for (HWND child = ::GetWindow(Form().m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ids[::GetDlgCtrlID(child)] = Describe(child);
        ++children;
    }
    EXPECT_EQ(children, 32);
    // The map holds one entry per identifier, so 32 entries for 32 children means that none is
    // used twice: 0, 1 and 100 to 129. It has to be checked before the reads below, since
    // operator[] adds an entry for an identifier that is missing.
    EXPECT_EQ(ids.size(), 32u);
    EXPECT_EQ(ids[0], "vehicle/type");
    EXPECT_EQ(ids[1], "vehicle/variant");
    EXPECT_EQ(ids[100], "Vehicle:");
    EXPECT_EQ(ids[101], "display");
    EXPECT_EQ(ids[102], "Variant:");
    EXPECT_EQ(ids[103], "fblocks/cdc");
    EXPECT_EQ(ids[105], "cdc/browsing");
    EXPECT_EQ(ids[106], "bluetooth/autoconnect");
    EXPECT_EQ(ids[109], "telephone/mhp-phonebook");
    EXPECT_EQ(ids[110], "Microphone Type");
    EXPECT_EQ(ids[111], "ck5050audio/algorithm");
    EXPECT_EQ(ids[112], "Mic Gain");
    EXPECT_EQ(ids[113], "ck5050audio/micgain");
    EXPECT_EQ(ids[114], "spin");
    EXPECT_EQ(ids[128], "ck5050audio/ec_delay");
    EXPECT_EQ(ids[129], "spin");
    // The 32 windows split evenly: 15 controls with a saved key and the display on one side, ten
    // captions and six spin buttons on the other.
    EXPECT_EQ(Form().m_controls.size(), 16u);
    EXPECT_EQ(Form().m_helperWindows.size(), 16u);
}

TEST_F(IniTabCtrlTest, TheVehicleTabIsLaidOutOnItsGridAtEachSize)
{
    Rebuild(0);
    HWND vehicleLabel = Form().GetDlgItem(100)->m_hWnd;
    HWND variantLabel = Form().GetDlgItem(102)->m_hWnd;
    auto rectOf = [&](HWND window) {
        RECT rect = {};
        ::GetWindowRect(window, &rect);
        ::MapWindowPoints(nullptr, Form().m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const RECT vehicleLabelRect = rectOf(vehicleLabel);
    const RECT variantLabelRect = rectOf(variantLabel);
    const RECT vehicleListRect = rectOf(Vehicles().m_hWnd);
    // The first column is as wide as the wider of the two captions, and a row as high as its
    // tallest window. Both are measured before the form is resized and must not change with its
    // width.
    const LONG labelWidth = std::max(vehicleLabelRect.right - vehicleLabelRect.left,
                                     variantLabelRect.right - variantLabelRect.left);
    const LONG rowHeight = std::max(vehicleLabelRect.bottom - vehicleLabelRect.top,
                                    vehicleListRect.bottom - vehicleListRect.top);

    for (int width : {0, 520, 300}) {
        SCOPED_TRACE(width);
        if (width != 0) {
            RECT form = {};
            Form().GetWindowRect(&form);
            Form().SetWindowPos(nullptr, 0, 0, width, form.bottom - form.top,
                                SWP_NOMOVE | SWP_NOZORDER);
            // Selecting the tab again would not lay it out, as it is the current one; disabling
            // and enabling does.
            Form().DisableForm();
            Form().EnableForm();
        }
        RECT client = {};
        Form().GetClientRect(&client);
        // Margins 10, gaps 5, a first row of 30 without windows; the list column takes the rest.
        RECT a = rectOf(vehicleLabel);
        RECT b = rectOf(Vehicles().m_hWnd);
        RECT c = rectOf(variantLabel);
        RECT d = rectOf(Variants().m_hWnd);
        EXPECT_EQ(a.left, 10);
        // 10 of margin, 30 for the empty first row and a gap of 5 give 45.
        EXPECT_EQ(a.top, 45);
        EXPECT_EQ(a.right - a.left, labelWidth);
        EXPECT_EQ(a.bottom - a.top, rowHeight);
        EXPECT_EQ(b.left, 10 + labelWidth + 5);
        EXPECT_EQ(b.top, 45);
        EXPECT_EQ(b.right, client.right - 10);
        EXPECT_EQ(c.left, 10);
        EXPECT_EQ(c.top, 45 + rowHeight + 5);
        EXPECT_EQ(d.left, b.left);
        EXPECT_EQ(d.top, c.top);
        EXPECT_EQ(d.right, b.right);
    }
}

TEST_F(IniTabCtrlTest, TabsSwitchByMouseAndKeyboardAndTheFormDisablesAndEnables)
{
    Rebuild(3);
    ClickTab(2);
    EXPECT_EQ(Form().m_currentTab, 2);
    EXPECT_EQ(Shown(), kBtAudioTab);
    PressKey(Form().m_hWnd, VK_LEFT);
    EXPECT_EQ(Form().m_currentTab, 1);
    EXPECT_EQ(Form().GetCurSel(), 1);
    EXPECT_EQ(Shown(), kBtTab);

    // The current tab is not laid out again.
    ::ShowWindow(Form().GetDlgItem(106)->m_hWnd, SW_HIDE);
    // The hidden window staying hidden proves that nothing was laid out: three of the tab's four
    // windows remain.
    Form().SelectTab(1);
    EXPECT_EQ(Shown().size(), kBtTab.size() - 1);

    Form().DisableForm();
    EXPECT_FALSE(Form().IsWindowEnabled());
    EXPECT_TRUE(Shown().empty());
    // A disabled form remembers the chosen tab but shows none of its windows; EnableForm then lays
    // out the tab chosen last.
    Form().SelectTab(2);
    EXPECT_EQ(Form().m_currentTab, 2);
    EXPECT_TRUE(Shown().empty());
    Form().EnableForm();
    EXPECT_TRUE(Form().IsWindowEnabled());
    EXPECT_EQ(Shown(), kBtAudioTab);
}

// One load: the files that exist beforehand and what the form must show afterwards. The vehicle
// appears twice because the list and the display can answer differently: the display names the
// type found in the files, or "Unknown", while the list keeps a row it has.
struct LoadCase
{
    const char* name;
    const char* defaultIni; // null: missing
    const char* device;     // null: missing; "<folder>": a folder stands at the path
    const wchar_t* vehicle; // shown by the list
    int variantRows;
    const wchar_t* variant;
    const wchar_t* display;
    const wchar_t* autoconnect;
    const wchar_t* micgain;
    const wchar_t* volRx;
    const wchar_t* volBeep;
    const wchar_t* btName;
};

// Holds no vol_beep and no Bluetooth name, so in the cases that use it those fields show a value
// only if the device file brings one.
const char kDefaults[] = "[vehicle]\r\ntype=bmw\r\nvariant=alt\r\n[bluetooth]\r\nautoconnect=T\r\n"
                         "[re6000devid]\r\nmicgain=5\r\nvol_rx=-20\r\n";

TEST_F(IniTabCtrlTest, LoadTakesDefaultIniThenTheDeviceFileKeyByKey)
{
    // A device file overrides single keys. In "both", micgain goes from 5 to 7, the empty vol_rx
    // leaves -20 and the missing autoconnect leaves T. A key before any section makes the whole
    // file void: variant=ece from the same file is not taken either, and in the last case
    // default.ini gives no micgain while the device file still counts. In "a vehicle the list
    // lacks", type=BMW in capitals matches no row, so the list stays at Audi.
    const LoadCase cases[] = {
        {"default.ini only", kDefaults, nullptr, L"BMW", 3, L"alt", L"BMW", L"T", L"5", L"-20", L"",
         L""},
        {"device file only", nullptr,
         "[vehicle]\ntype=mb\nvariant=cph1\n[bluetooth]\nname=Car\n[re6000devid]\nvol_beep=3\n",
         L"Mercedes NTG 2.0", 4, L"cph1", L"Mercedes Benz NTG 2.0", L"F", L"", L"", L"3", L"Car"},
        {"both", kDefaults, "[vehicle]\ntype=mb\nvariant=cph1\n[re6000devid]\nmicgain=7\nvol_rx=\n",
         L"Mercedes NTG 2.0", 4, L"cph1", L"Mercedes Benz NTG 2.0", L"T", L"7", L"-20", L"", L""},
        {"a vehicle the list lacks", "[vehicle]\ntype=audi\n", "[vehicle]\ntype=BMW\n",
         L"Audi MMI2G", 2, L"us", L"Unknown", L"F", L"", L"", L"", L""},
        {"neither", nullptr, nullptr, L"Aston Martin Gen 1", 2, L"us", L"", L"F", L"", L"", L"",
         L""},
        {"device file unreadable", kDefaults, "<folder>", L"BMW", 3, L"alt", L"BMW", L"T", L"5",
         L"-20", L"", L""},
        {"device file with a key before any section", kDefaults,
         "type=mb\n[vehicle]\nvariant=ece\n", L"BMW", 3, L"alt", L"BMW", L"T", L"5", L"-20", L"",
         L""},
        {"default.ini with a key before any section", "micgain=1\n[vehicle]\ntype=bmw\n",
         "[vehicle]\ntype=mb\n", L"Mercedes NTG 2.0", 4, L"us", L"Mercedes Benz NTG 2.0", L"F", L"",
         L"", L"", L""},
    };
    int n = 0;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild(48);
        // Numbered names keep a file from an earlier case from standing in for one that this case
        // wants missing.
        std::wstring defaults = PathOf(L"default-" + std::to_wstring(n) + L".ini");
        std::wstring device = PathOf(L"device-" + std::to_wstring(n) + L".ini");
        ++n;
        if (c.defaultIni != nullptr) {
            Put(std::filesystem::path(defaults).filename().wstring(), c.defaultIni);
        }
        if (c.device != nullptr && std::string(c.device) == "<folder>") {
            std::filesystem::create_directory(device);
        } else if (c.device != nullptr) {
            Put(std::filesystem::path(device).filename().wstring(), c.device);
        }
        Form().defaultIni = defaults.c_str();
        Form().Load(device.c_str());

        EXPECT_EQ(SelectedText(Vehicles()), c.vehicle);
        EXPECT_EQ(Variants().GetCount(), c.variantRows);
        EXPECT_EQ(DisplayText(), c.display);
        EXPECT_EQ(Value("bluetooth/autoconnect"), c.autoconnect);
        EXPECT_EQ(Value("re6000devid/micgain"), c.micgain);
        EXPECT_EQ(Value("re6000devid/vol_rx"), c.volRx);
        EXPECT_EQ(Value("re6000devid/vol_beep"), c.volBeep);
        EXPECT_EQ(Value("bluetooth/name"), c.btName);
        EXPECT_EQ(Value("vehicle/variant"), c.variant);
        // A missing device file is created empty; the page stays whole.
        EXPECT_TRUE(std::filesystem::exists(device));
        EXPECT_EQ(Shown(), kVehicleTab);
    }

    // The list's value replaces the one it could not show at the next save.
    std::wstring saved = PathOf(L"saved.ini");
    ASSERT_TRUE(Form().Save(saved.c_str()));
    Put(L"unknown.ini", "[vehicle]\ntype=BMW\n");
    Put(L"audi.ini", "[vehicle]\ntype=audi\n");
    Form().defaultIni = PathOf(L"audi.ini").c_str();
    Form().Load(PathOf(L"unknown.ini").c_str());
    ASSERT_TRUE(Form().Save(saved.c_str()));
    // The first 34 characters are the whole [vehicle] section: 11 for its header, 11 for the type
    // and 12 for the variant, line ends included.
    EXPECT_EQ(Get(L"saved.ini").substr(0, 34), "[vehicle]\r\ntype=audi\r\nvariant=us\r\n");
}

TEST_F(IniTabCtrlTest, AFreshFormSavesItsStartingValuesInTableOrder)
{
    Rebuild(0);
    ASSERT_TRUE(Form().Save(PathOf(L"out.ini").c_str()));
    EXPECT_EQ(Get(L"out.ini"),
              "[vehicle]\r\ntype=astonmartin\r\nvariant=us\r\n[fblocks]\r\ncdc=F\r\n"
              "[cdc]\r\nbrowsing=first\r\n");
    // A file that cannot be written gives false.
    EXPECT_FALSE(Form().Save(PathOf(L"no-such-folder\\out.ini").c_str()));
}

TEST_F(IniTabCtrlTest, EverySavedFileLoadsBackIntoAnEqualFormWithoutForeignKeys)
{
    for (const TypeCase& type : TypeCases()) {
        SCOPED_TRACE("product type " + std::to_string(type.code));
        Rebuild(type.code);
        // Values other than the starting ones wherever a control takes them.
        for (auto& holder : Form().m_controls) {
            if (dynamic_cast<CIniCheckBox*>(holder.window) != nullptr) {
                holder.window->SetValue(L"T");
            } else {
                // Two values are offered in turn, as one control takes a word and another a
                // number. What remains in the vehicle, variant and name controls is replaced
                // below.
                holder.window->SetValue(L"folders");
                holder.window->SetValue(L"5");
            }
        }
        Vehicles().SetValue(L"bmw");
        // The notification is sent by hand so that the variant list is filtered for the new
        // vehicle before "alt" is chosen from it.
        Form().SendMessage(WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
        Variants().SetValue(L"alt");
        if (IIniControl* name = Control("bluetooth/name")) {
            name->SetValue(L"My Car");
        }
        std::vector<std::wstring> before = Values();
        std::wstring saved = PathOf(L"saved.ini");
        ASSERT_TRUE(Form().Save(saved.c_str()));
        EXPECT_EQ(KeysOf(saved), type.savedKeys);

        // Keys the form does not know are dropped on the next save.
        std::string text = Get(L"saved.ini") + "[extra]\r\nkey=1\r\n[vehicle]\r\nother=2\r\n";
        Put(L"saved.ini", text);
        // New controls start from their own values, so whatever matches afterwards came from the
        // file: this test writes no default.ini that could supply it.
        Rebuild(type.code);
        Form().Load(saved.c_str());
        std::vector<std::wstring> after = Values();
        before.back() = after.back(); // the display shows only what was loaded
        EXPECT_EQ(after, before);
        EXPECT_EQ(DisplayText(), L"BMW");
        std::wstring again = PathOf(L"again.ini");
        ASSERT_TRUE(Form().Save(again.c_str()));
        EXPECT_EQ(KeysOf(again), type.savedKeys);
    }
}

TEST_F(IniTabCtrlTest, TheVariantListFollowsTheChosenVehicle)
{
    Rebuild(48);
    Put(L"defaults.ini", "[vehicle]\r\ntype=bmw\r\nvariant=alt\r\n");
    Put(L"device.ini", "[vehicle]\r\ntype=mb\r\nvariant=cph1\r\n");
    Form().defaultIni = PathOf(L"defaults.ini").c_str();
    Form().Load(PathOf(L"device.ini").c_str());
    EXPECT_EQ(SelectedText(Vehicles()), L"Mercedes NTG 2.0");
    EXPECT_EQ(Variants().GetCount(), 4);
    EXPECT_EQ(SelectedText(Variants()), L"Europe - old Merc");

    ChooseVehicle(L"Audi MMI2G");
    EXPECT_EQ(Variants().GetCount(), 2);
    // cph1 is not offered for this vehicle, so another row shows. The loaded value is kept in the
    // background, which is why the return to the Mercedes below finds it again.
    EXPECT_EQ(SelectedText(Variants()), L"North America");
    ChooseVehicle(L"Mercedes NTG 2.0");
    EXPECT_EQ(SelectedText(Variants()), L"Europe - old Merc");
    // The display shows the last load, not the choice.
    EXPECT_EQ(DisplayText(), L"Mercedes Benz NTG 2.0");

    // "tau1" loaded under "mb" comes back after a detour, as long as nothing read the list.
    Variants().SetValue(L"tau1");
    ChooseVehicle(L"BMW");
    // Read through the window's text on purpose: asking the control for its value at this point
    // would settle on the row shown, and the variant set before would not come back.
    EXPECT_EQ(SelectedText(Variants()), L"North America");
    ChooseVehicle(L"Mercedes NTG 2.0");
    EXPECT_EQ(SelectedText(Variants()), L"North America - old Merc");

    // A keyboard choice in the list refilters at once.
    PressKey(Vehicles().m_hWnd, VK_DOWN);
    EXPECT_EQ(SelectedText(Vehicles()), L"Mercedes AGW NTG 2.0");
    EXPECT_EQ(Variants().GetCount(), 2);
}

TEST_F(IniTabCtrlTest, ResetToDefaultsLeavesAControlThatDefaultIniLacks)
{
    Rebuild(4);
    Control("ck5050audio/micgain")->SetValue(L"9");
    Control("ck5050audio/vol_comm")->SetValue(L"3");
    Control("bluetooth/autoconnect")->SetValue(L"T");
    Put(L"defaults.ini", "[ck5050audio]\r\nvol_comm=5\r\nmicgain=\r\n");
    Form().defaultIni = PathOf(L"defaults.ini").c_str();
    Form().LoadDefaults();
    // An empty value counts like a missing key: both leave the control as it was, so 9 stays
    // although default.ini names micgain.
    EXPECT_EQ(Value("ck5050audio/micgain"), L"9");
    EXPECT_EQ(Value("ck5050audio/vol_comm"), L"5");
    EXPECT_EQ(Value("bluetooth/autoconnect"), L"T");
}

TEST_F(IniTabCtrlTest, TheShippedDefaultIniHoldsEveryKeyWithAFreshFormsValues)
{
    wchar_t module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder(module);
    // Cutting from the last backslash on leaves the program's folder: D:\bin\tests.exe becomes
    // D:\bin.
    folder.erase(folder.rfind(L'\\'));
    EXPECT_EQ(std::wstring(GetDefaultIniPath().GetString()), folder + L"\\default.ini");
    const std::wstring shipped = GetDefaultIniPath().GetString();
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "default.ini must lie beside the program";

    Tags known;
    Form().programDefaults = true;
    for (const TypeCase& type : TypeCases()) {
        SCOPED_TRACE("product type " + std::to_string(type.code));
        Rebuild(type.code);
        std::vector<std::wstring> fresh = Values();
        Form().LoadDefaults();
        std::vector<std::wstring> reset = Values();
        // The display names the loaded vehicle; it starts empty and saves nothing.
        EXPECT_EQ(reset.back(), L"AstonMartin Gen 1");
        reset.back() = fresh.back();
        // The starting values live both in the controls and in default.ini; this fails for a type
        // as soon as one side changes alone.
        EXPECT_EQ(reset, fresh);
        for (const std::string& key : type.savedKeys) {
            // Product types share keys, so each is collected once; the sorted comparison at the
            // end then fails for a key that the file lacks, has in excess or holds twice.
            if (std::find(known.begin(), known.end(), key) == known.end()) {
                known.push_back(key);
            }
        }
    }
    Tags shippedKeys = KeysOf(shipped);
    std::sort(known.begin(), known.end());
    std::sort(shippedKeys.begin(), shippedKeys.end());
    EXPECT_EQ(shippedKeys, known);
}

TEST_F(IniTabCtrlTest, ScreenshotsOfEveryTab)
{
    Form().programDefaults = true;
    for (std::uint16_t code : {0, 4, 3, 8, 20, 32, 48, 49, 257}) {
        SCOPED_TRACE(code);
        Rebuild(code);
        Form().LoadDefaults();
        for (int i = 0; i < Form().GetItemCount(); ++i) {
            Form().SelectTab(i);
            // Paints the form and its children at once rather than when the next paint message
            // comes, so the picture shows the tab just selected.
            Form().RedrawWindow(nullptr, nullptr,
                                RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            PumpMessages();
            std::wstring name =
                L"CIniTabCtrl-" + std::to_wstring(code) + L"-" +
                CString::FromLatin1(Form().m_layouts.GetAt(i).GetName().c_str()).GetString();
            Shot(name.c_str());
        }
    }
}

} // namespace
