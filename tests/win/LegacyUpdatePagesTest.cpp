// The legacy software-update pages in the real frame: the image choice, the flashing page's
// stages, bars and busy state, and the three roads to it (the legacy connected page's "Update",
// recovery mode, a Zav device of software type 62) over the stand-in cable to the virtual
// bootloader console.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Quillon/protocols/Crc32.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyFlashFailedDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyFlashingDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacySelectFileDlg.h"
#include "Quillon/wizard/pages/legacy/SubLegacyWaitRebootDlg.h"
#include "core/support/TempFolder.h"
#include "simdevice/BootloaderPersonality.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"
#include "win/support/CableWizardTest.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/StandInPage.h"
#include "win/support/TestImages.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

constexpr int kRunMs = 60000; // a whole run: login, upload, programming

// The pages built for real; stand-ins take every other name.
const std::set<std::string> kRealPages = {"SubWelcomeDlg",           "SubSelectInterfaceDlg",
                                          "SubIpodCableSelectDlg",   "SubIpodCableConnectingDlg",
                                          "SubLegacyConnectedDlg",   "SubLegacySelectFileDlg",
                                          "SubLegacyFlashingDlg",    "SubLegacyWaitRebootDlg",
                                          "SubLegacyFlashFailedDlg", "SubZavConnectingDlg",
                                          "SubZavConnectedDlg",      "SubZavSelectFileDlg"};

class LegacyUpdatePagesTest : public CCableWizardTest, protected testsupport::TempFolder
{
protected:
    void SetUp() override
    {
        CCableWizardTest::SetUp();
        UseRealPages(m_table, kRealPages);
    }

    void TearDown() override
    {
        CloseWizard();
        m_device.reset();
        CloseLink();
        theApp.m_imagePath = L"";
    }

    // An image of `product` and version with `payloadBytes` of payload; its path.
    std::wstring MakeImage(const char* name, uint16_t product, int major, int minor, int build,
                           size_t payloadBytes = 4096)
    {
        return WriteTestImage(m_dir / name, product, major, minor, build, payloadBytes);
    }
    std::wstring MakeJunk(const char* name)
    {
        const std::wstring path = (m_dir / name).wstring();
        FILE* out = _wfopen(path.c_str(), L"wb");
        std::fputs("not an image at all", out);
        std::fclose(out);
        return path;
    }
    // The file's length and CRC-32 as the console reports them.
    static std::pair<std::string, std::string> Digest(const std::wstring& path)
    {
        FILE* in = _wfopen(path.c_str(), L"rb");
        uint32_t crc = 0xFFFFFFFF;
        size_t size = 0;
        for (int c = 0; in != nullptr && (c = std::fgetc(in)) != EOF; ++size) {
            crc = Crc32Update(crc, static_cast<uint8_t>(c));
        }
        if (in != nullptr) {
            std::fclose(in);
        }
        char hex[11] = {};
        std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(~crc));
        return {std::to_string(size), hex};
    }

    // Has the file dialog answer `path`.
    void ChooseFile(const std::wstring& path) { AnswerFileDialog(m_prompts, path); }

    // Opens the wizard on the cables and walks to the cable-connecting page of the first one.
    void OpenToConnecting(const std::string& cables)
    {
        ASSERT_NO_FATAL_FAILURE(OpenOnCable(cables));
        ASSERT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
    }

    // On the select-file page: chooses `image` and goes on to the flashing page.
    CSubLegacyFlashingDlg& Flash(const std::wstring& image)
    {
        EXPECT_TRUE(IsCurrent("SubLegacySelectFileDlg"));
        ChooseFile(image);
        ClickOnPage(IDC_OPEN_BUTTON);
        Next();
        EXPECT_TRUE(IsCurrent("SubLegacyFlashingDlg"));
        return Flashing();
    }

    CSubLegacyFlashingDlg& Flashing()
    {
        return *static_cast<CSubLegacyFlashingDlg*>(FindPage("SubLegacyFlashingDlg"));
    }
    CSubLegacySelectFileDlg& SelectFile()
    {
        return *static_cast<CSubLegacySelectFileDlg*>(FindPage("SubLegacySelectFileDlg"));
    }
    std::wstring Text(const char* page, int id)
    {
        return WindowText(::GetDlgItem(FindPage(page)->m_hWnd, id));
    }
    bool CloseGreyed()
    {
        return IsMenuCommandGrayed(::GetSystemMenu(Frame().m_hWnd, FALSE), SC_CLOSE);
    }
    std::map<std::string, std::string> Device() { return m_stub.DeviceValues(0); }

    // The device took exactly `image`, lost nothing, and was told to reset.
    void ExpectImageOnDevice(const std::wstring& image)
    {
        const auto [size, crc] = Digest(image);
        ASSERT_TRUE(PumpUntil([&] { return Device()["console-resets"] == "1"; }, 5000))
            << m_stub.DeviceReport(0);
        const auto device = Device();
        EXPECT_EQ(device.at("image-bytes"), size);
        EXPECT_EQ(device.at("image-lost"), "0");
        EXPECT_EQ(device.at("image-crc"), crc);
    }

    std::unique_ptr<CVirtualDevice> m_device; // on a memory link that is theApp.m_pLink
};

TEST_F(LegacyUpdatePagesTest, TheSelectFilePageShowsAnImagesProductAndVersionAndRefusesJunk)
{
    OpenFrame();
    Frame().ShowPageByName("SubLegacySelectFileDlg");
    PumpMessages();
    CSubLegacySelectFileDlg& page = SelectFile();
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    // Cancelled: nothing.
    ClickOnPage(IDC_OPEN_BUTTON);
    EXPECT_EQ(page.m_paths.GetCount(), 0);

    const std::wstring first = MakeImage("first.vup", 20, 3, 4, 5);
    ChooseFile(first);
    ClickOnPage(IDC_OPEN_BUTTON);
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_PRODUCT), L"Dabel 200");
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_VERSION), L"03.04.05");
    EXPECT_EQ(std::wstring(theApp.m_imagePath.GetString()), first);
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Shot(L"SubLegacySelectFileDlg");

    // A file the reader refuses changes nothing at all, and asks nothing.
    ChooseFile(MakeJunk("junk.vup"));
    ClickOnPage(IDC_OPEN_BUTTON);
    EXPECT_TRUE(m_prompts.Messages().empty());
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_PRODUCT), L"Dabel 200");
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_VERSION), L"03.04.05");
    EXPECT_EQ(std::wstring(theApp.m_imagePath.GetString()), first);
    EXPECT_EQ(page.m_paths.GetCount(), 1);

    // Any product the reader accepts is valid; the newest file heads the list.
    const std::wstring second = MakeImage("second.vup", 777, 1, 0, 12);
    ChooseFile(second);
    ClickOnPage(IDC_OPEN_BUTTON);
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_PRODUCT), L"Unknown");
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_VERSION), L"01.00.12");
    ASSERT_EQ(page.m_paths.GetCount(), 2);
    EXPECT_EQ(ListRows(page.m_paths)[0], second);

    // A new visit empties the list and the texts but keeps Next and the image path.
    Frame().ShowPageByName("SubWelcomeDlg");
    Frame().ShowPageByName("SubLegacySelectFileDlg");
    PumpMessages();
    EXPECT_EQ(page.m_paths.GetCount(), 0);
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_PRODUCT), L"");
    EXPECT_EQ(Text("SubLegacySelectFileDlg", IDC_FILE_VERSION), L"");
    EXPECT_EQ(std::wstring(theApp.m_imagePath.GetString()), second);
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Back();
    EXPECT_TRUE(IsCurrent("SubLegacyConnectedDlg"));
}

// The flashing page fed the flasher's notifications by hand, once its own run was stopped.
class LegacyFlashingTableTest : public LegacyUpdatePagesTest
{
protected:
    // Shows the flashing page on a memory link to a console that answers; stops the run once it
    // reached the console (it then ends without a notification).
    CSubLegacyFlashingDlg& ShowQuiet()
    {
        if (theApp.m_pLink == nullptr) {
            theApp.ReplaceLink(new CMemoryLink());
            OpenFrame();
        }
        // A console of its own for every run: one stopped in its "echo off" pause is still
        // switching over for a while and would lose the next run's wake sequence.
        m_device.reset();
        m_device = std::make_unique<CVirtualDevice>(*static_cast<CMemoryLink*>(theApp.m_pLink),
                                                    MakeBootloaderPersonality(""));
        Frame().ShowPageByName("SubLegacyFlashingDlg");
        CSubLegacyFlashingDlg& page = Flashing();
        EXPECT_TRUE(PumpUntil([&] {
            CSingleLock lock(&page.m_lock, true);
            return page.m_progress.stage == kFlashStageLoggedIn;
        }));
        page.m_flash.Stop();
        PumpMessages();
        return page;
    }
    std::wstring Upload() { return Text("SubLegacyFlashingDlg", IDC_UPLOAD_STATUS); }
    std::wstring Programming() { return Text("SubLegacyFlashingDlg", IDC_PROGRAMMING_STATUS); }
    std::wstring Amount() { return Text("SubLegacyFlashingDlg", IDC_UPLOAD_AMOUNT); }
};

TEST_F(LegacyFlashingTableTest, StagesBarsAndTheBusyStateFollowTheNotifications)
{
    CSubLegacyFlashingDlg& page = ShowQuiet();
    // Before the first report of a run: "Initializing", empty bars, 0 of 0 kB.
    EXPECT_EQ(Buttons(), (FrameButtons{false, false, false, false}));
    EXPECT_EQ(page.m_uploadBar.GetPos(), 0);
    EXPECT_EQ(page.m_programmingBar.GetPos(), 0);
    EXPECT_EQ(Amount(), L"0kB / 0kB");
    Shot(L"SubLegacyFlashingDlg-initializing");

    struct Row
    {
        int stage;
        const wchar_t* upload;
        const wchar_t* programming;
        bool busy;
        bool next;
    };
    const Row rows[] = {
        {0, L"Initializing", L"", false, false},
        {1, L"Beginning File Upload", L"", false, false},
        // The console steps leave both texts as they were.
        {3, L"Beginning File Upload", L"", false, false},
        {4, L"Beginning File Upload", L"", false, false},
        {5, L"Sending File Data", L"", false, false},
        {6, L"Sending File Data", L"", false, false},
        {7, L"Complete", L"", false, false},
        {9, L"Complete", L"Opening File", false, false},
        {10, L"Complete", L"Checking File", false, false},
        {11, L"Complete", L"Programming", true, false},
        {8, L"Complete", L"Programming", true, false},
        {12, L"Complete", L"Complete", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        page.OnStage(row.stage);
        PumpMessages();
        EXPECT_EQ(Upload(), row.upload);
        EXPECT_EQ(Programming(), row.programming);
        EXPECT_EQ(CloseGreyed(), row.busy);
        EXPECT_EQ(Buttons(), (FrameButtons{row.next, false, false, false}));
        if (row.stage == 11) {
            page.OnProgrammingProgress(30);
            PumpMessages();
            EXPECT_EQ(page.m_programmingBar.GetPos(), 30);
            Shot(L"SubLegacyFlashingDlg-programming");
        }
    }

    struct Amounts
    {
        int total, sent, bar;
        const wchar_t* text;
    };
    const Amounts amounts[] = {
        {20 * 1024, 10 * 1024, 50, L"10kB / 20kB"},
        {2000, 1500, 75, L"1kB / 1kB"},
        {2000, 0, 0, L"0kB / 1kB"},
        {0, 0, 0, L"0kB / 0kB"},
        // sent × 100 needs more than 32 bits here.
        {40 * 1024 * 1024, 30 * 1024 * 1024, 75, L"30720kB / 40960kB"},
        {0x7FFFFFFF, 0x7FFFFFFE, 99, L"2097151kB / 2097151kB"},
    };
    for (const Amounts& a : amounts) {
        SCOPED_TRACE(a.total);
        page.OnUploadProgress(a.total, a.sent);
        PumpMessages();
        EXPECT_EQ(page.m_uploadBar.GetPos(), a.bar);
        EXPECT_EQ(Amount(), a.text);
    }
    EXPECT_EQ(CSubLegacyFlashingDlg::UploadPercent(0x7FFFFFFF, 0x7FFFFFFF), 100);
    Shot(L"SubLegacyFlashingDlg-complete");
    Next();
    EXPECT_TRUE(IsCurrent("SubLegacyWaitRebootDlg"));
}

TEST_F(LegacyFlashingTableTest, EveryFailureCodeEndsOnTheFailedPageWithCloseEnabled)
{
    for (FlashFailure code : {kFlashFailedNoConsole, kFlashFailedBaud, kFlashFailedFlashMode,
                              kFlashFailedProgramming}) {
        SCOPED_TRACE(code);
        CSubLegacyFlashingDlg& page = ShowQuiet();
        // During the programming for a programming failure, before it for the others.
        if (code == kFlashFailedProgramming) {
            page.OnStage(kFlashStageProgramming);
            PumpMessages();
            EXPECT_TRUE(CloseGreyed());
        }
        page.OnFailed(code);
        PumpMessages();
        ASSERT_TRUE(IsCurrent("SubLegacyFlashFailedDlg"));
        EXPECT_FALSE(CloseGreyed());
        EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
        // A report that comes after the page was left changes nothing.
        page.OnFailed(code);
        page.OnStage(kFlashStageProgramming);
        PumpMessages();
        EXPECT_TRUE(IsCurrent("SubLegacyFlashFailedDlg"));
        EXPECT_FALSE(CloseGreyed());
    }
    auto& failed = *static_cast<CSubLegacyFlashFailedDlg*>(FindPage("SubLegacyFlashFailedDlg"));
    EXPECT_STREQ(failed.m_pageText.GetWindowText().GetString(),
                 CSubLegacyFlashFailedDlg::kPageText);
    Shot(L"SubLegacyFlashFailedDlg");
    Next();
    EXPECT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
}

TEST_F(LegacyUpdatePagesTest, TheLegacyUpdateRoadProgramsTheImageAndLeadsBackToIdentification)
{
    OpenToConnecting("cable=Talvenex iPod cable,QV1,legacy:software=3.1.9:silent=switch");
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubLegacyConnectedDlg"); }, 20000));
    ClickOnPage(IDC_UPDATE_BUTTON);
    const std::wstring image = MakeImage("legacy.vup", 20, 3, 2, 0, 48 * 1024);
    CSubLegacyFlashingDlg& page = Flash(image);
    EXPECT_EQ(Buttons(), (FrameButtons{false, false, false, false}));
    ASSERT_TRUE(PumpUntil(
        [&] { return Text("SubLegacyFlashingDlg", IDC_UPLOAD_STATUS) == L"Sending File Data"; },
        kRunMs));
    ASSERT_TRUE(PumpUntil([&] { return page.m_uploadBar.GetPos() > 0; }, kRunMs));
    Shot(L"SubLegacyFlashingDlg-uploading");
    ASSERT_TRUE(PumpUntil(
        [&] { return Text("SubLegacyFlashingDlg", IDC_PROGRAMMING_STATUS) == L"Programming"; },
        kRunMs));
    EXPECT_TRUE(PumpUntil([&] { return CloseGreyed(); }, 1000));
    EXPECT_EQ(Text("SubLegacyFlashingDlg", IDC_UPLOAD_STATUS), L"Complete");
    ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }, kRunMs));
    PumpMessages();
    EXPECT_FALSE(CloseGreyed());
    EXPECT_EQ(page.m_uploadBar.GetPos(), 100);
    EXPECT_EQ(page.m_programmingBar.GetPos(), 100);
    const std::wstring kb = std::to_wstring(std::filesystem::file_size(image) / 1024) + L"kB / " +
                            std::to_wstring(std::filesystem::file_size(image) / 1024) + L"kB";
    EXPECT_EQ(Text("SubLegacyFlashingDlg", IDC_UPLOAD_AMOUNT), kb);
    Shot(L"SubLegacyFlashingDlg-programmed");
    ExpectImageOnDevice(image);

    Next();
    ASSERT_TRUE(IsCurrent("SubLegacyWaitRebootDlg"));
    // Cancel on too, though the frame keeps its button hidden.
    EXPECT_EQ(Buttons(), (FrameButtons{true, false, true, false}));
    auto& done = *static_cast<CSubLegacyWaitRebootDlg*>(FindPage("SubLegacyWaitRebootDlg"));
    EXPECT_STREQ(done.m_pageText.GetWindowText().GetString(), CSubLegacyWaitRebootDlg::kPageText);
    Shot(L"SubLegacyWaitRebootDlg");
    // Next identifies the device anew: it is back from its console, running the image's
    // software.
    Next();
    EXPECT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubLegacyConnectedDlg"); }, 20000));
    EXPECT_TRUE(PumpUntil(
        [&] { return !Text("SubLegacyConnectedDlg", IDC_LEGACY_MODULE_VERSION).empty(); }));
    EXPECT_EQ(Text("SubLegacyConnectedDlg", IDC_LEGACY_SOFTWARE_VERSION), L"3.2.0");
    Shot(L"SubLegacyConnectedDlg-updated");
}

TEST_F(LegacyUpdatePagesTest, RecoveryModeUpdatesADeviceThatAnswersOnlyItsBootloader)
{
    OpenToConnecting("cable=Talvenex iPod cable,QV1,bootloader");
    ClickOnPage(IDC_RECOVERY_BUTTON);
    const std::wstring image = MakeImage("recovery.vup", 21, 3, 3, 1, 8 * 1024);
    Flash(image);
    ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }, kRunMs));
    ExpectImageOnDevice(image);
    Next();
    EXPECT_TRUE(IsCurrent("SubLegacyWaitRebootDlg"));
}

TEST_F(LegacyUpdatePagesTest, TheConsoleFailingAtEachPointOrAPulledCableEndsOnTheFailedPage)
{
    struct Case
    {
        const char* name;
        const char* cable;     // after the cable's name and serial number
        FlashFailure code;     // the flasher's failure, which the page does not show
        size_t truncateTo = 0; // the image sent is its first bytes only
    };
    const Case cases[] = {
        {"no-baud-change", "bootloader:silent=baud", kFlashFailedBaud},
        {"no-flashing-mode", "bootloader:silent=flash", kFlashFailedFlashMode},
        {"programming-error", "bootloader:result=error", kFlashFailedProgramming},
        // Pulled once 20000 bytes went out: halfway through the image; the device falls silent.
        {"cable-pulled", "bootloader,pull-after=20000", kFlashFailedProgramming},
        // The first 100,000 bytes of an image: the device's check fails ("ERROR").
        {"truncated-image", "bootloader", kFlashFailedProgramming, 100000},
    };
    // A console that answers nothing (code 1) costs two logins and 200 break-in lines, some 40 s
    // over the cable: the flasher's own tests take that road, the table above its page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        OpenToConnecting(std::string("cable=Talvenex iPod cable,QV1,") + c.cable);
        ClickOnPage(IDC_RECOVERY_BUTTON);
        const std::wstring image =
            MakeImage("failing.vup", 20, 3, 2, 0, c.truncateTo == 0 ? 40 * 1024 : 262144);
        if (c.truncateTo != 0) {
            std::filesystem::resize_file(image, c.truncateTo);
        }
        Flash(image);
        ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubLegacyFlashFailedDlg"); }, kRunMs));
        EXPECT_FALSE(CloseGreyed());
        EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
        {
            CSingleLock lock(&Flashing().m_lock, true);
            EXPECT_EQ(Flashing().m_progress.failure, c.code);
        }
        std::printf("%s: failed page after %lld ms\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
        Next();
        EXPECT_TRUE(IsCurrent("SubIpodCableConnectingDlg"));
        Close();
        theApp.ReplaceLink(nullptr);
        theApp.m_ftdiManager.Close();
    }
}

TEST_F(LegacyUpdatePagesTest, AZavDeviceOfSoftwareType62IsUpdatedThroughItsBootloader)
{
    OpenToConnecting("cable=Talvenex USB cable,QV1,zav:application-type=62");
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, 20000));
    ClickOnPage(IDC_UPDATE_BUTTON);
    ASSERT_TRUE(IsCurrent("SubZavSelectFileDlg"));
    // The page knows the software type once the device has answered.
    PumpFor(1000);
    const std::wstring image = MakeImage("zav62.vup", 33, 3, 5, 0, 16 * 1024);
    ChooseFile(image);
    ClickOnPage(IDC_OPEN_BUTTON);
    // Resets the device, waits 6 s, and hands the same link to the legacy flashing page.
    Next();
    ASSERT_TRUE(IsCurrent("SubLegacyFlashingDlg"));
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Buttons().next; }, kRunMs));
    ExpectImageOnDevice(image);
    Next();
    EXPECT_TRUE(IsCurrent("SubLegacyWaitRebootDlg"));
    // Back in its application after the console's reset, the image's.
    Next();
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, 20000));
    EXPECT_TRUE(PumpUntil(
        [&] { return Text("SubZavConnectedDlg", IDC_SOFTWARE_VERSION) == L"Application:\t3.5.0"; },
        10000))
        << Text("SubZavConnectedDlg", IDC_SOFTWARE_VERSION);
}

} // namespace
