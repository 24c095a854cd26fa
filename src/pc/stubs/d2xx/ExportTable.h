// Hiding one export of a loaded module from GetProcAddress.
#pragma once

#include <windows.h>

// Clears the address of the export `name` in the module's export table (GetProcAddress then finds
// nothing) and returns the address it had, 0 when there is no such export.
DWORD HideExport(HMODULE module, const char* name);
// Puts back an address HideExport returned.
void RestoreExport(HMODULE module, const char* name, DWORD address);
