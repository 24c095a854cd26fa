// CWinApp: application object registration, start-up and the message loop.
#include "framework/ui/WinApp.h"

#include <atomic>
#include <string>

#include "framework/ui/Prompt.h"
#include "framework/ui/Wnd.h"

namespace {

// Makes the program's application object reachable from anywhere and takes it from start-up to its
// exit code. Constructing a CWinApp publishes it in this pointer; AfxWinMain then sets its
// instance and calls InitInstance, followed by Run or directly by ExitInstance. The free functions
// read the pointer on each call and fall back to the process module or null while there is no
// object.
std::atomic<CWinApp*> g_app{nullptr};

} // namespace

CWinApp::CWinApp() : m_hInstance(::GetModuleHandleW(nullptr))
{
    g_app.store(this);
}

CWinApp::~CWinApp()
{
    // A failed compare_exchange_strong writes into its first argument, hence the local copy. The
    // pointer is cleared only if it still names this object.
    CWinApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, so the loop ends on both.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

bool CWinApp::OnCmdMsg(UINT)
{
    return false;
}

void CWinApp::OnHelp()
{
    std::wstring path = ModuleFilePath(m_hInstance);
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    // Only a dot after the last separator starts an extension: in C:\a.b\tool the dot is at 4 and
    // the separator at 6, so nothing is cut.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
        path.resize(dot);
    }
    path += L".hlp";
    CWnd* main = AfxGetMainWnd();
    Prompts().ShowHelp(main != nullptr ? main->m_hWnd : ::GetActiveWindow(), path.c_str());
}

int AfxWinMain(CWinApp& app, HINSTANCE instance)
{
    // Set before InitInstance, because AfxLoadString takes its module from this member.
    app.m_hInstance = instance;
    if (!app.InitInstance()) {
        return app.ExitInstance();
    }
    return app.Run();
}

CWinApp* AfxGetApp()
{
    return g_app.load();
}

HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_hInstance : ::GetModuleHandleW(nullptr);
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

CString AfxLoadString(UINT id)
{
    // With a length of 0 the system hands out a read-only pointer into the resource itself.
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(AfxGetInstanceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        return CString();
    }
    // Strings in the resource have no terminator, so the length has to go along with the pointer.
    return CString(text, length);
}

void AfxEnableControlContainer() {}

std::wstring ModuleFilePath(HMODULE module)
{
    // Paths reach 32,767 characters; a full buffer may hold a cut one, so it grows until then.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::wstring();
        }
        // A cut path fills the buffer and returns its full size, so only a smaller length proves
        // the path complete. Sizes run 260, 520, 1040 and so on up to 33280, where the loop gives
        // up.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) {
            return std::wstring();
        }
        path.resize(path.size() * 2);
    }
}
