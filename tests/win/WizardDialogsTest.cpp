// The PIN dialog and the About box, run modally for real and driven from inside their loops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/AboutDlg.h"
#include "Quillon/wizard/EnterPinDlg.h"
#include "Quillon/wizard/ModuleVersionInfo.h"
#include "win/support/TestPrompts.h"
#include "win/support/TextFit.h"
#include "win/support/WinTestHarness.h"

namespace {

// Needs the dialog's window to exist, so it is of use only inside the modal script or on a created
// dialog. An id without a control gives null.
HWND Item(CDialog& dialog, int id)
{
    return ::GetDlgItem(dialog.m_hWnd, id);
}

// BM_CLICK is sent, not posted, so the control has pressed, released and notified its parent by
// the time this returns.
void Click(CDialog& dialog, int id)
{
    ::SendMessageW(Item(dialog, id), BM_CLICK, 0, 0);
}

struct PinCase
{
    const char* what;
    const wchar_t* typed;
    // Must lead to the end of the dialog, as the modal run returns only after that.
    std::function<void(CEnterPinDlg&)> end;
    INT_PTR result;
    // What m_pin holds once the modal run is over, which is empty for each route that cancels.
    const wchar_t* pin;
};

TEST(EnterPinDlgTest, ReturnsThePinAsTypedOnOkAndNothingOnCancel)
{
    const PinCase cases[] = {
        {"OK with an empty edit", L"", [](CEnterPinDlg& d) { Click(d, IDOK); }, IDOK, L""},
        {"OK after typing", L"5863", [](CEnterPinDlg& d) { Click(d, IDOK); }, IDOK, L"5863"},
        {"letters and blanks are kept", L" ab 12 ", [](CEnterPinDlg& d) { Click(d, IDOK); }, IDOK,
         L" ab 12 "},
        {"Enter in the edit", L"0000",
         [](CEnterPinDlg& d) { PressKey(Item(d, IDC_PIN_EDIT), VK_RETURN); }, IDOK, L"0000"},
        {"Cancel after typing", L"1234", [](CEnterPinDlg& d) { Click(d, IDCANCEL); }, IDCANCEL,
         L""},
        {"Escape after typing", L"1234",
         [](CEnterPinDlg& d) { PressKey(Item(d, IDC_PIN_EDIT), VK_ESCAPE); }, IDCANCEL, L""},
        {"caption's close button", L"1234", [](CEnterPinDlg& d) { d.PostMessage(WM_CLOSE); },
         IDCANCEL, L""},
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so no PIN typed in one case can show up in the next.
        CEnterPinDlg dialog;
        EXPECT_TRUE(dialog.m_pin.IsEmpty());
        // Filled inside the loop and checked after it, because the edit no longer exists once the
        // dialog has ended.
        std::wstring shownInEdit;
        INT_PTR result = RunModalScripted(dialog, [&](CDialog&) {
            TypeText(Item(dialog, IDC_PIN_EDIT), c.typed);
            shownInEdit = WindowText(Item(dialog, IDC_PIN_EDIT));
            c.end(dialog);
        });
        // Proves that the typing arrived. Without it, an empty PIN after Cancel could just mean
        // that nothing was ever typed.
        EXPECT_EQ(shownInEdit, c.typed);
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(dialog.m_pin.GetString(), c.pin);
    }
}

TEST(EnterPinDlgTest, ShowsItsTextsAndBindsTheEdit)
{
    CEnterPinDlg dialog;
    RunModalScripted(dialog, [&](CDialog&) {
        EXPECT_EQ(WindowText(dialog.m_hWnd), L"Enter Bluetooth PIN");
        EXPECT_EQ(dialog.m_pinEdit.m_hWnd, Item(dialog, IDC_PIN_EDIT));
        // OK is the default button, so Enter anywhere in the dialog acts as OK.
        EXPECT_EQ(::SendMessageW(dialog.m_hWnd, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
        EXPECT_FALSE(SaveScreenshot(dialog.m_hWnd, L"CEnterPinDlg").empty());
        EXPECT_TRUE(CutTexts(dialog.m_hWnd).empty())
            << testing::PrintToString(CutTexts(dialog.m_hWnd));
        Click(dialog, IDCANCEL);
    });
}

TEST(EnterPinDlgTest, DoModalGoesThroughThePromptService)
{
    CTestPrompts prompts;
    // The prompt service gives this answer in place of a real modal loop, so DoModal returns
    // without anyone pressing a button. The list of templates then shows that it was asked exactly
    // once.
    prompts.modalAnswer = IDCANCEL;
    CEnterPinDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.ModalTemplates(), std::vector<UINT>{IDD_ENTER_PIN});
}

TEST(AboutDlgTest, ShowsTheVersionThatTheVersionBlockCarriesAndEndsByItsDefaults)
{
    // "Quillon, Version 1.0" and the frame's "1.0.0" come from the same version numbers.
    std::wstring fileVersion = GetProgramFileVersion().GetString();
    ASSERT_EQ(fileVersion.rfind(L"1.0.", 0), 0u) << "FileVersion is " << fileVersion.c_str();

    const struct
    {
        const char* what;
        std::function<void(CDialog&)> end;
        INT_PTR result;
    } endings[] = {
        {"OK", [](CDialog& d) { Click(d, IDOK); }, IDOK},
        {"Escape", [](CDialog& d) { PressKey(Item(d, IDOK), VK_ESCAPE); }, IDCANCEL},
        {"caption's close button", [](CDialog& d) { d.PostMessage(WM_CLOSE); }, IDCANCEL},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        CAboutDlg about;
        std::wstring caption;
        bool versionShown = false;
        std::vector<std::wstring> cut;
        INT_PTR result = RunModalScripted(about, [&](CDialog& d) {
            caption = WindowText(d.m_hWnd);
            for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                versionShown = versionShown || WindowText(child) == L"Quillon, Version 1.0";
            }
            cut = CutTexts(d.m_hWnd);
            if (ending.result == IDOK) {
                EXPECT_FALSE(SaveScreenshot(d.m_hWnd, L"CAboutDlg").empty());
            }
            ending.end(d);
        });
        EXPECT_EQ(caption, L"About Quillon");
        EXPECT_TRUE(versionShown);
        EXPECT_TRUE(cut.empty()) << "cut off: " << testing::PrintToString(cut);
        EXPECT_EQ(result, ending.result);
    }
}

} // namespace
