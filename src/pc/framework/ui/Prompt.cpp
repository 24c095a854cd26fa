// The prompt service: real message boxes and dialogs by default, replaceable by tests.
#include "framework/ui/Prompt.h"

#include <atomic>

#include "framework/ui/Dialog.h"
#include "framework/ui/FileDialog.h"

namespace {

class CRealPrompts : public IPromptService
{
public:
    int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) override
    {
        return MessageBoxW(owner, text, caption, type);
    }
};

CRealPrompts g_realPrompts;
std::atomic<IPromptService*> g_prompts{nullptr};

} // namespace

INT_PTR IPromptService::DoModal(CDialog& dialog)
{
    return dialog.RunModal();
}

INT_PTR IPromptService::DoFileDialog(CFileDialog& dialog)
{
    return dialog.RunModal();
}

bool IPromptService::ShowHelp(HWND owner, const wchar_t* helpFile)
{
    return ::WinHelpW(owner, helpFile, HELP_FINDER, 0) != FALSE;
}

IPromptService& Prompts()
{
    IPromptService* service = g_prompts.load();
    return service != nullptr ? *service : g_realPrompts;
}

IPromptService* SetPromptService(IPromptService* service)
{
    IPromptService* previous = g_prompts.exchange(service);
    return previous != nullptr ? previous : &g_realPrompts;
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT)
{
    // The owner is the active window of this thread, as the class library does.
    return Prompts().ShowMessage(GetActiveWindow(), text, L"Quillon", type);
}
