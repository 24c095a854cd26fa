// CWinApp: application object registration, start-up and the message loop.
#include "framework/ui/WinApp.h"

#include <atomic>

#include "framework/ui/Wnd.h"

namespace {

std::atomic<CWinApp*> g_app{nullptr};

} // namespace

CWinApp::CWinApp() : m_hInstance(::GetModuleHandleW(nullptr))
{
    g_app.store(this);
}

CWinApp::~CWinApp()
{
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

int AfxWinMain(CWinApp& app, HINSTANCE instance)
{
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
    return CString(text, length);
}

void AfxEnableControlContainer() {}
