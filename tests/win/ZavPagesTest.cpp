// The Zav connecting, connected and software-update pages in the real frame, with the virtual
// Zav device on an in-memory link: what they show, how they follow the device, and where they
// lead.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/protocols/ZavMessageHandler.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConnectedDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConnectingDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashFailedDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashParrotSuccessDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashSuccessDlg.h"
#include "Quillon/wizard/pages/zav/SubZavFlashingDlg.h"
#include "Quillon/wizard/pages/zav/SubZavSelectFileDlg.h"
#include "core/support/TempFolder.h"
#include "simdevice/ImageMaker.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"
#include "simdevice/ZavPersonality.h"
#include "win/support/StandInPage.h"
#include "win/support/TestImages.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

constexpr int kLimitMs = 20000;

// A memory link that says which kind of link it is.
class CKindLink : public CMemoryLink
{
public:
    explicit CKindLink(int bluetooth) : m_bluetooth(bluetooth) {}
    // The pages go by this when the link is lost or left: 0 leads to the cable pages and 1 to the
    // Bluetooth ones.
    int IsBluetooth() override { return m_bluetooth; }

private:
    int m_bluetooth;
};

// At file scope because RecordSound is a plain function with no object to write to; SetUp empties
// it, and so must a test with several cases that make sounds.
std::vector<int> g_sounds;
void RecordSound(int id)
{
    g_sounds.push_back(id);
}

const std::set<std::string> kZavPages = {
    "SubZavConnectingDlg",         "SubZavConnectedDlg",   "SubZavSelectFileDlg",
    "SubZavFlashingDlg",           "SubZavFlashFailedDlg", "SubZavFlashSuccessDlg",
    "SubZavFlashParrotSuccessDlg",
};

class ZavPagesTest : public CWizardPagesTest, protected testsupport::TempFolder
{
protected:
    void SetUp() override
    {
        // The seven Zav pages for real, stand-ins under every other name.
        UseRealPages(m_table, kZavPages);
        g_sounds.clear();
        theApp.m_onPlayWave = &RecordSound;
    }

    void TearDown() override
    {
        // The driver goes first: its worker may still report to the page that listens to it.
        theApp.DeleteZavDriver();
        m_frame.reset();
        CloseLink();
        theApp.m_onPlayWave = nullptr;
        theApp.m_imagePath = L"";
        theApp.m_isModuleImage = false;
    }

    // A link of the kind with the virtual device on it; the application's current link.
    CZavPersonality& Connect(const char* options = "", int bluetooth = 0)
    {
        // Closing first lets a test connect again and again, as the case loops do; the frame of
        // the earlier device has to be gone by then.
        CloseLink();
        m_link = std::make_unique<CKindLink>(bluetooth);
        m_link->SetBaudRate(CZavPersonality::kBaudRate);
        auto personality = MakeZavPersonality(options);
        EXPECT_NE(personality, nullptr) << options;
        // A view into the object that m_device owns from the next line on; it is good until the
        // next CloseLink.
        m_device_ = static_cast<CZavPersonality*>(personality.get());
        m_device = std::make_unique<CVirtualDevice>(*m_link, std::move(personality));
        theApp.m_pLink = m_link.get();
        return *m_device_;
    }

    void CloseLink()
    {
        theApp.DeleteZavDriver();
        m_device.reset();
        theApp.m_pLink = nullptr; // the fixture's link: detached, then deleted here
        m_link.reset();
    }

    std::wstring Text(CWizardSubDialog& page, int id)
    {
        return WindowText(::GetDlgItem(page.m_hWnd, id));
    }
    bool Visible(CWizardSubDialog& page, int id)
    {
        // False as well when the control is shown but its page is hidden, so the result has
        // meaning just for the current page.
        return ::IsWindowVisible(::GetDlgItem(page.m_hWnd, id)) != FALSE;
    }

    // Writes an image of `product` and version with `payloadBytes` of payload; returns its path.
    std::wstring MakeImage(const char* name, uint16_t product, int major, int minor, int build,
                           size_t payloadBytes = 256)
    {
        return WriteTestImage(m_dir / name, product, major, minor, build, payloadBytes);
    }

    // Has the file dialog answer `path`.
    void ChooseFile(const std::wstring& path) { AnswerFileDialog(m_prompts, path); }

    // From the connected page's answers to the select-file page with the device's records in.
    CSubZavSelectFileDlg& ToSelectFile()
    {
        auto& page = Show<CSubZavSelectFileDlg>("SubZavSelectFileDlg");
        EXPECT_TRUE(PumpUntil([&] {
            // The driver's worker fills the records, so they are read under the page's lock. The
            // lock is let go after each look, which leaves the worker room to store its answer.
            CSingleLock lock(&page.m_lock, true);
            return page.m_bootstrapVersion.known && page.m_softwareVersion.known;
        }));
        return page;
    }

    CTestPrompts m_prompts;
    std::unique_ptr<CKindLink> m_link;
    std::unique_ptr<CVirtualDevice> m_device;
    CZavPersonality* m_device_ = nullptr;
};

TEST_F(ZavPagesTest, TheConnectedPageShowsWhatTheDeviceReportsAndRefreshes)
{
    struct Case
    {
        const char* device;
        const wchar_t* product;
        const wchar_t* bootstrap;
        const wchar_t* application;
        const wchar_t* bluetooth; // null: hidden
        const wchar_t* coding;    // null: hidden
        const wchar_t* serial;
        const wchar_t* shot;
    };
    const Case cases[] = {
        {"product=20:bootstrap=1.2.3:application=3.4.5:module=4097@1.2.3:coding=1a2b.0c.3d4e:"
         "serial=0123456789abcdef:bypass=1",
         L"Product:\tDabel 200", L"Bootstrap:\t1.2.3", L"Application:\t3.4.5",
         L"Bluetooth (G2):\t1.23", L"System:\t\t1a2b.0c.3d4e", L"Serial Number:\t0123456789abcdef",
         L"SubZavConnectedDlg-bypass"},
        {"product=22:module=4096@0.0.0", L"Product:\tBlenn 2200", L"Bootstrap:\t1.2.3",
         L"Application:\t3.4.5", L"Bluetooth :\t<starting up...>", nullptr,
         L"Serial Number:\t0123456789abcdef", L"SubZavConnectedDlg-starting-up"},
        {"product=777:module=none", L"Product:\tUnknown", L"Bootstrap:\t1.2.3",
         L"Application:\t3.4.5", nullptr, nullptr, L"Serial Number:\t0123456789abcdef",
         L"SubZavConnectedDlg-unknown-product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        CZavPersonality& device = Connect(c.device);
        OpenFrame();
        auto& page = Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
        EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
        ASSERT_TRUE(PumpUntil([&] { return Visible(page, IDC_SERIAL_NUMBER); }, kLimitMs));
        const bool bypass = device.Current().bypass != 0;
        // The local id's answer comes last; where the text must stay hidden, a late answer has
        // its moment to show it wrongly.
        if (bypass) {
            PumpUntil([&] { return Visible(page, IDC_BYPASS_TEXT); }, kLimitMs);
        } else {
            PumpFor(300);
        }
        EXPECT_EQ(Text(page, IDC_PRODUCT_VERSION), c.product);
        EXPECT_EQ(Text(page, IDC_BOOTSTRAP_VERSION), c.bootstrap);
        EXPECT_EQ(Text(page, IDC_SOFTWARE_VERSION), c.application);
        EXPECT_EQ(Visible(page, IDC_BLUETOOTH_VERSION), c.bluetooth != nullptr);
        if (c.bluetooth != nullptr) {
            EXPECT_EQ(Text(page, IDC_BLUETOOTH_VERSION), c.bluetooth);
        }
        EXPECT_EQ(Visible(page, IDC_CODING_VERSION), c.coding != nullptr);
        if (c.coding != nullptr) {
            EXPECT_EQ(Text(page, IDC_CODING_VERSION), c.coding);
        }
        EXPECT_EQ(Text(page, IDC_SERIAL_NUMBER), c.serial);
        EXPECT_EQ(Visible(page, IDC_BYPASS_TEXT), bypass);
        if (bypass) {
            EXPECT_EQ(Text(page, IDC_BYPASS_TEXT), L"DEVICE IS IN BYPASS MODE!");
        }
        EXPECT_STREQ(page.m_pageText.GetWindowText().GetString(),
                     CSubZavConnectedDlg::PageText().GetString());
        Shot(c.shot);
        m_frame.reset();
    }

    // The refresh every 2 s: the four requests again, no Authenticate; bypass off hides 1064.
    CZavPersonality& device = Connect("product=20:bypass=1");
    OpenFrame();
    auto& page = Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
    ASSERT_TRUE(PumpUntil([&] { return Visible(page, IDC_BYPASS_TEXT); }, kLimitMs));
    Shot(L"SubZavConnectedDlg");
    EXPECT_EQ(TimerPeriods(page.m_hWnd), std::vector<UINT>{2000u});
    device.Change([](ZavDeviceSettings& s) { s.bypass = 0; });
    // A round's requests go one at a time; the serial number follows the software version.
    ASSERT_TRUE(PumpUntil([&] { return device.HeardCount(kZavReadSerialNumber) >= 3; }, 10000));
    EXPECT_EQ(device.HeardCount(kZavAuth), 1u);
    EXPECT_EQ(device.HeardCount(kZavSoftwareVersion), 3u);
    EXPECT_TRUE(PumpUntil([&] { return !Visible(page, IDC_BYPASS_TEXT); }));

    // Every activation hides the statics first.
    m_frame->ShowPageByName("SubZavSelectFileDlg");
    device.Change([](ZavDeviceSettings& s) { s.silent = {kZavCodingVersion}; });
    m_frame->ShowPageByName("SubZavConnectedDlg");
    EXPECT_FALSE(Visible(page, IDC_CODING_VERSION));
    EXPECT_TRUE(PumpUntil([&] { return Visible(page, IDC_SERIAL_NUMBER); }, kLimitMs));
}

// The replies the virtual device cannot vary, given to the page as the driver would.
TEST_F(ZavPagesTest, TheConnectedPageShowsCodingVersionsByTypeAndBypassOnlyForLocalId2)
{
    Connect("product=20:silent=coding+local-id");
    OpenFrame();
    auto& page = Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
    ASSERT_TRUE(PumpUntil([&] { return Visible(page, IDC_SERIAL_NUMBER); }, kLimitMs));

    // Both ends of each excluded range and their neighbours; 7, 9, 15, 31, 38, 63 and 69 are
    // no known product.
    struct Coding
    {
        WORD type;
        bool shown;
    };
    for (const Coding& c :
         {Coding{7, false}, Coding{8, false}, Coding{9, false}, Coding{15, false},
          Coding{16, false}, Coding{17, true}, Coding{21, true}, Coding{22, false},
          Coding{23, true}, Coding{24, false}, Coding{25, true}, Coding{31, false},
          Coding{32, false}, Coding{37, false}, Coding{38, false}, Coding{63, false},
          Coding{64, false}, Coding{68, false}, Coding{69, false}}) {
        m_frame->ShowPageByName("SubZavConnectedDlg"); // hides the statics again
        page.OnCodingVersion(c.type, 0x1a2b, 0x0c, 0x3d4e);
        PumpMessages();
        EXPECT_EQ(Visible(page, IDC_CODING_VERSION), c.shown) << "type " << c.type;
    }

    struct LocalId
    {
        DWORD id, value;
        bool shown;
    };
    m_frame->ShowPageByName("SubZavConnectedDlg");
    for (const LocalId& c : {LocalId{3, 1, false}, LocalId{1, 1, false}, LocalId{2, 1, true},
                             LocalId{3, 0, true}, LocalId{0, 0, true}, LocalId{2, 0, false}}) {
        page.OnLocalId(c.id, c.value);
        PumpMessages();
        EXPECT_EQ(Visible(page, IDC_BYPASS_TEXT), c.shown) << "id " << c.id << " = " << c.value;
    }
}

// The driver's time-out on a repeated version request is treated as the loss of the link. The page
// then gives up the driver but keeps the link, and IsBluetooth picks the page to go to.
TEST_F(ZavPagesTest, ASilentSoftwareVersionRequestIsLinkLossLeadingByTheLinksKind)
{
    struct Case
    {
        int bluetooth;
        const char* target;
    };
    for (const Case& c :
         {Case{0, "SubIpodCableConnectingDlg"}, Case{1, "SubBluetoothDisconnectedDlg"}}) {
        SCOPED_TRACE(c.target);
        CZavPersonality& device = Connect("product=20", c.bluetooth);
        OpenFrame();
        auto& page = Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
        ASSERT_TRUE(PumpUntil([&] { return Visible(page, IDC_SERIAL_NUMBER); }, kLimitMs));
        // Silenced after the first round, so the loss is met in a refresh and not while the page
        // is filling.
        device.Change([](ZavDeviceSettings& s) { s.silent = {kZavSoftwareVersion}; });
        ASSERT_TRUE(PumpUntil([&] { return IsCurrent(c.target); }, kLimitMs));
        EXPECT_EQ(theApp.m_pZavDriver, nullptr);
        EXPECT_EQ(page.m_pDriver.load(), nullptr);
        EXPECT_EQ(theApp.m_pLink, m_link.get()) << "the link stays";
        EXPECT_EQ(m_link->m_pUser, nullptr);
        m_frame.reset();
    }

    // The link's own report of its loss, on a Bluetooth link.
    Connect("product=20", 1);
    OpenFrame();
    Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
    theApp.m_pZavDriver->OnDisconnected();
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubBluetoothDisconnectedDlg"); }));
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);
}

TEST_F(ZavPagesTest, AStaleLinkLossAfterUpdateLeavesTheDriverToTheUpdatePage)
{
    Connect("product=20");
    OpenFrame();
    auto& page = Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
    ASSERT_TRUE(PumpUntil([&] { return Visible(page, IDC_SERIAL_NUMBER); }, kLimitMs));
    CZavDriver* driver = theApp.m_pZavDriver;
    // A time-out's message is queued just before the user presses "Update".
    page.PostMessage(CSubZavConnectedDlg::WM_LINK_STATE, 0);
    ::SendMessageW(::GetDlgItem(page.m_hWnd, IDC_UPDATE_BUTTON), BM_CLICK, 0, 0);
    // SendMessage reaches the button at once while the posted message still waits in the queue, so
    // WM_LINK_STATE is handled when the page is no longer current. Acting on it would delete the
    // driver that the update page now uses.
    PumpFor(200);
    EXPECT_TRUE(IsCurrent("SubZavSelectFileDlg"));
    EXPECT_EQ(theApp.m_pZavDriver, driver);
    // FindPage gives the dialog base, so the pointer is first cast down to the page and then to
    // the interface; the two bases can lie at different addresses, and the driver holds the
    // interface's.
    EXPECT_EQ(driver->m_pUser.load(),
              static_cast<IZavDriverUser*>(
                  static_cast<CSubZavSelectFileDlg*>(FindPage("SubZavSelectFileDlg"))));

    // Configure leads to the configuration page, Back to the interface choice.
    Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
    ClickOnPage(IDC_CONFIGURE_BUTTON);
    EXPECT_TRUE(IsCurrent("SubZavConfigureDlg"));
    Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
    Click(IDC_PREV_BUTTON);
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));
}

// The program deletes the driver after its frame has closed: the page that listened to it must
// have handed it back first, or the driver's worker reports into a deleted page.
TEST_F(ZavPagesTest, ClosingTheFrameHandsTheDriverBackToItsDefaultUser)
{
    for (const char* name : {"SubZavConnectingDlg", "SubZavConnectedDlg", "SubZavSelectFileDlg"}) {
        SCOPED_TRACE(name);
        Connect("product=20");
        OpenFrame();
        Show<CWizardSubDialog>(name);
        CZavDriver* driver = theApp.GetZavDriver();
        // The page must be listening at this point, or the check after the close would pass
        // without proving anything.
        ASSERT_NE(driver->m_pUser.load(), &driver->m_defaultUser);
        // DestroyWindow closes the window while the frame object and the driver still exist, so
        // the driver's user can be read in between.
        m_frame->DestroyWindow();
        EXPECT_EQ(driver->m_pUser.load(), &driver->m_defaultUser);
        m_frame.reset();
    }
}

// The test walks the page through its life on one frame: retries, the link's two reports, the
// answer, a late message and Back. Turning the auth reply off and on decides when the page may
// move.
TEST_F(ZavPagesTest, TheConnectingPageRetriesUntilTheDeviceAnswers)
{
    CZavPersonality& device = Connect("product=20:silent=auth", 1);
    OpenFrame();
    auto& page = Show<CSubZavConnectingDlg>("SubZavConnectingDlg");
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    const std::wstring opening = page.m_pageText.GetWindowText().GetString();
    EXPECT_NE(opening.find(L"Opening connection..."), std::wstring::npos);
    // Three requests heard mean two retries after time-outs, with the page still in place.
    ASSERT_TRUE(PumpUntil([&] { return device.HeardCount(kZavAuth) >= 3; }, kLimitMs));
    EXPECT_TRUE(IsCurrent("SubZavConnectingDlg"));
    Shot(L"SubZavConnectingDlg");

    // The link's reports: failed, then trying again.
    theApp.m_pZavDriver->OnDisconnected();
    PumpMessages();
    EXPECT_STREQ(page.m_pageText.GetWindowText().GetString(),
                 L"<b><font size=\"+4\">Connection Failed!</font></b><br><br>The connection to "
                 L"the Talvenex device has failed.");
    Shot(L"SubZavConnectingDlg-failed");
    theApp.m_pZavDriver->OnConnected();
    PumpMessages();
    EXPECT_EQ(std::wstring(page.m_pageText.GetWindowText().GetString()), opening);

    // The device answers at last: the connected page, which keeps the driver and refreshes.
    CZavDriver* driver = theApp.m_pZavDriver;
    device.Change([](ZavDeviceSettings& s) { s.silent.clear(); });
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, kLimitMs));
    EXPECT_EQ(theApp.m_pZavDriver, driver);
    // Counted on arrival, so a further request must come from the connected page; the 4000 ms
    // allow for a refresh interval of 2 s.
    const size_t asked = device.HeardCount(kZavSoftwareVersion);
    EXPECT_TRUE(PumpUntil([&] { return device.HeardCount(kZavSoftwareVersion) > asked; }, 4000));
    // A late answer of the connecting page turns no page.
    page.PostMessage(CSubZavConnectingDlg::WM_AUTHENTICATED);
    Show<CSubZavSelectFileDlg>("SubZavSelectFileDlg");
    // The message posted above is handled by the end of this; the connecting page is not current
    // and must not turn to the connected page on it.
    PumpMessages();
    EXPECT_TRUE(IsCurrent("SubZavSelectFileDlg"));

    // Back stops and deletes the driver before the Bluetooth interface page shows.
    device.Change([](ZavDeviceSettings& s) { s.silent = {kZavAuth}; });
    Show<CSubZavConnectingDlg>("SubZavConnectingDlg");
    Click(IDC_PREV_BUTTON);
    EXPECT_TRUE(IsCurrent("SubBluetoothSelectInterfaceDlg"));
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);
    // Page and link must both have dropped the deleted driver, as both held a pointer to it.
    EXPECT_EQ(page.m_pDriver.load(), nullptr);
    EXPECT_EQ(m_link->m_pUser, nullptr);
    // A later visit makes a new driver.
    Show<CSubZavConnectingDlg>("SubZavConnectingDlg");
    EXPECT_NE(theApp.m_pZavDriver, nullptr);
}

// Each case opens one image and checks texts, warning, icon, Next and the list. Whether the image
// is valid and whether there is a warning are separate answers: an older version warns but can
// still be sent.
TEST_F(ZavPagesTest, TheSelectFilePageChecksImagesAgainstTheDevice)
{
    struct Case
    {
        const char* name;
        const char* device;
        uint16_t product;
        int major, minor, build;
        // Turned off for the device that leaves the version request unanswered: ToSelectFile would
        // wait for records that do not come.
        bool askFirst; // wait for the device's records before opening
        bool valid;
        const wchar_t* productText;
        const wchar_t* versionText;
        const wchar_t* warning; // null: hidden
        bool module;
    };
    const wchar_t* kNewer = L"Current version of software is newer than the one selected";
    // An image for the device's own product is compared with the application version: 3.4.4
    // against 3.4.5 warns, 3.4.5 does not. A 4097 image is compared with module 4097, so 1.2.2
    // against 1.2.3 warns; against module 4096 it is refused. Product 21 on a device of product 20
    // is invalid, while the unknown 777 is let through without texts.
    const Case cases[] = {
        {"wrong-product", "product=20", 21, 3, 4, 5, true, false, L"Ampra 210 Update", L"03.04.05",
         L"Invalid Update File", false},
        {"older", "product=20:application=3.4.5", 20, 3, 4, 4, true, true, L"Dabel 200 Update",
         L"03.04.04", kNewer, false},
        {"equal", "product=20:application=3.4.5", 20, 3, 4, 5, true, true, L"Dabel 200 Update",
         L"03.04.05", nullptr, false},
        {"module", "product=19:module=4097@1.2.3", 4097, 1, 2, 4, true, true,
         L"Parrot Bluetooth Update", L"1.24", nullptr, true},
        {"module-older", "product=19:module=4097@1.2.3", 4097, 1, 2, 2, true, true,
         L"Parrot Bluetooth Update", L"1.22", kNewer, true},
        {"other-module", "product=19:module=4096@1.2.3", 4097, 1, 2, 3, true, false, L"", L"",
         L"Selected Bluetooth Software not compatible with device!", false},
        {"module-unanswered", "product=19:silent=software", 4097, 1, 2, 3, false, false, L"", L"",
         L"Invalid Update File", false},
        {"unknown-product", "product=20", 777, 1, 2, 3, true, true, L"", L"", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.device);
        OpenFrame();
        auto& page =
            c.askFirst ? ToSelectFile() : Show<CSubZavSelectFileDlg>("SubZavSelectFileDlg");
        EXPECT_FALSE(Visible(page, IDC_FILE_WARNING_TEXT));
        const std::wstring path =
            MakeImage((std::string(c.name) + ".vup").c_str(), c.product, c.major, c.minor, c.build);
        ChooseFile(path);
        ClickOnPage(IDC_OPEN_BUTTON);
        EXPECT_EQ(Buttons(), (FrameButtons{c.valid, true, false, false}));
        EXPECT_EQ(Text(page, IDC_FILE_PRODUCT), c.productText);
        EXPECT_EQ(Text(page, IDC_FILE_VERSION), c.versionText);
        EXPECT_EQ(Visible(page, IDC_FILE_WARNING_TEXT), c.warning != nullptr);
        EXPECT_EQ(Visible(page, IDC_FILE_WARNING_ICON), c.warning != nullptr);
        if (c.warning != nullptr) {
            EXPECT_EQ(Text(page, IDC_FILE_WARNING_TEXT), c.warning);
            // LoadIconW hands out the same shared handle for the same resource, so handles can be
            // compared; an image that can still be sent gets the warning icon, the others the
            // invalid one.
            const HICON expected =
                ::LoadIconW(AfxGetInstanceHandle(),
                            MAKEINTRESOURCEW(c.valid ? IDI_FILE_WARNING : IDI_INVALID_FILE));
            EXPECT_EQ(page.m_warningIcon.GetIcon(), expected);
        }
        if (c.valid) {
            EXPECT_EQ(page.m_paths.GetCount(), 1);
            EXPECT_EQ(std::wstring(theApp.m_imagePath.GetString()), path);
            EXPECT_EQ(theApp.m_isModuleImage, c.module);
        } else {
            EXPECT_EQ(page.m_paths.GetCount(), 0);
        }
        Shot((std::wstring(L"SubZavSelectFileDlg-") + std::wstring(c.name, c.name + strlen(c.name)))
                 .c_str());
        m_frame.reset();
    }

    // An unreadable file: invalid, no texts; a valid one after it goes on top of the list.
    Connect("product=20");
    OpenFrame();
    auto& page = ToSelectFile();
    const std::wstring good = MakeImage("good.vup", 20, 3, 4, 6);
    ChooseFile(good);
    ClickOnPage(IDC_OPEN_BUTTON);
    const std::wstring junk = (m_dir / "junk.vup").wstring();
    ASSERT_TRUE(WriteImageFile(junk.c_str(), std::vector<uint8_t>(100, 0x55)));
    ChooseFile(junk);
    ClickOnPage(IDC_OPEN_BUTTON);
    EXPECT_EQ(Text(page, IDC_FILE_WARNING_TEXT), L"Invalid Update File");
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    EXPECT_EQ(page.m_paths.GetCount(), 1);
    const std::wstring second = MakeImage("second.vup", 20, 3, 4, 7);
    ChooseFile(second);
    ClickOnPage(IDC_OPEN_BUTTON);
    ASSERT_EQ(page.m_paths.GetCount(), 2);
    EXPECT_EQ(ListRows(page.m_paths)[0], second);
    // Cancel changes nothing; Back leads to the connected page.
    m_prompts.onFileDialog = nullptr;
    ClickOnPage(IDC_OPEN_BUTTON);
    EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
    Click(IDC_PREV_BUTTON);
    EXPECT_TRUE(IsCurrent("SubZavConnectedDlg"));
}

// An image checked against one device must not go to another: every visit checks anew.
TEST_F(ZavPagesTest, EachVisitOfTheSelectFilePageStartsWithNextOff)
{
    Connect("product=20");
    OpenFrame("SubZavConnectedDlg");
    ClickOnPage(IDC_UPDATE_BUTTON);
    auto& page = ToSelectFile();
    ChooseFile(MakeImage("dabel.vup", 20, 3, 4, 6));
    ClickOnPage(IDC_OPEN_BUTTON);
    ASSERT_TRUE(Buttons().next);

    // A new link to a device of another product, its connected page, "Update".
    m_frame->ShowPageByName("SubSelectInterfaceDlg");
    Connect("product=21");
    Show<CSubZavConnectedDlg>("SubZavConnectedDlg");
    ClickOnPage(IDC_UPDATE_BUTTON);
    ASSERT_TRUE(IsCurrent("SubZavSelectFileDlg"));
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    EXPECT_EQ(page.m_paths.GetCount(), 0);
    ASSERT_TRUE(PumpUntil([&] {
        CSingleLock lock(&page.m_lock, true);
        return page.m_bootstrapVersion.known;
    }));
    PumpMessages();
    EXPECT_FALSE(Buttons().next);
}

// The device's records may come after the user chose an image, which was then taken unchecked.
TEST_F(ZavPagesTest, AnImageTakenBeforeTheDevicesAnswersIsCheckedWhenTheyCome)
{
    const wchar_t* kNewer = L"Current version of software is newer than the one selected";
    struct Case
    {
        const char* device;
        bool next;
        const wchar_t* warning;
    };
    for (const Case& c : {Case{"product=21", false, L"Invalid Update File"},
                          Case{"product=20:application=3.4.5", true, kNewer},
                          Case{"product=20:application=3.4.3", true, nullptr}}) {
        SCOPED_TRACE(c.device);
        CZavPersonality& device = Connect((std::string(c.device) + ":silent=software").c_str());
        OpenFrame();
        auto& page = Show<CSubZavSelectFileDlg>("SubZavSelectFileDlg");
        ChooseFile(MakeImage("early.vup", 20, 3, 4, 4));
        ClickOnPage(IDC_OPEN_BUTTON);
        ASSERT_EQ(Buttons(), (FrameButtons{true, true, false, false}));

        // The device answers at last.
        device.Change([](ZavDeviceSettings& s) { s.silent.clear(); });
        theApp.m_pZavDriver->RequestSoftwareVersion();
        ASSERT_TRUE(PumpUntil([&] {
            CSingleLock lock(&page.m_lock, true);
            return page.m_bootstrapVersion.known && page.m_softwareVersion.known;
        }));
        PumpMessages(); // the records' change was posted before they were marked known
        EXPECT_EQ(Buttons(), (FrameButtons{c.next, true, false, false}));
        EXPECT_EQ(Visible(page, IDC_FILE_WARNING_TEXT), c.warning != nullptr);
        if (c.warning != nullptr) {
            EXPECT_EQ(Text(page, IDC_FILE_WARNING_TEXT), c.warning);
        }
        EXPECT_EQ(Text(page, IDC_FILE_VERSION), L"03.04.04");
        if (!c.next) {
            Shot(L"SubZavSelectFileDlg-invalid-late");
        }
        m_frame.reset();
    }
}

// An image is chosen as usual, but Next leads to the legacy page: the device is reset, the Zav
// driver deleted and the link kept for the page that follows.
TEST_F(ZavPagesTest, AnApplicationOfSoftwareType62IsResetForItsBootloaderConsole)
{
    CZavPersonality& device = Connect("product=20:application-type=62");
    OpenFrame();
    ToSelectFile();
    ChooseFile(MakeImage("console.vup", 20, 3, 4, 6));
    ClickOnPage(IDC_OPEN_BUTTON);
    const DWORD start = GetTickCount();
    Click(IDC_NEXT_BUTTON);
    // Click returns after the page's handler is done, so the elapsed time covers the six seconds
    // the handler takes.
    EXPECT_GE(GetTickCount() - start, 6000u);
    EXPECT_TRUE(IsCurrent("SubLegacyFlashingDlg"));
    EXPECT_EQ(device.Resets(), 1);
    EXPECT_EQ(theApp.m_pZavDriver, nullptr);
    EXPECT_EQ(theApp.m_pLink, m_link.get());
    EXPECT_EQ(m_link->m_pUser, nullptr);
}

// Adds the way from the select-file page to a running update. StartUpdate needs Connect and
// OpenFrame first, and a device that answers the version requests, as it goes through
// ToSelectFile.
class ZavUpdateRoadTest : public ZavPagesTest
{
protected:
    // From the select-file page with `image` to the flashing page.
    CSubZavFlashingDlg& StartUpdate(const std::wstring& image)
    {
        ToSelectFile();
        ChooseFile(image);
        ClickOnPage(IDC_OPEN_BUTTON);
        EXPECT_EQ(Buttons(), (FrameButtons{true, true, false, false}));
        Click(IDC_NEXT_BUTTON);
        EXPECT_TRUE(IsCurrent("SubZavFlashingDlg"));
        return *static_cast<CSubZavFlashingDlg*>(FindPage("SubZavFlashingDlg"));
    }
    bool NextOn() { return Buttons().next; }
    // GetRange with int arguments gives the full 32-bit limits, which a file above 65535 bytes
    // needs.
    int Upper(CProgressCtrl& bar)
    {
        int lower = 0;
        int upper = 0;
        bar.GetRange(lower, upper);
        return upper;
    }
};

// The test follows one image of over a megabyte to the success page, then starts a second update
// in the same frame to see that the flashing page begins afresh.
TEST_F(ZavUpdateRoadTest, AnImageGoesThroughTransferAndProgrammingToSuccess)
{
    CZavPersonality& device = Connect("product=20:status-interval=20");
    OpenFrame();
    const size_t payload = 1024 * 1024;
    const std::wstring image = MakeImage("big.vup", 20, 3, 4, 6, payload);
    auto& page = StartUpdate(image);
    EXPECT_EQ(Buttons(), (FrameButtons{false, false, false, false}));
    // An unpaced link can carry the whole image between two looks at the page.
    ASSERT_TRUE(
        PumpUntilSeen([&] { return Text(page, IDC_TRANSFER_STATE) == L"Started"; }, kLimitMs));
    ASSERT_TRUE(PumpUntil([&] { return page.m_uploadBar.GetPos() > 0; }, kLimitMs));
    Shot(L"SubZavFlashingDlg-transferring");
    ASSERT_TRUE(PumpUntil([&] { return Text(page, IDC_TRANSFER_STATE) == L"Finished"; }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return NextOn(); }, kLimitMs));
    EXPECT_EQ(Text(page, IDC_PROGRAMMING_STAGE), L"Complete");
    EXPECT_EQ(g_sounds, std::vector<int>{IDR_WAVE_UPDATE_DONE});
    EXPECT_TRUE(page.m_success);
    // Both bars at their ends, beyond 64 KiB.
    const int size = static_cast<int>(std::filesystem::file_size(image));
    EXPECT_EQ(Upper(page.m_uploadBar), size);
    EXPECT_EQ(page.m_uploadBar.GetPos(), size);
    EXPECT_EQ(Upper(page.m_programmingBar), size);
    EXPECT_EQ(page.m_programmingBar.GetPos(), size);
    // Whole kilobytes by integer division: a file of 1049000 bytes gives 1024kB/1024kB.
    const std::wstring kb =
        std::to_wstring(size / 1024) + L"kB/" + std::to_wstring(size / 1024) + L"kB";
    EXPECT_EQ(Text(page, IDC_TRANSFERRED_KB), kb);
    EXPECT_EQ(Text(page, IDC_PROGRAMMED_KB), kb);
    Shot(L"SubZavFlashingDlg-complete");
    // The device holds exactly the image.
    const auto received = device.ReceivedFile("update.vup");
    ASSERT_TRUE(received.has_value());
    std::vector<BYTE> expected(size);
    FILE* in = _wfopen(image.c_str(), L"rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fread(expected.data(), 1, expected.size(), in), expected.size());
    fclose(in);
    EXPECT_TRUE(*received == expected);

    // Next resets the device and shows the success page, whose Next leads to the interface
    // choice.
    Click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(IsCurrent("SubZavFlashSuccessDlg"));
    EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
    // The page turns without waiting for the reset, so the device may hear it a little later.
    EXPECT_TRUE(PumpUntil([&] { return device.Resets() == 1; }));
    Shot(L"SubZavFlashSuccessDlg");
    Click(IDC_NEXT_BUTTON);
    EXPECT_TRUE(IsCurrent("SubSelectInterfaceDlg"));

    // A second update in the same run starts with Next off.
    m_frame->ShowPageByName("SubZavConnectedDlg");
    auto& again = StartUpdate(MakeImage("small.vup", 20, 3, 4, 7));
    // The first update ended with Next and the success flag on; if they were carried over, the
    // page could be left during the transfer.
    EXPECT_FALSE(NextOn());
    EXPECT_TRUE(PumpUntil([&] { return NextOn(); }, kLimitMs));
    EXPECT_TRUE(again.m_success);
}

// Next comes on after a failure too, and then has to lead to the failed page, with m_success
// false. The static that carries the message depends on the step that failed: a refusal, a missing
// answer, a programming error and a cancelled transfer write to three different ones.
TEST_F(ZavUpdateRoadTest, FailuresEndOnTheFailedPage)
{
    struct Case
    {
        const char* name;
        const char* device;
        int stateId;         // the static that tells
        const wchar_t* text; // what it says
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"refused",
         "product=20:refuse=flash",
         IDC_TRANSFERRED_KB,
         L"Talvenex device rejected the update.",
         {}},
        {"no-answer",
         "product=20:silent=flash",
         IDC_TRANSFER_STATE,
         L"Could not communicate with the Talvenex  device.",
         {}},
        {"error",
         "product=20:flash=error",
         IDC_PROGRAMMING_STAGE,
         L"Error!",
         {IDR_WAVE_UPDATE_FAILED}},
        {"cancelled", "product=20:cancel-at=2000", IDC_TRANSFER_STATE, L"Cancelled", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.device);
        OpenFrame();
        auto& page = StartUpdate(MakeImage("image.vup", 20, 3, 4, 6, 4096));
        ASSERT_TRUE(PumpUntil([&] { return NextOn(); }, kLimitMs));
        EXPECT_EQ(Text(page, c.stateId), c.text);
        // Just the error reported by the device while programming plays a sound; the cases that
        // end earlier are silent.
        EXPECT_EQ(g_sounds, c.sounds);
        EXPECT_FALSE(page.m_success);
        Shot((std::wstring(L"SubZavFlashingDlg-") + std::wstring(c.name, c.name + strlen(c.name)))
                 .c_str());
        Click(IDC_NEXT_BUTTON);
        EXPECT_TRUE(IsCurrent("SubZavFlashFailedDlg"));
        EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
        g_sounds.clear();
        m_frame.reset();
    }
    OpenFrame();
    Show<CSubZavFlashFailedDlg>("SubZavFlashFailedDlg");
    Shot(L"SubZavFlashFailedDlg");
    m_frame.reset();

    // The cable pulled during the transfer: the send runs out of retries (the engine aborts
    // only when the file cannot be read or the device aborts).
    Connect("product=20");
    OpenFrame();
    // Paced at the line's rate, so that the transfer is still under way when the cable goes.
    m_link->SetPacing(true);
    auto& page = StartUpdate(MakeImage("pulled.vup", 20, 3, 4, 6, 32 * 1024));
    ASSERT_TRUE(PumpUntil([&] { return page.m_uploadBar.GetPos() > 0; }, kLimitMs));
    // The position above zero shows that bytes are moving; at 115200 baud with ten bits a byte, 32
    // KiB last about 2.8 s, which leaves time to cut the line midway.
    m_link->Cut();
    // The end comes after the retries have run out, hence the longer limit, and it shows as a
    // time-out, not as a cancel.
    ASSERT_TRUE(PumpUntil([&] { return NextOn(); }, 60000));
    EXPECT_EQ(Text(page, IDC_TRANSFER_STATE), L"Timeout");
    Shot(L"SubZavFlashingDlg-cable-pulled");
    Click(IDC_NEXT_BUTTON);
    EXPECT_TRUE(IsCurrent("SubZavFlashFailedDlg"));
}

// Finished speaks of the transfer alone. Next waits for the programming to end, and without a
// report from the device the page must not take the update for done.
TEST_F(ZavUpdateRoadTest, AFinishedDeviceThatFallsSilentLeavesNextOff)
{
    Connect("product=20:flash=silent");
    OpenFrame();
    auto& page = StartUpdate(MakeImage("image.vup", 20, 3, 4, 6, 4096));
    ASSERT_TRUE(PumpUntil([&] { return Text(page, IDC_TRANSFER_STATE) == L"Finished"; }, kLimitMs));
    PumpFor(1500);
    EXPECT_FALSE(NextOn());
    EXPECT_EQ(Text(page, IDC_PROGRAMMING_STAGE), L"");
}

// A module image ends in two ways. Over Bluetooth the link drops for the programming, so the end
// of the transfer counts as success; on the cable the programming is followed to its last stage,
// with the bar moved by a timer.
TEST_F(ZavUpdateRoadTest, AModuleUpdateCreepsAndEndsOnTheBluetoothModulePage)
{
    struct Case
    {
        int bluetooth;
        const wchar_t* shot;
    };
    for (const Case& c :
         {Case{0, L"SubZavFlashingDlg-module"}, Case{1, L"SubZavFlashingDlg-module-bluetooth"}}) {
        SCOPED_TRACE(c.bluetooth);
        // The device takes a second per stage: the bar creeps meanwhile.
        Connect("product=19:module=4097@1.2.3:status-interval=1200", c.bluetooth);
        OpenFrame();
        auto& page = StartUpdate(MakeImage("module.vup", 4097, 1, 2, 4, 4096));
        EXPECT_TRUE(theApp.m_isModuleImage);
        if (c.bluetooth == 1) {
            // Over Bluetooth the end of the transfer is the success, with the notice.
            ASSERT_TRUE(PumpUntil([&] { return NextOn(); }, kLimitMs));
            EXPECT_EQ(Text(page, IDC_TRANSFER_STATE), L"Finished");
            EXPECT_EQ(g_sounds, std::vector<int>{IDR_WAVE_BLUETOOTH_DROP});
            ASSERT_EQ(m_prompts.Messages().size(), 1u);
            EXPECT_EQ(m_prompts.Messages()[0].text,
                      L"Bluetooth will now disconnect for the update to proceed.  Please leave "
                      L"the Talvenex device powered on, and connect again in several minutes "
                      L"time to check that the software has been updated.");
            EXPECT_TRUE(page.m_success);
            EXPECT_FALSE(page.m_moduleUpdate);
            Shot(c.shot);
            Click(IDC_NEXT_BUTTON);
            EXPECT_TRUE(IsCurrent("SubZavFlashSuccessDlg"));
            m_frame.reset();
            continue;
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return Text(page, IDC_PROGRAMMING_STAGE) == L"Programming Bluetooth update"; },
            kLimitMs));
        EXPECT_TRUE(page.m_creeping);
        EXPECT_TRUE(PumpUntil([&] { return page.m_programmingBar.GetPos() > 0; }, 3000));
        // The bar must not look finished while the device is still working; 100 is reached at the
        // last stage.
        EXPECT_LT(page.m_programmingBar.GetPos(), 99);
        Shot(c.shot);
        ASSERT_TRUE(PumpUntil([&] { return NextOn(); }, kLimitMs));
        EXPECT_EQ(Text(page, IDC_PROGRAMMING_STAGE), L"Finishing Bluetooth update");
        EXPECT_EQ(page.m_programmingBar.GetPos(), 100);
        EXPECT_TRUE(g_sounds.empty());
        Click(IDC_NEXT_BUTTON);
        EXPECT_TRUE(IsCurrent("SubZavFlashParrotSuccessDlg"));
        EXPECT_EQ(Buttons(), (FrameButtons{true, false, false, false}));
        Shot(L"SubZavFlashParrotSuccessDlg");
        // Unlike an application image, a module image must not lead to a reset request.
        EXPECT_EQ(m_device_->Resets(), 0);
        m_frame.reset();
    }
}

TEST_F(ZavUpdateRoadTest, TheCreepAddsAHundredthOfTheRangeEachSecondAndStopsBelowTheTop)
{
    Connect("product=20:flash=silent");
    OpenFrame();
    auto& page = Show<CSubZavFlashingDlg>("SubZavFlashingDlg");
    struct Case
    {
        int upper, start, after;
    };
    for (const Case& c : {Case{100, 97, 98}, Case{100, 98, 99}, Case{100, 99, 99}, Case{50, 10, 10},
                          Case{2000000, 0, 20000}}) {
        page.m_programmingBar.SetRange32(0, c.upper);
        page.m_programmingBar.SetPos(c.start);
        page.m_creeping = true;
        page.SendMessage(WM_TIMER, 1, 0);
        EXPECT_EQ(page.m_programmingBar.GetPos(), c.after) << c.upper << " " << c.start;
    }

    // The page's own timer: one step a second.
    EXPECT_EQ(TimerPeriods(page.m_hWnd), std::vector<UINT>{1000u});
    page.m_programmingBar.SetRange32(0, 100);
    page.m_programmingBar.SetPos(0);
    page.m_creeping = true;
    ASSERT_TRUE(PumpUntil([&] { return page.m_programmingBar.GetPos() >= 2; }, 10000));
    page.m_creeping = false;
}

} // namespace
