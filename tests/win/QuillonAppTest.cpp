// The application object: start-up around the modal frame, the Zav driver it hands out, and the
// order in which it takes everything down at exit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Quillon/link/win32/BTFramework6a.h"
#include "Quillon/link/win32/FtdiSerialInterface.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "core/support/WaitFor.h"
#include "win/support/BluetoothManagerSeam.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/TestPrompts.h"
#include "win/support/WinTestHarness.h"

namespace {

using testsupport::WaitFor;

class CAuthenticationUser : public IZavDriverUser
{
public:
    void OnAuthenticated(WORD value) override
    {
        m_value = value;
        m_answered = true;
    }
    std::atomic<bool> m_answered{false};
    std::atomic<int> m_value{-1};
};

// Authenticates through `driver` and waits for the device's answer: the driver works on its link.
bool Authenticates(CZavDriver* driver)
{
    CAuthenticationUser user;
    driver->m_pUser = &user;
    driver->Authenticate();
    const bool answered = WaitFor([&] { return user.m_answered.load(); });
    driver->Unregister();
    return answered && user.m_value == 1;
}

// What a page that leaves the Zav pages does with the driver.
void DeleteZavDriver()
{
    if (theApp.m_pZavDriver != nullptr) {
        theApp.m_pZavDriver->ResetLinkMode();
        theApp.DeleteZavDriver();
    }
}

// theApp is the process's own: each case leaves it as the program starts.
class QuillonAppTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_cables.Ready()); }

    void TearDown() override
    {
        DeleteZavDriver();
        theApp.ReplaceLink(nullptr);
        theApp.m_ftdiManager.Close();
        m_cables.Configure("");
        delete theApp.m_pBluetooth;
        theApp.m_pBluetooth = nullptr;
    }

    // Opens cable `index` of the last listing and makes its link the current one, as the
    // cable-selection page does, at the rate the identifier leaves for a Zav device.
    void OpenCableLink(int index)
    {
        ASSERT_TRUE(theApp.m_ftdiManager.Open(index));
        theApp.ReplaceLink(new CFtdiSerialInterface(&theApp.m_ftdiManager));
        ASSERT_EQ(theApp.m_pLink->SetBaudRate(115200), 115200);
    }

    CStubControl m_cables;
};

TEST_F(QuillonAppTest, InitInstanceRunsTheFrameModallyAsMainWindowThenEndsTheProgram)
{
    CTestPrompts prompts;
    CQuillonDlg* frameDuringRun = nullptr;
    CBTFramework6a* bluetooth = nullptr;
    bool initialisedBeforeFrame = true;
    bool initialisedByFrame = false;
    std::wstring caption;
    std::wstring version;
    prompts.onModal = [&](CDialog& dialog) {
        frameDuringRun = dynamic_cast<CQuillonDlg*>(AfxGetMainWnd());
        bluetooth = dynamic_cast<CBTFramework6a*>(theApp.m_pBluetooth);
        initialisedBeforeFrame =
            bluetooth != nullptr && BluetoothManagerSeam::Initialised(*bluetooth);
        return RunModalScripted(dialog, [&](CDialog& frame) {
            initialisedByFrame =
                bluetooth != nullptr && BluetoothManagerSeam::Initialised(*bluetooth);
            caption = WindowText(frame.m_hWnd);
            version = WindowText(::GetDlgItem(frame.m_hWnd, IDC_VERSION_TEXT));
            frame.PostMessage(WM_CLOSE);
        });
    };
    EXPECT_EQ(theApp.InitInstance(), FALSE);

    EXPECT_EQ(prompts.ModalTemplates(), std::vector<UINT>{IDD_QUILLON_DIALOG});
    EXPECT_NE(frameDuringRun, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // The manager exists before the frame runs and is initialised by the frame's start-up.
    ASSERT_NE(bluetooth, nullptr);
    EXPECT_FALSE(initialisedBeforeFrame);
    EXPECT_TRUE(initialisedByFrame);
    EXPECT_EQ(theApp.m_pBluetooth, bluetooth);
    EXPECT_EQ(caption, L"Talvenex Update Wizard");
    EXPECT_EQ(version, L"1.0.0");
    EXPECT_STREQ(theApp.m_fileVersion.GetString(), L"1.0.0");
    EXPECT_STREQ(theApp.GetRegistryKey().GetString(), L"Talvenex");
}

TEST_F(QuillonAppTest, AFrameThatCannotOpenStillEndsTheProgram)
{
    CTestPrompts prompts;
    prompts.modalAnswer = -1;
    EXPECT_EQ(theApp.InitInstance(), FALSE);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(QuillonAppTest, GetZavDriverKeepsOneDriverUntilAPageDeletesItThenBindsTheCurrentLink)
{
    ASSERT_TRUE(m_cables.Configure("cable=Silent cable,QA1,none;cable=Zav cable,QA2,zav"));
    ASSERT_EQ(theApp.m_ftdiManager.ListDevices(), 2);
    OpenCableLink(0);
    ISerialInterface* silentLink = theApp.m_pLink;

    CZavDriver* first = theApp.GetZavDriver();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(theApp.GetZavDriver(), first);
    EXPECT_EQ(theApp.m_pZavDriver, first);
    EXPECT_EQ(first->m_pLink, silentLink);
    EXPECT_EQ(static_cast<ISerialInterfaceUser*>(silentLink->m_pUser), first);

    // The cable-selection page's road: driver, link and cable go, another cable becomes current.
    DeleteZavDriver();
    theApp.ReplaceLink(nullptr);
    theApp.m_ftdiManager.Close();
    OpenCableLink(1);

    CZavDriver* second = theApp.GetZavDriver();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(theApp.m_pZavDriver, second);
    EXPECT_EQ(second->m_pLink, theApp.m_pLink);
    EXPECT_EQ(static_cast<ISerialInterfaceUser*>(theApp.m_pLink->m_pUser), second);
    EXPECT_TRUE(Authenticates(second));
    EXPECT_EQ(theApp.GetZavDriver(), second);
}

// ---- At exit ----
//
// The order is seen from the destructors of the objects theApp owns, and the FTDI manager's close
// by the stand-in library's count of FT_Close, read once theApp is gone. The report object is
// constructed before theApp (a lower init_priority number runs earlier), so it is destroyed after
// it: the one place that runs when the manager has closed the cable.
struct ExitReport
{
    ~ExitReport()
    {
        if (!armed) {
            return;
        }
        Add("end closes=%u", CStubControl().Calls("FT_Close"));
        std::fprintf(stderr, "order: %s\n", text);
        std::fflush(stderr);
    }

    template <class... Args>
    void Add(const char* format, Args... args)
    {
        const size_t used = std::char_traits<char>::length(text);
        if (used != 0 && used + 2 < sizeof(text)) {
            std::snprintf(text + used, sizeof(text) - used, ", ");
        }
        const size_t now = std::char_traits<char>::length(text);
        std::snprintf(text + now, sizeof(text) - now, format, args...);
    }

    bool armed = false;
    char text[512] = {};
};

__attribute__((init_priority(200))) ExitReport g_exitReport;

class CReportingZavDriver : public CZavDriver
{
public:
    using CZavDriver::CZavDriver;
    ~CReportingZavDriver() override
    {
        const bool listening = static_cast<ISerialInterfaceUser*>(m_pLink->m_pUser) == this;
        g_exitReport.Add("driver %s closes=%u", listening ? "listening" : "detached",
                         CStubControl().Calls("FT_Close"));
    }
};

class CReportingCableLink : public CFtdiSerialInterface
{
public:
    using CFtdiSerialInterface::CFtdiSerialInterface;
    ~CReportingCableLink() override
    {
        const bool listened = static_cast<ISerialInterfaceUser*>(m_pUser) != nullptr;
        g_exitReport.Add("link listener=%s open=%d closes=%u", listened ? "set" : "none",
                         m_pManager->m_openIndex.load(), CStubControl().Calls("FT_Close"));
    }
};

class CReportingBluetooth : public CBTFramework6a
{
public:
    ~CReportingBluetooth() override
    {
        g_exitReport.Add("bluetooth closes=%u", CStubControl().Calls("FT_Close"));
    }
};

// Runs in a child process: an open cable link with a working Zav driver on it, then the process
// ends as the program does when its frame has closed.
[[noreturn]] void ExitWithOpenCableAndZavDriver()
{
    CStubControl cables;
    if (!cables.Ready() || !cables.Configure("cable=Exit cable,EX1,zav") ||
        theApp.m_ftdiManager.ListDevices() != 1 || !theApp.m_ftdiManager.Open(0)) {
        std::fprintf(stderr, "no cable\n");
        std::exit(1);
    }
    theApp.ReplaceLink(new CReportingCableLink(&theApp.m_ftdiManager));
    theApp.m_pLink->SetBaudRate(115200);
    theApp.m_pZavDriver = new CReportingZavDriver(theApp.m_pLink);
    if (!Authenticates(theApp.m_pZavDriver)) {
        std::fprintf(stderr, "no Zav device\n");
        std::exit(1);
    }
    theApp.m_pBluetooth = new CReportingBluetooth;
    g_exitReport.armed = true;
    std::exit(0);
}

TEST(QuillonAppExitTest, AtExitTheDriverGoesBeforeTheLinkAndTheLinkBeforeTheCableCloses)
{
    EXPECT_EXIT(ExitWithOpenCableAndZavDriver(), ::testing::ExitedWithCode(0),
                "order: driver listening closes=0, link listener=none open=0 closes=0, "
                "bluetooth closes=0, end closes=1\n");
}

} // namespace
