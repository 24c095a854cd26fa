// The stand-in ftd2xx.dll's own entry points for tests: its settings and its call counts.
#pragma once

#include <windows.h>

class CStubControl
{
public:
    // Binds the DLL beside the test program (the one the FTDI manager loads, too).
    CStubControl()
    {
        HMODULE module =
            LoadLibraryExW(L"ftd2xx.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
        if (module != nullptr) {
            m_configure = reinterpret_cast<ConfigureFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(module, "D2xxStub_Configure")));
            m_callCount = reinterpret_cast<CallCountFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(module, "D2xxStub_CallCount")));
        }
    }
    bool Ready() const { return m_configure != nullptr && m_callCount != nullptr; }
    // Replaces the virtual cables (the settings format of the stand-in); false when refused.
    bool Configure(const char* settings) { return m_configure(settings) != 0; }
    // How often `entryPoint` has been called since the DLL loaded.
    unsigned Calls(const char* entryPoint) { return m_callCount(entryPoint); }

private:
    typedef int(WINAPI* ConfigureFn)(const char*);
    typedef unsigned(WINAPI* CallCountFn)(const char*);
    ConfigureFn m_configure = nullptr;
    CallCountFn m_callCount = nullptr;
};
