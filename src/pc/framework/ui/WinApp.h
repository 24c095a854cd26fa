// CWinApp: the one application object, its start-up entry and the module's resources.
#pragma once

#include <windows.h>

#include "framework/core/CString.h"

#include <string>

class CWnd;

// The framework's help command: a top-level dialog sends it to itself on F1 (WM_HELP); a Help
// button may send it too.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

// Derive from it once and define that object in static storage; AfxWinMain runs it.
class CWinApp
{
public:
    CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    // The program's start-up, on the user-interface thread. TRUE runs the message loop (Run);
    // FALSE ends the program at once (after ExitInstance).
    virtual BOOL InitInstance();
    // The message loop until WM_QUIT; returns ExitInstance's code.
    virtual int Run();
    // The program's exit code.
    virtual int ExitInstance();

    // The application's command map: a command (menu, accelerator or button) that the top-level
    // dialog it went to did not handle. True when handled; the default handles none.
    virtual bool OnCmdMsg(UINT id);
    // The framework's default help handler: opens the program's help file (the program's own
    // path with the extension .hlp) at its contents, through the prompt service.
    void OnHelp();

    // The registry key under which settings would be kept; the setting is only recorded.
    void SetRegistryKey(const wchar_t* key) { m_registryKey = key; }
    const CString& GetRegistryKey() const { return m_registryKey; }

    HINSTANCE m_hInstance;
    CWnd* m_pMainWnd = nullptr;

private:
    CString m_registryKey;
};

// Runs `app`: InitInstance, then Run or ExitInstance. The program's wWinMain calls it.
int AfxWinMain(CWinApp& app, HINSTANCE instance);

CWinApp* AfxGetApp();
// The module whose resources the program uses (the program's own).
HINSTANCE AfxGetInstanceHandle();
CWnd* AfxGetMainWnd();
// String resource `id` of the program's module; empty when there is none.
CString AfxLoadString(UINT id);
// The full path of `module`'s file (null: the program's), however long; empty when it has none.
std::wstring ModuleFilePath(HMODULE module);
// The framework's ActiveX control container: the program hosts no ActiveX controls (the Bluetooth
// kit is used through plain COM), so there is nothing to set up.
void AfxEnableControlContainer();
