// Update-road benchmark: a 1 MB incompressible image sent by the Zav flashing page, in the real
// frame, to the virtual Zav device on the stand-in cable paced at 115200 baud 8N1 with 16 ms
// latency each way; reports the image bytes per second from the page's activation to "Finished"
// against the line's 11520 bytes per second. Exits 1 below 0.90 of the line.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Quillon/link/win32/FtdiSerialInterface.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/PageRegistry.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/QuillonDlg.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "simdevice/ImageMaker.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLineBytesPerSecond = 115200 / 10.0;
constexpr double kRequired = 0.90;
constexpr size_t kPayloadBytes = 1024 * 1024;
const char kCable[] = "cable=Bench cable,QVB0001,zav:product=20,paced=16";

// Keeps the window's thread dispatching messages while it waits, since the page can only progress
// and repaint if its messages are handled. The condition is tested before the deadline, so one
// that already holds returns true at once, even with a zero timeout.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end) {
            return false;
        }
        MSG msg;
        // The whole queue is emptied before the condition is tested again; the wait below then
        // sleeps at most 5 ms, so a change that posts no message is still noticed.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

std::wstring DlgText(CWizardSubDialog* page, int id)
{
    // Starts zeroed, so a failed read gives an empty string, which matches no awaited state.
    wchar_t text[128] = {};
    ::GetDlgItemTextW(page->m_hWnd, id, text, 128);
    return text;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "bench_zav_update_road: %s\n", what);
    // 2 means the run could not be measured, apart from 1 for a measured rate that is too low.
    return 2;
}

} // namespace

int main()
{
    typedef int(WINAPI * ConfigureFn)(const char*);
    // Searches the program's own folder only, so an installed ftd2xx.dll elsewhere is not picked
    // up.
    HMODULE stub = ::LoadLibraryExW(L"ftd2xx.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    auto configure = stub != nullptr ? reinterpret_cast<ConfigureFn>(reinterpret_cast<void (*)()>(
                                           ::GetProcAddress(stub, "D2xxStub_Configure")))
                                     : nullptr;
    // The cable has to be configured before the manager lists devices below, which expects exactly
    // one.
    if (configure == nullptr || configure(kCable) == 0) {
        return Fail("the stand-in ftd2xx.dll must lie beside the program");
    }

    ImageMaker maker;
    // Matches product=20 in kCable.
    maker.productType = 20;
    maker.versionMajor = 3;
    maker.versionMinor = 4;
    maker.versionBuild = 6;
    // The fixed seed gives every run the same payload.
    std::mt19937 random(7);
    maker.payload.resize(kPayloadBytes);
    for (uint8_t& b : maker.payload) {
        b = static_cast<uint8_t>(random());
    }
    const std::vector<uint8_t> image = maker.Make();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("bench-update-" + std::to_string(::GetCurrentProcessId()) + ".vup");
    if (!WriteImageFile(path.wstring().c_str(), image)) {
        return Fail("cannot write the image");
    }

    if (theApp.m_ftdiManager.ListDevices() != 1 || !theApp.m_ftdiManager.Open(0)) {
        return Fail("cannot open the stand-in cable");
    }
    theApp.ReplaceLink(new CFtdiSerialInterface(&theApp.m_ftdiManager));
    theApp.m_pLink->SetBaudRate(115200);
    // The page is shown by name alone, so the image is set here before it is activated.
    theApp.m_imagePath = path.wstring().c_str();
    theApp.m_isModuleImage = false;

    int status = 0;
    {
        CQuillonDlg frame;
        if (!frame.Create(IDD_QUILLON_DIALOG, nullptr)) {
            return Fail("cannot create the frame");
        }
        frame.ShowWindow(SW_SHOW);
        // The condition never holds, so this simply runs the message loop for 100 ms, letting the
        // frame's opening messages pass before timing starts.
        PumpUntil([] { return false; }, 100);
        CWizardSubDialog* page = FindPage("SubZavFlashingDlg");
        const Clock::time_point start = Clock::now();
        frame.ShowPageByName("SubZavFlashingDlg");
        // At full line rate 1048576 bytes take about 91 s, so 300 s leaves room for a slow run to
        // finish and be reported.
        const bool finished =
            PumpUntil([&] { return DlgText(page, IDC_TRANSFER_STATE) == L"Finished"; }, 300000);
        // Taken before waiting for "Complete", so the programming stage does not lower the rate.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const bool complete =
            finished &&
            PumpUntil([&] { return DlgText(page, IDC_PROGRAMMING_STAGE) == L"Complete"; }, 60000);
        if (!finished || !complete) {
            std::wstring state = DlgText(page, IDC_TRANSFER_STATE);
            std::fprintf(stderr, "bench_zav_update_road: the update did not end well (%ls)\n",
                         state.c_str());
            status = 2;
        } else {
            const double rate = static_cast<double>(image.size()) / seconds;
            const double fraction = rate / kLineBytesPerSecond;
            std::printf("image %zu bytes, activation to \"Finished\" %.2f s: %.0f B/s, %.3f of "
                        "the line's %.0f B/s (at least %.2f required)\n",
                        image.size(), seconds, rate, fraction, kLineBytesPerSecond, kRequired);
            // For example, 1048576 bytes in 100 s is 10486 B/s, a fraction of 0.910, giving 0; in
            // 105 s it is 0.867, giving 1.
            status = fraction >= kRequired ? 0 : 1;
        }
        // The driver goes while the frame and the link still exist.
        theApp.DeleteZavDriver();
        frame.DestroyWindow();
    }
    theApp.ReplaceLink(nullptr);
    std::error_code error;
    // The error_code form does not throw, so a file that cannot be removed leaves the status
    // unchanged.
    std::filesystem::remove(path, error);
    return status;
}
