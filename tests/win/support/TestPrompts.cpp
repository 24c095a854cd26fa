// CTestPrompts: in-process answers for message boxes, modal dialogs and file dialogs.
#include "win/support/TestPrompts.h"

#include "framework/ui/Dialog.h"
#include "framework/ui/FileDialog.h"

CTestPrompts::CTestPrompts() : m_previous(SetPromptService(this)) {}

CTestPrompts::~CTestPrompts()
{
    SetPromptService(m_previous);
}

int CTestPrompts::ShowMessage(HWND, const wchar_t* text, const wchar_t* caption, UINT type)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_messages.push_back({text != nullptr ? text : L"", caption != nullptr ? caption : L"", type});
    return messageAnswer;
}

INT_PTR CTestPrompts::DoModal(CDialog& dialog)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_modalTemplates.push_back(dialog.GetTemplateId());
    }
    return onModal ? onModal(dialog) : modalAnswer;
}

INT_PTR CTestPrompts::DoFileDialog(CFileDialog& dialog)
{
    return onFileDialog ? onFileDialog(dialog) : IDCANCEL;
}

bool CTestPrompts::ShowHelp(HWND, const wchar_t* helpFile)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_helpFiles.emplace_back(helpFile != nullptr ? helpFile : L"");
    return true;
}

std::vector<std::wstring> CTestPrompts::HelpFiles() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_helpFiles;
}

std::vector<CTestPrompts::Message> CTestPrompts::Messages() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_messages;
}

std::vector<UINT> CTestPrompts::ModalTemplates() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_modalTemplates;
}
