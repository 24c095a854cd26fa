// A prompt service for tests: records message boxes, dialogs and help requests and answers them
// in-process.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ui/Prompt.h"

// Installs itself for its lifetime and puts back the service it replaced.
class CTestPrompts : public IPromptService
{
public:
    struct Message
    {
        std::wstring text;
        std::wstring caption;
        UINT type;
    };

    CTestPrompts();
    ~CTestPrompts() override;

    int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) override;
    // Records the template; runs onModal when set, else answers modalAnswer without a window.
    INT_PTR DoModal(CDialog& dialog) override;
    // Runs onFileDialog when set, else answers IDCANCEL.
    INT_PTR DoFileDialog(CFileDialog& dialog) override;
    // Records the file; starts nothing and answers true.
    bool ShowHelp(HWND owner, const wchar_t* helpFile) override;

    std::vector<Message> Messages() const;
    std::vector<UINT> ModalTemplates() const;
    std::vector<std::wstring> HelpFiles() const;

    int messageAnswer = IDOK;
    INT_PTR modalAnswer = IDOK;
    std::function<INT_PTR(CDialog&)> onModal;
    std::function<INT_PTR(CFileDialog&)> onFileDialog;

private:
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
    std::vector<UINT> m_modalTemplates;
    std::vector<std::wstring> m_helpFiles;
    IPromptService* m_previous;
};
