// The application object's start-up: the steps InitInstance takes around the modal frame.
#include <gtest/gtest.h>

#include <string>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"

namespace {

TEST(QuillonAppTest, InitInstanceRunsTheFrameModallyAsMainWindowThenEndsTheProgram)
{
    CTestPrompts prompts;
    CQuillonDlg* frameDuringRun = nullptr;
    std::wstring caption;
    std::wstring version;
    prompts.onModal = [&](CDialog& dialog) {
        frameDuringRun = dynamic_cast<CQuillonDlg*>(AfxGetMainWnd());
        return RunModalScripted(dialog, [&](CDialog& frame) {
            caption = WindowText(frame.m_hWnd);
            version = WindowText(::GetDlgItem(frame.m_hWnd, IDC_VERSION_TEXT));
            frame.PostMessage(WM_CLOSE);
        });
    };
    EXPECT_EQ(theApp.InitInstance(), FALSE);

    EXPECT_EQ(prompts.ModalTemplates(), std::vector<UINT>{IDD_QUILLON_DIALOG});
    EXPECT_NE(frameDuringRun, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(caption, L"Talvenex Update Wizard");
    EXPECT_EQ(version, L"1.0.0");
    EXPECT_STREQ(theApp.m_fileVersion.GetString(), L"1.0.0");
    EXPECT_STREQ(theApp.GetRegistryKey().GetString(), L"Talvenex");
}

TEST(QuillonAppTest, AFrameThatCannotOpenStillEndsTheProgram)
{
    CTestPrompts prompts;
    prompts.modalAnswer = -1;
    EXPECT_EQ(theApp.InitInstance(), FALSE);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

} // namespace
