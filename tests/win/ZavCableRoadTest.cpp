// The whole update road on the stand-in cable with the wizard's own pages: welcome, interface
// choice, cable list, identification, the Zav connected page, the image, its transfer and
// programming, and the success page.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/WizardPages.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "core/support/TempFolder.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/TestImages.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

TEST(ZavCableRoadTest, ACableUserReachesTheDeviceAndUpdatesIt)
{
    CStubControl stub;
    ASSERT_TRUE(stub.Ready()) << "ftd2xx.dll (the stand-in) must lie beside the test";
    ASSERT_TRUE(stub.Configure("cable=Talvenex USB cable,QV000001,zav:product=19"));
    CTestPrompts prompts;

    const testsupport::TempFolder folder;
    const std::filesystem::path image = folder.Path() / "cable-road.vup";
    AnswerFileDialog(prompts, WriteTestImage(image, 19, 3, 4, 6, 100000));

    // The frame keeps a view of its table, so the table outlives the driver.
    const std::vector<WizardPageEntry> pages(WizardPageTable().begin(), WizardPageTable().end());
    CWizardDriver wizard;
    wizard.Open(pages);

    wizard.Next();
    wizard.Next();
    ASSERT_TRUE(wizard.IsCurrent("SubIpodCableSelectDlg"));
    wizard.Next();
    ASSERT_TRUE(PumpUntil([&] { return wizard.IsCurrent("SubZavConnectedDlg"); }, 30000));
    HWND connected = wizard.Current()->m_hWnd;
    ASSERT_TRUE(PumpUntil(
        [&] { return ::IsWindowVisible(::GetDlgItem(connected, IDC_SERIAL_NUMBER)) != FALSE; },
        20000));
    EXPECT_EQ(WindowText(::GetDlgItem(connected, IDC_SOFTWARE_VERSION)), L"Application:\t3.4.5");
    EXPECT_EQ(WindowText(::GetDlgItem(connected, IDC_BLUETOOTH_VERSION)), L"Bluetooth (G2):\t1.23");
    wizard.ClickOnPage(IDC_UPDATE_BUTTON);
    ASSERT_TRUE(wizard.IsCurrent("SubZavSelectFileDlg"));
    wizard.ClickOnPage(IDC_OPEN_BUTTON);
    ASSERT_TRUE(wizard.Buttons().next);
    wizard.Next();
    ASSERT_TRUE(wizard.IsCurrent("SubZavFlashingDlg"));
    HWND flashing = wizard.Current()->m_hWnd;
    ASSERT_TRUE(PumpUntil([&] { return wizard.Buttons().next; }, 30000));
    EXPECT_EQ(WindowText(::GetDlgItem(flashing, IDC_TRANSFER_STATE)), L"Finished");
    EXPECT_EQ(WindowText(::GetDlgItem(flashing, IDC_PROGRAMMING_STAGE)), L"Complete");
    wizard.Next();
    EXPECT_TRUE(wizard.IsCurrent("SubZavFlashSuccessDlg"));
    wizard.Next();
    EXPECT_TRUE(wizard.IsCurrent("SubSelectInterfaceDlg"));
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);

    wizard.Close();
    delete theApp.m_pLink;
    theApp.m_pLink = nullptr;
    theApp.m_ftdiManager.Close();
    stub.Configure("");
}

} // namespace
