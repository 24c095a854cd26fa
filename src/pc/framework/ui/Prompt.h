// The one replaceable prompt service: message boxes (and, later, modal and file dialogs) go through
// it, so that the program shows the real ones and tests answer them in-process and read their
// texts.
#pragma once

#include <windows.h>

class IPromptService
{
public:
    virtual ~IPromptService() = default;
    // Shows a message box and returns the button pressed (IDOK, IDCANCEL, ...). Any thread.
    virtual int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) = 0;
};

// The service in force: the real one unless a test has installed its own.
IPromptService& Prompts();

// Installs `service` (nullptr restores the real one); returns the one it replaces.
IPromptService* SetPromptService(IPromptService* service);

// The class library's message box: the application's title as caption, through the service.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
