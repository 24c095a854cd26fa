// The one replaceable prompt service: message boxes, modal dialogs, file dialogs and the help
// viewer go through it, so that the program shows the real ones and tests answer them in-process
// and read their texts.
#pragma once

#include <windows.h>

class CDialog;
class CFileDialog;

// Every operation runs on the user-interface thread unless it says otherwise.
class IPromptService
{
public:
    virtual ~IPromptService() = default;
    // Shows a message box and returns the button pressed (IDOK, IDCANCEL, ...). Any thread.
    virtual int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) = 0;
    // Runs `dialog` modally and returns its result (-1 when it could not be created). The default
    // runs the real dialog (CDialog::RunModal).
    virtual INT_PTR DoModal(CDialog& dialog);
    // Shows a file dialog: IDOK with the choice in its m_ofn, or IDCANCEL. The default shows the
    // real one (CFileDialog::RunModal).
    virtual INT_PTR DoFileDialog(CFileDialog& dialog);
    // Opens `helpFile` at its contents in the system's help viewer; false when that could not be
    // started. The default starts the real one (WinHelp).
    virtual bool ShowHelp(HWND owner, const wchar_t* helpFile);
};

// The service in force: the real one unless a test has installed its own.
IPromptService& Prompts();

// Installs `service` (nullptr restores the real one); returns the one it replaces.
IPromptService* SetPromptService(IPromptService* service);

// The class library's message box: the application's title as caption, through the service.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
