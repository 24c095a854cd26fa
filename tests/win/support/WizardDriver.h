// Driving the real wizard frame in tests: opening it on a page table, its buttons and a page's
// buttons, screenshots; the page tables with real pages under some names; a fixture for page
// tests; and a Bluetooth manager that does nothing, for roads that do not use it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/WizardPages.h"
#include "win/support/StandInPage.h"
#include "win/support/WinTestHarness.h"

class CWizardDriver
{
public:
    // Creates and shows the frame (modeless) on `table`; it opens on the welcome page, or on
    // `page` when one is named.
    CQuillonDlg& Open(const std::vector<WizardPageEntry>& table, const char* page = nullptr);
    // Destroys the frame and its pages.
    void Close() { m_frame.reset(); }
    CQuillonDlg& Frame() { return *m_frame; }

    CWizardSubDialog* Current();
    bool IsCurrent(const char* name);
    FrameButtons Buttons();

    // The page `name`, shown and its messages pumped.
    template <class Page>
    Page& Show(const char* name)
    {
        m_frame->ShowPageByName(name);
        PumpMessages();
        return *static_cast<Page*>(FindPage(name));
    }

    // A frame button, which must be enabled, clicked and its messages pumped.
    void Click(int id);
    void Next();
    void Back();
    // A button of the current page.
    void ClickOnPage(int id);
    // A screenshot of the frame as <name>.png; a test failure when none was saved.
    void Shot(const wchar_t* name);

protected:
    std::unique_ptr<CQuillonDlg> m_frame;
};

// Puts the real page into `table` under each name `real` takes.
void UseRealPages(std::vector<WizardPageEntry>& table,
                  const std::function<bool(const std::string& name)>& real);
void UseRealPages(std::vector<WizardPageEntry>& table, const std::set<std::string>& names);

// A test of pages in the real frame: the frame on m_table (stand-ins under every name until the
// fixture puts real pages in), driven by CWizardDriver. The fixture's TearDown destroys the frame
// (m_frame.reset()) in the order its links and drivers need.
class CWizardPagesTest : public ::testing::Test, public CWizardDriver
{
protected:
    CQuillonDlg& OpenFrame(const char* page = nullptr) { return Open(m_table, page); }

    std::vector<WizardPageEntry> m_table = StandInPageTable();
};

// Loads nothing, finds nothing and connects nothing.
class CIdleBluetooth : public CBluetooth
{
public:
    void Init() override {}
    void LoadApiAsync() override {}
    void Uninit() override {}
    bool IsApiLoaded() override { return false; }
    bool GetRadios(std::vector<BTRadioEntry>&) override { return true; }
    bool GetSerialPorts(std::vector<CString>&) override { return true; }
    bool GetDevices(std::vector<BTDeviceEntry>&) override { return true; }
    bool StartDiscovery() override { return false; }
    bool StopDiscovery() override { return false; }
    bool SelectRadio(int) override { return false; }
    bool SelectRadio(const BTRadioEntry&) override { return false; }
    bool PairDevice(int, const wchar_t*) override { return false; }
    bool PairDevice(const BTDeviceEntry&, const wchar_t*) override { return false; }
    ISerialInterface* OpenSerialPort(const wchar_t*) override { return nullptr; }
    ISerialInterface* OpenSerialPort(const CString&) override { return nullptr; }
    ISerialInterface* ConnectDevice(int) override { return nullptr; }
    ISerialInterface* ConnectDevice(const BTDeviceEntry&) override { return nullptr; }
};
