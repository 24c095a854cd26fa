// CFtdiPrompts: the cable manager's reports shown to the user as message boxes.
#include "Quillon/wizard/FtdiPrompts.h"

#include "framework/core/CString.h"
#include "framework/ui/Prompt.h"

void CFtdiPrompts::OnEntryPointMissing(const wchar_t* name)
{
    AfxMessageBox(CString(L"Error: Can't Find ") + name);
}

void CFtdiPrompts::OnEntryPointInvalid(const wchar_t* name)
{
    AfxMessageBox(CString(name) + L" is not valid!");
}
