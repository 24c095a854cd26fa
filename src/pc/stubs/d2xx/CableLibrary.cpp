// The state of the stand-in cable library: settings, open cables, hidden export, call counts.
#include "stubs/d2xx/CableLibrary.h"

#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"
#include "stubs/d2xx/ExportTable.h"

#include <cstring>
#include <vector>

// Holds the one state behind the cable library's calls: the parsed settings, the open cables by
// handle, the call counts and the export hidden at the moment. Configure starts afresh by emptying
// the open table and the counts, putting back a hidden export and reading new settings. The open
// calls pick a cable by index or text and enter it in the table, where Find looks up its handle
// until Close takes it out. One mutex guards all of this, but cables are closed after it is
// released.
CCableLibrary& CCableLibrary::Instance()
{
    // Never deleted, so calls that arrive while the process shuts down still find it.
    static CCableLibrary* instance = new CCableLibrary();
    return *instance;
}

void CCableLibrary::SetModule(HMODULE module)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_module = module;
}

std::string CCableLibrary::SettingsText()
{
    char small[1];
    // With a size of 0 this returns the room needed including the NUL, while the second call
    // returns the length without it: "ab" gives 3, then 2. If the value grew in between, the
    // second result is not below `needed` and the text is taken as empty.
    const DWORD needed = GetEnvironmentVariableA("QUILLON_D2XX", small, 0);
    if (needed > 0) {
        std::vector<char> value(needed);
        const DWORD length = GetEnvironmentVariableA("QUILLON_D2XX", value.data(), needed);
        return std::string(value.data(), length < needed ? length : 0);
    }

    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(m_module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    std::wstring file(path, length);
    // Keeps the folder with its last separator; without one, npos + 1 wraps to 0 and the bare file
    // name is left.
    file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"ftd2xx.ini";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    // Ends at the end of the file or at a failed read; what was read up to then is kept.
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        text.append(chunk, got);
    }
    CloseHandle(h);
    return text;
}

bool CCableLibrary::Configure(const char* text, bool checkDevices)
{
    std::map<std::uintptr_t, std::shared_ptr<CVirtualCable>> closing;
    std::map<int, std::shared_ptr<IDevicePersonality>> unplugged;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        closing.swap(m_open);
        unplugged.swap(m_devices);
        m_calls.clear();
        if (!m_hiddenExport.empty()) {
            RestoreExport(m_module, m_hiddenExport.c_str(), m_hiddenAddress);
            m_hiddenExport.clear();
        }
        const std::string settings = text != nullptr ? std::string(text) : SettingsText();
        std::string error;
        ok = ParseStubSettings(settings, m_settings, error, checkDevices);
        if (ok && !m_settings.missingEntryPoint.empty() && m_module != nullptr) {
            m_hiddenAddress = HideExport(m_module, m_settings.missingEntryPoint.c_str());
            if (m_hiddenAddress != 0) {
                m_hiddenExport = m_settings.missingEntryPoint;
            }
        }
    }
    for (auto& [handle, cable] : closing) {
        cable->Close();
    }
    return ok;
}

void CCableLibrary::Count(const char* entryPoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_calls[entryPoint];
}

unsigned CCableLibrary::CallCount(const char* entryPoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Uses find rather than [], so that asking about an entry point never called adds no entry.
    const auto it = m_calls.find(entryPoint);
    return it == m_calls.end() ? 0 : it->second;
}

FT_STATUS CCableLibrary::ListCount(DWORD* count)
{
    if (count == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    *count = static_cast<DWORD>(m_settings.cables.size());
    return FT_OK;
}

FT_STATUS CCableLibrary::ListText(DWORD index, char* buffer, DWORD which)
{
    if (buffer == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The index is tested before `which`, so a bad index gives FT_DEVICE_NOT_FOUND whatever text
    // was asked for.
    if (index >= m_settings.cables.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    const CableSetting& cable = m_settings.cables[index];
    const bool description = which == FT_OPEN_BY_DESCRIPTION;
    if (!description && which != FT_OPEN_BY_SERIAL_NUMBER) {
        return FT_INVALID_PARAMETER;
    }
    if (description ? cable.noDescription : cable.noSerial) {
        return FT_IO_ERROR;
    }
    const std::string& text = description ? cable.description : cable.serialNumber;
    // At most FT_LIST_TEXT_SIZE bytes are written. A shorter text gets a terminator; one that
    // fills the whole size gets none, so a caller must not read beyond that size.
    const size_t n = text.size() < FT_LIST_TEXT_SIZE ? text.size() : FT_LIST_TEXT_SIZE;
    std::memcpy(buffer, text.data(), n);
    if (n < FT_LIST_TEXT_SIZE) {
        buffer[n] = '\0';
    }
    return FT_OK;
}

FT_STATUS CCableLibrary::OpenLocked(int index, FT_HANDLE* handle)
{
    if (index < 0 || static_cast<size_t>(index) >= m_settings.cables.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    const CableSetting& setting = m_settings.cables[static_cast<size_t>(index)];
    if (setting.openFails) {
        return FT_DEVICE_NOT_OPENED;
    }
    for (const auto& [key, cable] : m_open) {
        if (cable->Index() == index) {
            return FT_DEVICE_NOT_OPENED; // a cable is opened once
        }
    }
    const std::uintptr_t key = m_nextHandle;
    m_nextHandle += 0x10; // a closed handle is never valid again
    std::shared_ptr<IDevicePersonality>& device = m_devices[index];
    if (!device) {
        device = MakePersonality(setting.device);
    }
    m_open[key] = std::make_shared<CVirtualCable>(index, setting, device);
    *handle = reinterpret_cast<FT_HANDLE>(key);
    return FT_OK;
}

FT_STATUS CCableLibrary::Open(int index, FT_HANDLE* handle)
{
    if (handle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return OpenLocked(index, handle);
}

FT_STATUS CCableLibrary::OpenBy(const char* text, DWORD flags, FT_HANDLE* handle)
{
    if (handle == nullptr || text == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_settings.cables.size(); ++i) {
        const CableSetting& cable = m_settings.cables[i];
        // The last branch makes the whole expression a new string, which the reference keeps alive
        // for this pass. Flags of another kind give an empty candidate and so end in
        // FT_DEVICE_NOT_FOUND.
        const std::string& candidate = flags == FT_OPEN_BY_DESCRIPTION     ? cable.description
                                       : flags == FT_OPEN_BY_SERIAL_NUMBER ? cable.serialNumber
                                                                           : std::string();
        // An empty text never matches. The first match decides: if that cable is already open, the
        // call fails without trying a later one of the same text.
        if (!candidate.empty() && candidate == text) {
            return OpenLocked(static_cast<int>(i), handle);
        }
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS CCableLibrary::Close(FT_HANDLE handle)
{
    std::shared_ptr<CVirtualCable> cable;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_open.end()) {
            return FT_INVALID_HANDLE;
        }
        // Taken out under the lock, so of two threads closing the same handle only one gets the
        // cable and the other FT_INVALID_HANDLE.
        cable = std::move(it->second);
        m_open.erase(it);
    }
    cable->Close();
    return FT_OK;
}

std::shared_ptr<CVirtualCable> CCableLibrary::FindOpen(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // OpenLocked allows one open entry for an index, so the first match is the only one.
    for (const auto& [handle, cable] : m_open) {
        if (cable->Index() == index) {
            return cable;
        }
    }
    return nullptr;
}

std::shared_ptr<CVirtualCable> CCableLibrary::Find(FT_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_open.find(reinterpret_cast<std::uintptr_t>(handle));
    // The shared pointer keeps the cable alive for the caller even if another thread closes the
    // handle meanwhile.
    return it == m_open.end() ? nullptr : it->second;
}
