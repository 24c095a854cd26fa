// The whole update road on the stand-in cable with the wizard's own pages: welcome, interface
// choice, cable list, identification, the Zav connected page, the image, its transfer and
// programming, the success page, and the connected page again with the image's version; a
// truncated image's road to the failed page.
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
#include "win/support/CableWizardTest.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/TestImages.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

// The road on the stand-in cable to a Zav device, with every page of the wizard for real.
class ZavCableRoadTest : public CCableWizardTest
{
protected:
    void SetUp() override
    {
        CCableWizardTest::SetUp();
        m_table.assign(WizardPageTable().begin(), WizardPageTable().end());
        ASSERT_TRUE(m_stub.Configure("cable=Talvenex USB cable,QV000001,zav:product=19"));
        OpenFrame();
    }
    // From the interface choice over the cable list to the connected page, once it shows the
    // versions; the application's version text.
    std::wstring ToConnectedPage()
    {
        Next();
        EXPECT_TRUE(IsCurrent("SubIpodCableSelectDlg"));
        Next();
        EXPECT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, 30000));
        HWND connected = Current()->m_hWnd;
        EXPECT_TRUE(PumpUntil(
            [&] { return ::IsWindowVisible(::GetDlgItem(connected, IDC_SERIAL_NUMBER)) != FALSE; },
            20000));
        return PageText(IDC_SOFTWARE_VERSION);
    }

    // From the connected page: chooses `image`, sends it, and waits for the end of the flashing.
    void Update(const std::wstring& image)
    {
        AnswerFileDialog(m_prompts, image);
        ClickOnPage(IDC_UPDATE_BUTTON);
        ASSERT_TRUE(IsCurrent("SubZavSelectFileDlg"));
        ClickOnPage(IDC_OPEN_BUTTON);
        ASSERT_TRUE(Buttons().next);
        Next();
        ASSERT_TRUE(IsCurrent("SubZavFlashingDlg"));
        ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }, 30000));
    }
    std::wstring PageText(int id) { return WindowText(::GetDlgItem(Current()->m_hWnd, id)); }

    testsupport::TempFolder m_scratch;
    const std::filesystem::path m_image = m_scratch.Path() / "cable-road.vup";
};

TEST_F(ZavCableRoadTest, ACableUserReachesTheDeviceAndUpdatesIt)
{
    Next();
    EXPECT_EQ(ToConnectedPage(), L"Application:\t3.4.5");
    EXPECT_EQ(PageText(IDC_BLUETOOTH_VERSION), L"Bluetooth (G2):\t1.23");
    ASSERT_NO_FATAL_FAILURE(Update(WriteTestImage(m_image, 19, 3, 4, 6, 100000)));
    EXPECT_EQ(PageText(IDC_TRANSFER_STATE), L"Finished");
    EXPECT_EQ(PageText(IDC_PROGRAMMING_STAGE), L"Complete");
    Next();
    EXPECT_TRUE(IsCurrent("SubZavFlashSuccessDlg"));
    Next();
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);

    // Connected again, the device runs the image's software.
    EXPECT_EQ(ToConnectedPage(), L"Application:\t3.4.6");
    Shot(L"SubZavConnectedDlg-updated");
}

TEST_F(ZavCableRoadTest, ATruncatedImageEndsOnTheFailedPageAndChangesNothing)
{
    // The first 100,000 bytes of an image: its header is intact, so the program sends it.
    WriteTestImage(m_image, 19, 3, 4, 6, 262144);
    std::filesystem::resize_file(m_image, 100000);
    Next();
    EXPECT_EQ(ToConnectedPage(), L"Application:\t3.4.5");
    ASSERT_NO_FATAL_FAILURE(Update(m_image.wstring()));
    EXPECT_EQ(PageText(IDC_TRANSFER_STATE), L"Finished");
    EXPECT_EQ(PageText(IDC_PROGRAMMING_STAGE), L"Error!");
    Shot(L"SubZavFlashingDlg-truncated");
    Next();
    EXPECT_TRUE(IsCurrent("SubZavFlashFailedDlg"));
    Next();
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
    EXPECT_EQ(ToConnectedPage(), L"Application:\t3.4.5");
}

} // namespace
