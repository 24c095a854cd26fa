// The stand-in ftd2xx.dll's own entry points for tests: its settings and its call counts.
#pragma once

#include <windows.h>

#include <map>
#include <string>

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
            m_pull = reinterpret_cast<PullFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(module, "D2xxStub_Pull")));
            m_report = reinterpret_cast<ReportFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(module, "D2xxStub_DeviceReport")));
        }
    }
    bool Ready() const
    {
        return m_configure != nullptr && m_callCount != nullptr && m_pull != nullptr &&
               m_report != nullptr;
    }
    // Replaces the virtual cables (the settings format of the stand-in); false when refused.
    bool Configure(const char* settings) { return m_configure(settings) != 0; }
    // How often `entryPoint` has been called since the DLL loaded.
    unsigned Calls(const char* entryPoint) { return m_callCount(entryPoint); }
    // Pulls open cable `index` out; false when it is not open.
    bool Pull(int index) { return m_pull(index) != 0; }
    // The legacy device's report on open cable `index` ("vehicle=20;browse=1;..."), empty when
    // there is none.
    std::string DeviceReport(int index)
    {
        char buffer[512] = {};
        m_report(index, buffer, sizeof buffer);
        return buffer;
    }
    // The report's items as key and text value; items without "=" are passed over.
    std::map<std::string, std::string> DeviceValues(int index)
    {
        const std::string report = DeviceReport(index);
        std::map<std::string, std::string> values;
        size_t start = 0;
        while (start < report.size()) {
            size_t end = report.find(';', start);
            if (end == std::string::npos) {
                end = report.size();
            }
            const std::string item = report.substr(start, end - start);
            const size_t eq = item.find('=');
            if (eq != std::string::npos) {
                values[item.substr(0, eq)] = item.substr(eq + 1);
            }
            start = end + 1;
        }
        return values;
    }

private:
    typedef int(WINAPI* ConfigureFn)(const char*);
    typedef unsigned(WINAPI* CallCountFn)(const char*);
    typedef int(WINAPI* PullFn)(int);
    typedef int(WINAPI* ReportFn)(int, char*, int);
    ConfigureFn m_configure = nullptr;
    CallCountFn m_callCount = nullptr;
    PullFn m_pull = nullptr;
    ReportFn m_report = nullptr;
};
