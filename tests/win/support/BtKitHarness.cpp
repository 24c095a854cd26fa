// The stand-in Bluetooth kit as tests use it: registered in this prefix, configured, its journal
// read, and waiting for its threads while its events stay queued.
#include "win/support/BtKitHarness.h"

#include <sstream>
#include <vector>

namespace {

typedef HRESULT(STDAPICALLTYPE* RegisterProc)();
typedef int(WINAPI* ConfigureProc)(const char*);
typedef int(WINAPI* JournalProc)(char*, int);

HMODULE Kit()
{
    // The initializer runs once, on the first call, and its result is kept: a failed load stays
    // null for the whole process and is not tried again.
    static HMODULE module = [] {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring file(path, length);
        // The + 1 keeps the separator, so C:\t\run.exe gives C:\t\btkit.dll.
        file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"btkit.dll";
        return LoadLibraryW(file.c_str());
    }();
    return module;
}

template <class Proc>
Proc Entry(const char* name)
{
    // Through void*: the entry points' own types differ from FARPROC's.
    return Kit() != nullptr
               ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(Kit(), name)))
               : nullptr;
}

} // namespace

namespace BtKit {

bool Register()
{
    RegisterProc reg = Entry<RegisterProc>("DllRegisterServer");
    return reg != nullptr && SUCCEEDED(reg());
}

bool Configure(const char* settings)
{
    ConfigureProc configure = Entry<ConfigureProc>("BtKitStub_Configure");
    return configure != nullptr && configure(settings) == 1;
}

std::string Journal()
{
    JournalProc journal = Entry<JournalProc>("BtKitStub_Journal");
    if (journal == nullptr) {
        return "";
    }
    // The first call passes no buffer and only asks for the length; the extra char holds the
    // terminator that the return below relies on.
    std::vector<char> text(static_cast<size_t>(journal(nullptr, 0)) + 1);
    journal(text.data(), static_cast<int>(text.size()));
    return text.data();
}

int Count(const std::string& entry)
{
    std::istringstream lines(Journal());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        // rfind from position 0 tests only the start of the line. The blank keeps longer names
        // out: "Open" counts "Open" and "Open 5", but not "OpenPort 5".
        if (line == entry || line.rfind(entry + " ", 0) == 0) {
            ++count;
        }
    }
    return count;
}

std::string Lines(const std::string& prefix)
{
    std::istringstream lines(Journal());
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        // No blank is needed here, unlike in Count: "Open" also takes "OpenPort 5", and an empty
        // prefix takes every line.
        if (line.rfind(prefix, 0) == 0) {
            found += line + "\n";
        }
    }
    return found;
}

} // namespace BtKit

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout)
{
    const ULONGLONG deadline = GetTickCount64() + timeout;
    // The condition is tested before the clock, so it runs at least once, even with a timeout of
    // 0.
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(1);
    }
    return true;
}
