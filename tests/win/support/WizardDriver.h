// Driving the real wizard frame in tests: opening it on a page table, its buttons and a page's
// buttons, screenshots; and a Bluetooth manager that does nothing, for roads that do not use it.
#pragma once

#include <memory>
#include <vector>

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/WizardPages.h"
#include "win/support/WinTestHarness.h"

class CWizardDriver
{
public:
    // Creates and shows the frame (modeless) on `table`; it opens on the welcome page.
    CQuillonDlg& Open(const std::vector<WizardPageEntry>& table);
    // Destroys the frame and its pages.
    void Close() { m_frame.reset(); }
    CQuillonDlg& Frame() { return *m_frame; }

    CWizardSubDialog* Current();
    bool IsCurrent(const char* name);
    FrameButtons Buttons();

    // A frame button, which must be enabled, clicked and its messages pumped.
    void Click(int id);
    void Next();
    void Back();
    // A button of the current page.
    void ClickOnPage(int id);
    // A screenshot of the frame as <name>.png; a test failure when none was saved.
    void Shot(const wchar_t* name);

private:
    std::unique_ptr<CQuillonDlg> m_frame;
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
