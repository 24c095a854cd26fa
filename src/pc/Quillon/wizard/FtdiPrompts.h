// CFtdiPrompts: the cable manager's reports shown to the user as message boxes.
#pragma once

#include "Quillon/link/win32/FtdiReporter.h"

// Through the prompt service, so that tests read the texts; any thread.
class CFtdiPrompts : public IFtdiReporter
{
public:
    // "Error: Can't Find <name>"
    void OnEntryPointMissing(const wchar_t* name) override;
    // "<name> is not valid!"
    void OnEntryPointInvalid(const wchar_t* name) override;
};
