// The memory-card pages in the real frame on drives mapped into the Wine prefix (M: with a card
// labelled CARD, N: with one without a label; scripts/lib/common.sh maps them, QUILLON_MEMORY_CARDS
// names their folders): the drive list, the product choice, the form on the card's talvenex.ini,
// and the saved page.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Quillon/config/IniControl.h"
#include "Quillon/config/IniFile.h"
#include "Quillon/protocols/ProductTypes.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/pages/card/SubSdCardConfigDlg.h"
#include "Quillon/wizard/pages/card/SubSdCardConfigure.h"
#include "win/support/StandInPage.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

namespace fs = std::filesystem;

// Longer than the drive page's 2 s check, for the timer's own lateness.
constexpr int kDriveChangeMs = 3000;

// Ties a drive-page radio button to the product code it must lead to; the form's m_deviceType is
// compared with that code.
struct ProductRadio
{
    int id;
    std::uint16_t code;
};
const ProductRadio kRadios[] = {
    {IDC_PRODUCT_0_RADIO, 0}, {IDC_PRODUCT_4_RADIO, 4}, {IDC_PRODUCT_3_RADIO, 3},
    {IDC_PRODUCT_5_RADIO, 5}, {IDC_PRODUCT_1_RADIO, 1}, {IDC_PRODUCT_8_RADIO, 8},
};

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps CR LF pairs as stored, so the result compares byte for byte with the
    // "\r\n" literals below. A file that cannot be opened also reads as "".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // page opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The row the system's own volume information gives for `letter`.
std::wstring RowOf(wchar_t letter)
{
    // GetVolumeInformationW wants the root with its trailing backslash, as in M:\.
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    wchar_t label[256] = L"";
    wchar_t fileSystem[256] = L"";
    // EXPECT and not ASSERT, since gtest's fatal assertions work only in functions that return
    // void.
    EXPECT_TRUE(
        ::GetVolumeInformationW(root, label, 256, nullptr, nullptr, nullptr, fileSystem, 256));
    // An empty label leaves both spaces standing: N: gives "N:  [", while CARD on M: gives "M:
    // CARD [".
    return std::wstring(1, letter) + L": " + label + L" [" + fileSystem + L"]";
}

// Starts each test on the drive page with neither card holding a talvenex.ini. The tests reach a
// card by two roads: the pages through M: or N:, the checks through the folder behind it.
class MemoryCardPagesTest : public CWizardPagesTest
{
protected:
    void SetUp() override
    {
        const char* folder = std::getenv("QUILLON_MEMORY_CARDS");
        ASSERT_NE(folder, nullptr) << "run under scripts/lib/common.sh's start_wine";
        // Wine shows the Unix root as Z:, so /tmp/cards becomes Z:\tmp\cards. Each byte is widened
        // by itself, which holds for ASCII paths.
        std::wstring windows = L"Z:";
        for (const char* c = folder; *c != '\0'; ++c) {
            windows += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
        }
        m_cardM = fs::path(windows) / "card-m";
        m_cardN = fs::path(windows) / "card-n";
        // With an error_code the removal does not throw, and a file that is not there is no error.
        std::error_code error;
        fs::remove(m_cardN / "talvenex.ini", error);
        fs::remove(m_cardM / "talvenex.ini", error);
        // A prefix that maps M: as another drive type stops here, before a frame is opened.
        ASSERT_EQ(::GetDriveTypeW(L"M:\\"), static_cast<UINT>(DRIVE_REMOVABLE));

        UseRealPages(m_table, {"SubSdCardConfigDlg", "SubSdCardConfigure", "SubSdCardSavedDlg"});
        OpenFrame("SubSdCardConfigDlg");
        // A fatal assertion inside OpenFrame returns only from OpenFrame. Failing again here ends
        // SetUp, and gtest then skips the test body.
        ASSERT_FALSE(HasFailure()) << "the frame did not open";
    }

    void TearDown() override
    {
        // The frame goes first, so that no page still works on the files and the theApp fields
        // cleared below.
        m_frame.reset();
        std::error_code error;
        fs::remove(m_cardN / "talvenex.ini", error);
        fs::remove(m_cardM / "talvenex.ini", error);
        // theApp outlives the test; a root or product left in it would be carried into the next
        // one.
        theApp.m_sdCardRoot = L"";
        theApp.m_sdCardProductType = 0;
    }

    CSubSdCardConfigDlg& Drives()
    {
        // The cast is unchecked and holds only while SetUp names this page to UseRealPages.
        return *static_cast<CSubSdCardConfigDlg*>(FindPage("SubSdCardConfigDlg"));
    }
    CSubSdCardConfigure& FormPage()
    {
        return *static_cast<CSubSdCardConfigure*>(FindPage("SubSdCardConfigure"));
    }
    std::vector<std::wstring> Rows() { return ListRows(Drives().m_driveList); }
    // Selects drive row `row` as the user does.
    void SelectRow(int row)
    {
        CListBox& list = Drives().m_driveList;
        list.SetCurSel(row);
        // SetCurSel sends no LBN_SELCHANGE, so the notification a click would cause is sent by
        // hand; without it the page would not learn of the new row.
        Drives().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list.m_hWnd));
        PumpMessages();
    }
    // From the drive page with drive M: and `radio` to the form page.
    void ToForm(int radio)
    {
        // Next needs both a product and a drive, so both are set before the click. Row 0 is M:,
        // the first of the two cards.
        ClickOnPage(radio);
        SelectRow(0);
        Click(IDC_NEXT_BUTTON);
        ASSERT_TRUE(IsCurrent("SubSdCardConfigure"));
    }
    IIniControl* Control(const wchar_t* section, const wchar_t* key)
    {
        // The first match wins where several controls share a section and key. The result is null
        // when the form has no such item, and callers use it unchecked, so ask only for keys that
        // every tested product's form has.
        for (auto& holder : FormPage().m_form.m_controls) {
            if (holder.window->GetSection() == section && holder.window->GetKey() == key) {
                return holder.window;
            }
        }
        return nullptr;
    }

    fs::path m_cardM;
    fs::path m_cardN;
    CTestPrompts m_prompts;
};

TEST_F(MemoryCardPagesTest, TheDriveListFollowsTheDrivesAndNextNeedsADriveAndAProduct)
{
    ASSERT_TRUE(IsCurrent("SubSdCardConfigDlg"));
    // RowOf builds its text from whatever label the system reports, so the label itself is pinned
    // here. The nine characters end before the file system's name, which is left open.
    EXPECT_EQ(RowOf(L'M').substr(0, 9), L"M: CARD [");
    EXPECT_EQ((std::vector<std::wstring>{RowOf(L'M'), RowOf(L'N')}), Rows());
    for (const ProductRadio& radio : kRadios) {
        EXPECT_EQ(WindowText(::GetDlgItem(Drives().m_hWnd, radio.id)),
                  std::wstring(GetProductName(radio.code)));
    }
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    SelectRow(0);
    EXPECT_FALSE(Buttons().next); // no product yet
    ClickOnPage(IDC_PRODUCT_8_RADIO);
    EXPECT_EQ(theApp.m_sdCardProductType, 8);
    EXPECT_TRUE(Buttons().next);
    Shot(L"SubSdCardConfigDlg");

    // N: (no label) is the second row, and its row leads to N:\.
    EXPECT_EQ(Rows()[1].substr(0, 5), L"N:  [");
    SelectRow(1);
    Click(IDC_NEXT_BUTTON);
    EXPECT_EQ(theApp.m_sdCardRoot, L"N:\\");
    EXPECT_EQ(FormPage().m_iniPath, L"N:\\talvenex.ini");
    // SetUp removed the file, so its presence shows that entering the form page created it.
    EXPECT_TRUE(fs::exists(m_cardN / "talvenex.ini"));
    EXPECT_TRUE(TimerPeriods(Drives().m_hWnd).empty()) << "the drive check goes on off its page";
    Click(IDC_PREV_BUTTON);
    ASSERT_TRUE(IsCurrent("SubSdCardConfigDlg"));

    // An unchanged set of drives keeps the selection over the 2 s checks; a changed one (this
    // Wine takes drive links only at server start, so the page's record is changed instead)
    // rebuilds the list within one check and drops the selection.
    SelectRow(1);
    EXPECT_TRUE(Buttons().next);
    // 2500 ms spans at least one 2 s check, so the selection has outlived a check that found the
    // same drives.
    PumpFor(2500);
    EXPECT_EQ(Drives().m_driveList.GetCurSel(), 1);
    // Bit 0 is A:, so M: is bit 12 (0x1000). With N: missing from the record, the next check sees
    // a difference from the real drives.
    Drives().m_driveMask = 1u << ('M' - 'A');
    ASSERT_TRUE(
        PumpUntil([&] { return Drives().m_driveList.GetCurSel() == LB_ERR; }, kDriveChangeMs));
    EXPECT_EQ(Rows().size(), 2u);
    // The record again holds both drives, 0x1000 for M: and 0x2000 for N:, together 0x3000.
    EXPECT_EQ(Drives().m_driveMask, (1u << ('M' - 'A')) | (1u << ('N' - 'A')));
    EXPECT_FALSE(Buttons().next);

    // A drive before M: went away: its bit goes with the rebuild, so the first row is M: again.
    SelectRow(0);
    // D: is bit 3 (0x8), below M:'s bit 12. Left in the mask, it would come first when rows are
    // matched to set bits in order, and row 0 would stand for D:.
    Drives().m_driveMask |= 1u << ('D' - 'A');
    ASSERT_TRUE(
        PumpUntil([&] { return Drives().m_driveList.GetCurSel() == LB_ERR; }, kDriveChangeMs));
    SelectRow(0);
    Click(IDC_NEXT_BUTTON);
    EXPECT_EQ(std::wstring(theApp.m_sdCardRoot.GetString()), L"M:\\");
    Click(IDC_PREV_BUTTON);
    Click(IDC_PREV_BUTTON);
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
}

TEST_F(MemoryCardPagesTest, EachProductsFormLoadsTheCardsFileOverTheDefaults)
{
    for (const ProductRadio& radio : kRadios) {
        SCOPED_TRACE(radio.code);
        // The pass before left a file with type=bmw, which would hide the defaults from the next
        // product.
        std::error_code error;
        fs::remove(m_cardM / "talvenex.ini", error);
        ToForm(radio.id);
        EXPECT_EQ(FormPage().m_form.m_deviceType, radio.code);
        EXPECT_GT(FormPage().m_form.GetItemCount(), 0);
        EXPECT_EQ(FormPage().m_iniPath, L"M:\\talvenex.ini");
        // Made empty on entering; the form shows default.ini's values.
        EXPECT_EQ(ReadFile(m_cardM / "talvenex.ini"), "");
        // The card's file is empty at this point, so the value can only come from the defaults.
        EXPECT_EQ(std::wstring(Control(L"vehicle", L"type")->GetValue().GetString()),
                  L"astonmartin");
        EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
        Click(IDC_PREV_BUTTON);
        ASSERT_TRUE(IsCurrent("SubSdCardConfigDlg"));

        // The form has already been open for this product, so the second visit also shows that the
        // card's file is read anew on entering.
        WriteFile(m_cardM / "talvenex.ini", "[vehicle]\r\ntype=bmw\r\n");
        ToForm(radio.id);
        EXPECT_EQ(std::wstring(Control(L"vehicle", L"type")->GetValue().GetString()), L"bmw");
        Click(IDC_PREV_BUTTON);
    }
}

TEST_F(MemoryCardPagesTest, NextWritesTheFormsKeysToTheCardAndShowsTheSavedPage)
{
    // The [other] section is there to be lost: the saved keys must equal the form's own, so the
    // write has to replace the file and not merge into it.
    WriteFile(m_cardM / "talvenex.ini", "[vehicle]\r\ntype=bmw\r\n[other]\r\nkey=1\r\n");
    ToForm(IDC_PRODUCT_0_RADIO);
    Shot(L"SubSdCardConfigure");
    Click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(IsCurrent("SubSdCardSavedDlg"));
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Shot(L"SubSdCardSavedDlg");

    CIniFile ini;
    ini.m_bReadOnly = true;
    ini.Load((m_cardM / "talvenex.ini").wstring().c_str());
    // A vector keeps the file's order, so the comparison covers the order of sections and keys as
    // well as their presence.
    std::vector<std::wstring> saved;
    for (const auto& section : ini.m_sections) {
        for (const auto& key : section->m_keys) {
            saved.push_back(std::wstring(section->GetName().GetString()) + L"/" +
                            key->GetName().GetString());
        }
    }
    ini.Close();
    std::vector<std::wstring> expected;
    for (auto& holder : FormPage().m_form.m_controls) {
        const std::wstring tag = std::wstring(holder.window->GetSection().GetString()) + L"/" +
                                 holder.window->GetKey().GetString();
        // Controls that share a section and key yield one entry in the file, so only the first of
        // them counts.
        if (std::find(expected.begin(), expected.end(), tag) == expected.end()) {
            expected.push_back(tag);
        }
    }
    EXPECT_EQ(saved, expected);
    // rfind with position 0 tests for a prefix. The value bmw came from the card; the default
    // would be astonmartin.
    EXPECT_EQ(ReadFile(m_cardM / "talvenex.ini").rfind("[vehicle]\r\ntype=bmw\r\n", 0), 0u);

    // Back: the drive page rebuilt, unselected, the product kept.
    Click(IDC_PREV_BUTTON);
    ASSERT_TRUE(IsCurrent("SubSdCardConfigDlg"));
    EXPECT_EQ(Drives().m_driveList.GetCurSel(), LB_ERR);
    EXPECT_EQ(Drives().IsDlgButtonChecked(IDC_PRODUCT_0_RADIO), static_cast<UINT>(BST_CHECKED));
    ToForm(IDC_PRODUCT_0_RADIO);
    Click(IDC_NEXT_BUTTON);
    Click(IDC_NEXT_BUTTON);
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
}

TEST_F(MemoryCardPagesTest, ResetToDefaultsLeavesTheCard)
{
    // Both values differ from their defaults, astonmartin and F, so a reset that missed either
    // would show.
    const std::string old = "[vehicle]\r\ntype=bmw\r\n[fblocks]\r\ncdc=T\r\n";
    WriteFile(m_cardM / "talvenex.ini", old);
    ToForm(IDC_PRODUCT_0_RADIO);
    EXPECT_EQ(std::wstring(Control(L"fblocks", L"cdc")->GetValue().GetString()), L"T");
    ClickOnPage(IDC_RESET_DEFAULTS_BUTTON);
    EXPECT_EQ(std::wstring(Control(L"vehicle", L"type")->GetValue().GetString()), L"astonmartin");
    EXPECT_EQ(std::wstring(Control(L"fblocks", L"cdc")->GetValue().GetString()), L"F");
    // The reset touches the controls alone; the card changes when Next saves.
    EXPECT_EQ(ReadFile(m_cardM / "talvenex.ini"), old);
}

TEST_F(MemoryCardPagesTest, AFailedWriteSaysSoAndKeepsTheFormAndTheOldFile)
{
    const std::string old = "[vehicle]\r\ntype=bmw\r\n";
    const fs::path file = m_cardM / "talvenex.ini";
    // M: is mapped to the card-m folder, so renaming the folder takes the drive's contents away as
    // pulling the card would.
    const fs::path pulled = m_cardM.string() + "-pulled";
    HANDLE held = INVALID_HANDLE_VALUE;
    // Each case's make runs once the form has loaded, so that only the save fails. Its undo runs
    // before the checks, which need the card back to read the file and return to the drive page.
    const struct
    {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
        const char* left; // the card's file afterwards; null for none
    } cases[] = {
        {"the file held open without sharing",
         [&] {
             // Share mode 0 refuses every other open of the file until the handle is closed.
             held = ::CreateFileW(L"M:\\talvenex.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         [&] { ::CloseHandle(held); }, old.c_str()},
        {"a folder of that name",
         [&] {
             // A file and a folder cannot share the name, so the file has to go first.
             fs::remove(file);
             fs::create_directory(file);
         },
         [&] {
             // The failed save must not have removed the folder. It is deleted here because the
             // next pass writes a file at the same path.
             EXPECT_TRUE(fs::is_directory(file));
             fs::remove(file);
         },
         nullptr},
        {"the card pulled", [&] { fs::rename(m_cardM, pulled); },
         [&] { fs::rename(pulled, m_cardM); }, old.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, old);
        ToForm(IDC_PRODUCT_0_RADIO);
        // T differs from the default F and is not in the card's file, so finding it after the
        // failure proves that the user's entry was kept.
        Control(L"fblocks", L"cdc")->SetValue(L"T");
        c.make();
        // The prompts add up over the cases; the count taken here shows that this save raised
        // exactly one.
        const size_t messages = m_prompts.Messages().size();
        Click(IDC_NEXT_BUTTON);
        c.undo();
        EXPECT_TRUE(IsCurrent("SubSdCardConfigure"));
        ASSERT_EQ(m_prompts.Messages().size(), messages + 1);
        EXPECT_EQ(m_prompts.Messages().back().text,
                  L"Could not write the configuration to the memory card!");
        EXPECT_EQ(m_prompts.Messages().back().type, static_cast<UINT>(MB_OK));
        EXPECT_EQ(std::wstring(Control(L"fblocks", L"cdc")->GetValue().GetString()), L"T");
        if (&c == &cases[0]) {
            Shot(L"SubSdCardConfigure-save-failed");
        }
        if (c.left != nullptr) {
            EXPECT_EQ(ReadFile(file), c.left);
        }
        Click(IDC_PREV_BUTTON);
        ASSERT_TRUE(IsCurrent("SubSdCardConfigDlg"));
    }
}

} // namespace
