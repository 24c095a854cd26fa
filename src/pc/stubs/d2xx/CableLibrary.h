// The state of the stand-in cable library: settings, open cables, hidden export, call counts.
#pragma once

#include "Quillon/link/win32/D2xx.h"
#include "stubs/d2xx/StubSettings.h"
#include "stubs/d2xx/VirtualCable.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CCableLibrary
{
public:
    // The one instance, never destroyed: threads of open cables may outlive static destruction.
    static CCableLibrary& Instance();

    // The module whose export table a "missing" setting changes, and beside which ftd2xx.ini lies.
    void SetModule(HMODULE module);

    // Replaces the settings with `text`, or with QUILLON_D2XX / ftd2xx.ini when `text` is null.
    // Every open handle becomes invalid and the call counts start again. False for settings it
    // cannot read (there are then no cables).
    // `checkDevices`: see ParseStubSettings.
    bool Configure(const char* text, bool checkDevices = true);

    // Counts a call of `entryPoint`; CallCount reads the count since the last Configure.
    void Count(const char* entryPoint);
    unsigned CallCount(const char* entryPoint);

    FT_STATUS ListCount(DWORD* count);
    // The description or serial number of cable `index` into the caller's 64 bytes, ended by a NUL
    // only when it is shorter: what the library's buffer holds for a longer text.
    FT_STATUS ListText(DWORD index, char* buffer, DWORD which);
    FT_STATUS Open(int index, FT_HANDLE* handle);
    // FT_OpenEx: by serial number or description.
    FT_STATUS OpenBy(const char* text, DWORD flags, FT_HANDLE* handle);
    FT_STATUS Close(FT_HANDLE handle);
    // The open cable behind `handle`; nullptr for a handle that is not (or no longer) open.
    std::shared_ptr<CVirtualCable> Find(FT_HANDLE handle);
    // The open cable of list index `index`; nullptr when that cable is not open.
    std::shared_ptr<CVirtualCable> FindOpen(int index);

private:
    CCableLibrary() = default;
    std::string SettingsText();
    FT_STATUS OpenLocked(int index, FT_HANDLE* handle);

    std::mutex m_mutex;
    HMODULE m_module = nullptr;
    StubSettings m_settings;
    std::string m_hiddenExport;
    DWORD m_hiddenAddress = 0;
    std::map<std::uintptr_t, std::shared_ptr<CVirtualCable>> m_open;
    // The device behind each cable, made at its first opening: it stays plugged in at the far end
    // and keeps what it was given (new software, a configuration) when the cable is closed and
    // opened again, until the next Configure.
    std::map<int, std::shared_ptr<IDevicePersonality>> m_devices;
    std::uintptr_t m_nextHandle = 0x100;
    std::map<std::string, unsigned> m_calls;
};
