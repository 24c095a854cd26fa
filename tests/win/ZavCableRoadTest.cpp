// The whole update road on the stand-in cable with the wizard's own pages: welcome, interface
// choice, cable list, identification, the Zav connected page, the image, its transfer and
// programming, and the success page.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/ui/FileDialog.h"
#include "simdevice/ImageMaker.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"

namespace {

TEST(ZavCableRoadTest, ACableUserReachesTheDeviceAndUpdatesIt)
{
    CStubControl stub;
    ASSERT_TRUE(stub.Ready()) << "ftd2xx.dll (the stand-in) must lie beside the test";
    ASSERT_TRUE(stub.Configure("cable=Talvenex USB cable,QV000001,zav:product=19"));
    CTestPrompts prompts;

    ImageMaker maker;
    maker.productType = 19;
    maker.versionMajor = 3;
    maker.versionMinor = 4;
    maker.versionBuild = 6;
    maker.payload.assign(100000, 0x5A);
    const std::filesystem::path image =
        std::filesystem::temp_directory_path() /
        ("cable-road-" + std::to_string(GetCurrentProcessId()) + ".vup");
    ASSERT_TRUE(WriteImageFile(image.wstring().c_str(), maker.Make()));
    prompts.onFileDialog = [&](CFileDialog& dialog) -> INT_PTR {
        wcsncpy(dialog.m_ofn.lpstrFile, image.wstring().c_str(), dialog.m_ofn.nMaxFile - 1);
        return IDOK;
    };

    auto frame = std::make_unique<CQuillonDlg>();
    ASSERT_TRUE(frame->Create(IDD_QUILLON_DIALOG, nullptr));
    frame->ShowWindow(SW_SHOW);
    PumpMessages();
    auto current = [&](const char* name) { return frame->GetCurrentPage() == FindPage(name); };
    auto click = [&](int id) {
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(frame->m_hWnd, id)));
        PumpMessages();
    };
    auto nextOn = [&] { return ReadFrameButtons(frame->m_hWnd).next; };

    click(IDC_NEXT_BUTTON);
    click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(current("SubIpodCableSelectDlg"));
    click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return current("SubZavConnectedDlg"); }, 30000));
    HWND connected = frame->GetCurrentPage()->m_hWnd;
    ASSERT_TRUE(PumpUntil(
        [&] { return ::IsWindowVisible(::GetDlgItem(connected, IDC_SERIAL_NUMBER)) != FALSE; },
        20000));
    EXPECT_EQ(WindowText(::GetDlgItem(connected, IDC_SOFTWARE_VERSION)), L"Application:\t3.4.5");
    EXPECT_EQ(WindowText(::GetDlgItem(connected, IDC_BLUETOOTH_VERSION)), L"Bluetooth (G2):\t1.23");
    ::SendMessageW(::GetDlgItem(connected, IDC_UPDATE_BUTTON), BM_CLICK, 0, 0);
    PumpMessages();
    ASSERT_TRUE(current("SubZavSelectFileDlg"));
    ::SendMessageW(::GetDlgItem(frame->GetCurrentPage()->m_hWnd, IDC_OPEN_BUTTON), BM_CLICK, 0, 0);
    PumpMessages();
    ASSERT_TRUE(nextOn());
    click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(current("SubZavFlashingDlg"));
    HWND flashing = frame->GetCurrentPage()->m_hWnd;
    ASSERT_TRUE(PumpUntil(nextOn, 30000));
    EXPECT_EQ(WindowText(::GetDlgItem(flashing, IDC_TRANSFER_STATE)), L"Finished");
    EXPECT_EQ(WindowText(::GetDlgItem(flashing, IDC_PROGRAMMING_STAGE)), L"Complete");
    click(IDC_NEXT_BUTTON);
    EXPECT_TRUE(current("SubZavFlashSuccessDlg"));
    click(IDC_NEXT_BUTTON);
    EXPECT_TRUE(current("SubSelectInterfaceDlg"));
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);

    frame.reset();
    delete theApp.m_pLink;
    theApp.m_pLink = nullptr;
    theApp.m_ftdiManager.Close();
    stub.Configure("");
    std::error_code error;
    std::filesystem::remove(image, error);
}

} // namespace
