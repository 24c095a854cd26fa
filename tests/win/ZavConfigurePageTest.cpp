// The Zav configuration page in the real frame with the virtual Zav device on an in-memory link:
// the device's file into the form and back, the reset, and every way the road can fail.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Quillon/config/IniControl.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConfigureDlg.h"
#include "Quillon/wizard/pages/zav/SubZavConnectedDlg.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"
#include "simdevice/ZavPersonality.h"
#include "win/support/StandInPage.h"
#include "win/support/WinTestHarness.h"
#include "win/support/WizardDriver.h"

namespace {

constexpr int kLimitMs = 20000;

// The doubled spaces belong to the texts on the page; Status() is compared with these exactly.
const wchar_t kLoading[] = L"Loading Talvenex  configuration...";
const wchar_t kReadFailed[] = L"Could not read configuration from the Talvenex  device!";
const wchar_t kWriteFailed[] = L"Could not write configuration to the Talvenex  device!";
const wchar_t kSaved[] = L"Configuration Saved! Resetting the Talvenex  device...";

// The first test compares the received file with this byte for byte, line endings included. Both
// keys edited later, type and micgain, are present with known values.
const char kDeviceFile[] = "[vehicle]\r\ntype=bmw\r\nvariant=alt\r\n[re6000devid]\r\nmicgain=5\r\n";

std::string ReadFile(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZavConfigurePageTest : public CWizardPagesTest
{
protected:
    void SetUp() override { UseRealPages(m_table, {"SubZavConnectedDlg", "SubZavConfigureDlg"}); }

    void TearDown() override
    {
        // The driver goes first: its worker may still report to the page that listens to it.
        theApp.DeleteZavDriver();
        m_frame.reset();
        m_device.reset();
        theApp.m_pLink = nullptr; // the fixture's link: detached, then deleted here
        m_link.reset();
    }

    // The virtual device of product 48 holding kDeviceFile, then the frame on the connected page
    // with the device's records in.
    CZavPersonality& Open(const char* options)
    {
        m_link = std::make_unique<CMemoryLink>();
        m_link->SetBaudRate(CZavPersonality::kBaudRate);
        auto personality = MakeZavPersonality(std::string("product=48") + options);
        EXPECT_NE(personality, nullptr) << options;
        // Ownership moves into m_device below, so this raw pointer stays good just until m_device
        // is reset.
        CZavPersonality* device = static_cast<CZavPersonality*>(personality.get());
        device->Change([](ZavDeviceSettings& s) { s.configuration = kDeviceFile; });
        m_device = std::make_unique<CVirtualDevice>(*m_link, std::move(personality));
        theApp.m_pLink = m_link.get();
        OpenFrame("SubZavConnectedDlg");
        HWND connected = Current()->m_hWnd;
        EXPECT_TRUE(PumpUntil(
            [&] { return ::IsWindowVisible(::GetDlgItem(connected, IDC_SERIAL_NUMBER)) != FALSE; },
            kLimitMs));
        return *device;
    }

    // The cast is unchecked: the name has to be one that SetUp registered as a real page. The page
    // object is also read after the wizard has moved on from it, for its temporary path.
    CSubZavConfigureDlg& Page()
    {
        return *static_cast<CSubZavConfigureDlg*>(FindPage("SubZavConfigureDlg"));
    }
    // "Configure" on the connected page.
    void Configure()
    {
        ClickOnPage(IDC_CONFIGURE_BUTTON);
        ASSERT_TRUE(IsCurrent("SubZavConfigureDlg"));
    }

    std::wstring Status() { return WindowText(Page().m_statusText.m_hWnd); }
    bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(Page().m_hWnd, id)) != FALSE; }
    bool Loaded()
    {
        // Waiting ends on success or on a changed status, so a failed load returns false at once
        // instead of running out the limit; the second test tells the two apart.
        return PumpUntil([&] { return Buttons().next || Status() != kLoading; }, kLimitMs) &&
               Buttons().next;
    }

    IIniControl* Control(const wchar_t* section, const wchar_t* key)
    {
        for (auto& holder : Page().m_form.m_controls) {
            if (holder.window->GetSection() == section && holder.window->GetKey() == key) {
                return holder.window;
            }
        }
        return nullptr;
    }
    // IIniControl is not used as a window itself; the cast goes across to the CWnd part of the
    // same control object.
    HWND Window(IIniControl* control) { return dynamic_cast<CWnd*>(control)->m_hWnd; }

    std::unique_ptr<CMemoryLink> m_link;
    std::unique_ptr<CVirtualDevice> m_device;
};

// One round trip is followed through: device to temporary file, file to form, edits back to file,
// file to device, then the reset. Contents are compared along the way, so a failure shows which
// step changed them.
TEST_F(ZavConfigurePageTest, TheDevicesFileIsEditedSentBackAndTheDeviceReset)
{
    CZavPersonality& device = Open("");
    Configure();
    CSubZavConfigureDlg& page = Page();
    // Built for the device's type before the file arrives, disabled, with no control shown.
    EXPECT_EQ(page.m_form.m_deviceType, 48);
    EXPECT_TRUE(page.m_form.m_bDisabled);
    EXPECT_NE(Control(L"re6000devid", L"micgain"), nullptr);
    for (auto& holder : page.m_form.m_controls) {
        EXPECT_FALSE(::IsWindowVisible(Window(holder.window)));
    }
    // Next is off while loading, so a form without the device's values cannot be sent; Back stays
    // on.
    EXPECT_EQ(Buttons(), (FrameButtons{false, true, false, false}));
    EXPECT_EQ(Status(), kLoading);
    EXPECT_TRUE(Visible(IDC_BUSY_ANIMATION));
    Shot(L"SubZavConfigureDlg-loading");

    ASSERT_TRUE(Loaded());
    EXPECT_FALSE(page.m_form.m_bDisabled);
    EXPECT_FALSE(Visible(IDC_CONFIG_STATUS));
    EXPECT_FALSE(Visible(IDC_BUSY_ANIMATION));
    EXPECT_EQ(ReadFile(page.m_tempPath.GetString()), kDeviceFile);
    EXPECT_EQ(Control(L"vehicle", L"type")->GetValue(), L"bmw");
    EXPECT_EQ(Control(L"re6000devid", L"micgain")->GetValue(), L"5");

    // The user picks another vehicle and another gain.
    HWND vehicles = Window(Control(L"vehicle", L"type"));
    const int rows = static_cast<int>(::SendMessageW(vehicles, CB_GETCOUNT, 0, 0));
    // The next row is taken modulo the count: with 8 rows, row 7 leads to row 0. The list needs
    // two rows or more for the value to change.
    const int row = static_cast<int>(::SendMessageW(vehicles, CB_GETCURSEL, 0, 0));
    ::SendMessageW(vehicles, CB_SETCURSEL, (row + 1) % rows, 0);
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the notification a user's choice would cause is
    // sent to the form by hand.
    page.m_form.SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(vehicles), CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(vehicles));
    const CString vehicle = Control(L"vehicle", L"type")->GetValue();
    EXPECT_NE(vehicle, L"bmw");
    ::SetWindowTextW(Window(Control(L"re6000devid", L"micgain")), L"7");
    Shot(L"SubZavConfigureDlg-editing");

    Click(IDC_NEXT_BUTTON);
    // The connected page comes back after the save, the send and the reset, so the file and the
    // device can be examined from here on.
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, kLimitMs));
    const std::string saved = ReadFile(page.m_tempPath.GetString());
    std::string vehicleText;
    vehicle.ToLatin1(vehicleText);
    EXPECT_NE(saved.find("[vehicle]\r\ntype=" + vehicleText + "\r\n"), std::string::npos) << saved;
    // Searching for section, key and line end together proves that the value stands in its own
    // section and that 7 is the whole value, not the start of 70.
    EXPECT_NE(saved.find("[re6000devid]\r\nmicgain=7\r\n"), std::string::npos) << saved;
    auto received = device.ReceivedFile("Talvenex.ini");
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(std::string(received->begin(), received->end()), saved);
    EXPECT_EQ(device.Current().configuration, saved);
    EXPECT_EQ(device.Resets(), 1);

    // A second visit receives the stored file into the same temporary file.
    const CString tempPath = page.m_tempPath;
    ClickOnPage(IDC_CONFIGURE_BUTTON);
    ASSERT_TRUE(IsCurrent("SubZavConfigureDlg"));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(page.m_tempPath, tempPath);
    EXPECT_EQ(Control(L"re6000devid", L"micgain")->GetValue(), L"7");
    // Back keeps the driver and its link.
    CZavDriver* driver = theApp.m_pZavDriver;
    Click(IDC_PREV_BUTTON);
    EXPECT_TRUE(IsCurrent("SubZavConnectedDlg"));
    EXPECT_EQ(theApp.m_pZavDriver, driver);
}

// A form built for product type 0 would lose the device's other keys (micgain) from the file
// that Next sends back.
TEST_F(ZavConfigurePageTest, TheFormWaitsForTheDevicesProductType)
{
    for (bool silentAtFirst : {false, true}) {
        SCOPED_TRACE(silentAtFirst ? "the first question unanswered" : "answered at once");
        CZavPersonality& device = Open("");
        // A Bluetooth reconnect: the driver forgets the product type.
        theApp.m_pZavDriver->OnConnected();
        if (silentAtFirst) {
            device.Change([](ZavDeviceSettings& s) { s.silent = {kZavSoftwareVersion}; });
        }
        Configure();
        if (silentAtFirst) {
            ASSERT_TRUE(PumpUntil([&] { return device.HeardCount(kZavConfigReceiveFile) > 0; }));
            PumpFor(500);
            EXPECT_EQ(Status(), kLoading);
            EXPECT_TRUE(Page().m_form.m_bDisabled);
            EXPECT_FALSE(Visible(IDC_CONFIG_FORM)) << "no tabs of another product";
            EXPECT_FALSE(Buttons().next);
            Shot(L"SubZavConfigureDlg-waiting-for-product");
            device.Change([](ZavDeviceSettings& s) { s.silent.clear(); });
        }
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(Page().m_form.m_deviceType, 48);
        EXPECT_TRUE(Visible(IDC_CONFIG_FORM));
        IIniControl* micgain = Control(L"re6000devid", L"micgain");
        ASSERT_NE(micgain, nullptr);
        EXPECT_EQ(micgain->GetValue(), L"5");
        TearDown();
    }
}

// No answer, a refusal and a transfer broken off midway must leave the page alike: failure text,
// form disabled, Back as the way out.
TEST_F(ZavConfigurePageTest, AReceiveThatFailsLeavesTheReadFailureAndNextOff)
{
    struct Case
    {
        const char* options;
        const wchar_t* shot;
    };
    const Case cases[] = {
        {":silent=config-receive", L"SubZavConfigureDlg-receive-silent"},
        {":refuse=config-receive", nullptr},
        {":cancel-at=20", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Open(c.options);
        Configure();
        ASSERT_TRUE(PumpUntil([&] { return Status() == kReadFailed; }, kLimitMs)) << c.options;
        // The extra pumping lets a late message arrive, so a page that turned Next on afterwards
        // would be caught.
        PumpFor(100);
        EXPECT_TRUE(Visible(IDC_CONFIG_STATUS));
        EXPECT_FALSE(Visible(IDC_BUSY_ANIMATION));
        EXPECT_TRUE(Page().m_form.m_bDisabled);
        EXPECT_FALSE(Buttons().next);
        EXPECT_TRUE(Buttons().back);
        if (c.shot != nullptr) {
            Shot(c.shot);
        }
        // Called by hand so that the next case starts without a driver, frame or link; the run
        // after the last case finds nothing left.
        TearDown();
    }
}

TEST_F(ZavConfigurePageTest, AFileTheFormCannotReadIsNotOfferedForSending)
{
    CZavPersonality& device = Open("");
    // A key line before the first section cannot be built into a document.
    device.Change([](ZavDeviceSettings& s) { s.configuration = "micgain=3\r\n[vehicle]\r\n"; });
    Configure();
    // The transfer itself succeeds here; it is the parsing that fails, and the user sees the same
    // text as for a failed receive.
    ASSERT_TRUE(PumpUntil([&] { return Status() == kReadFailed; }, kLimitMs));
    PumpFor(100);
    EXPECT_TRUE(Page().m_form.m_bDisabled);
    EXPECT_FALSE(Buttons().next);
}

TEST_F(ZavConfigurePageTest, ASendThatFailsShowsTheWriteFailureAndNextTriesAgain)
{
    CZavPersonality& device = Open(":refuse=config-send");
    Configure();
    ASSERT_TRUE(Loaded());
    Click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return Status() == kWriteFailed; }, kLimitMs));
    EXPECT_TRUE(Visible(IDC_CONFIG_STATUS));
    EXPECT_FALSE(Visible(IDC_BUSY_ANIMATION));
    EXPECT_TRUE(Buttons().next);
    Shot(L"SubZavConfigureDlg-send-failed");
    EXPECT_FALSE(device.ReceivedFile("Talvenex.ini").has_value());

    // With the refusal lifted, a second press of Next on the same page goes through, without
    // loading again.
    device.Change([](ZavDeviceSettings& s) { s.acceptConfigSend = true; });
    Click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, kLimitMs));
    EXPECT_TRUE(device.ReceivedFile("Talvenex.ini").has_value());
}

TEST_F(ZavConfigurePageTest, ASaveThatFailsSendsNothing)
{
    CZavPersonality& device = Open("");
    Configure();
    ASSERT_TRUE(Loaded());
    CSubZavConfigureDlg& page = Page();
    // The temporary file held open without sharing cannot be replaced.
    HANDLE held = ::CreateFileW(page.m_tempPath.GetString(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Click(IDC_NEXT_BUTTON);
    // Time for a wrongly started send to reach the device before HeardCount is read.
    PumpFor(300);
    ::CloseHandle(held);
    EXPECT_EQ(Status(), kWriteFailed);
    EXPECT_TRUE(Visible(IDC_CONFIG_STATUS));
    EXPECT_FALSE(page.m_form.m_bDisabled);
    // Form and Next stay on, so the save can be tried again from the same page.
    EXPECT_TRUE(Buttons().next);
    EXPECT_EQ(device.HeardCount(kZavConfigSendFile), 0u);
    EXPECT_TRUE(IsCurrent("SubZavConfigureDlg"));
    Shot(L"SubZavConfigureDlg-save-failed");
}

TEST_F(ZavConfigurePageTest, TheResetsTimeOutAlsoLeadsBackToTheConnectedPage)
{
    CZavPersonality& device = Open(":silent=reset");
    Configure();
    ASSERT_TRUE(Loaded());
    Click(IDC_NEXT_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return Status() == kSaved; }, kLimitMs));
    // The device takes the file but leaves the reset unanswered, so this wait covers the driver's
    // time-out as well as the page change.
    ASSERT_TRUE(PumpUntil([&] { return IsCurrent("SubZavConnectedDlg"); }, 30000));
    EXPECT_TRUE(device.ReceivedFile("Talvenex.ini").has_value());
}

} // namespace
