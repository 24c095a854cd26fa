// Loading the FTDI D2XX library by name, for the cable manager and the interface page's probe.
#pragma once

#include <windows.h>

// From the program's folder or the system folder only, never the current folder or PATH, where a
// planted copy could stand in for the library: the vendor's installer puts it in the system
// folder, and a copy beside the program loads too. Null when there is none.
inline HMODULE LoadD2xxLibrary()
{
    return ::LoadLibraryExW(L"ftd2xx.dll", nullptr,
                            LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
