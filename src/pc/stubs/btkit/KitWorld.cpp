// The simulated Bluetooth world behind the stand-in kit: its settings and the devices' pairing.
#include "stubs/btkit/KitWorld.h"

#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"
#include "stubs/btkit/KitJournal.h"

#include <cwctype>
#include <fstream>
#include <sstream>

namespace {

// Keeps the one shared world of the kit, built from settings text, and a pairing flag for each
// device. Acquire hands out the living world or parses the text in force and builds a new one; the
// globals hold it only weakly, so it ends with its last owner. Configure replaces the text but
// leaves a living world as it is. One mutex guards the globals, and another in each world guards
// its pairing flags.
struct Globals
{
    std::mutex mutex;
    std::weak_ptr<CKitWorld> world;
    HMODULE module = nullptr;
    bool configured = false; // `text` holds settings given by Configure
    std::string text;
};

Globals& State()
{
    static Globals* globals = new Globals(); // never destroyed: objects may outlive statics
    return *globals;
}

// Without any settings: one radio and one device, a Zav device once the virtual device has one.
std::string DefaultSettings()
{
    const char* device = MakePersonality("zav") != nullptr ? "zav" : "none";
    return std::string("radio=1,Virtual radio;device=Talvenex,00:0D:18:A0:00:01,0,") + device +
           ",pin=1234";
}

std::wstring Lower(const std::wstring& text)
{
    std::wstring lower = text;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return lower;
}

} // namespace

std::shared_ptr<CKitWorld> CKitWorld::Acquire()
{
    Globals& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (std::shared_ptr<CKitWorld> world = state.world.lock()) {
        return world;
    }
    KitSettings settings;
    std::string error;
    // A text that fails to parse is only journalled: the settings come back empty, so the new
    // world has no radios and no devices.
    if (!ParseKitSettings(SettingsText(), settings, error)) {
        KitJournal::Add("settings: " + error);
    }
    std::shared_ptr<CKitWorld> world(new CKitWorld(settings));
    state.world = world;
    return world;
}

void CKitWorld::SetModule(HMODULE module)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().module = module;
}

bool CKitWorld::Configure(const char* text)
{
    Globals& state = State();
    std::string candidate;
    {
        // The text is fetched under the lock, as SettingsText requires, and parsed after its
        // release. That parse is only a check, its settings being dropped; Acquire parses again.
        std::lock_guard<std::mutex> lock(state.mutex);
        state.configured = text != nullptr;
        state.text = text != nullptr ? text : "";
        candidate = SettingsText();
    }
    KitJournal::Clear();
    KitSettings settings;
    std::string error;
    return ParseKitSettings(candidate, settings, error);
}

// Called with the globals locked.
std::string CKitWorld::SettingsText()
{
    Globals& state = State();
    if (state.configured) {
        return state.text;
    }
    char buffer[4096];
    const DWORD length = GetEnvironmentVariableA("QUILLON_BTKIT", buffer, sizeof(buffer));
    // For a value of 4096 characters or more the call returns the size it needs, which fails the
    // second test, so btkit.ini is tried next, just as for an unset variable.
    if (length > 0 && length < sizeof(buffer)) {
        return std::string(buffer, length);
    }
    wchar_t path[MAX_PATH];
    const DWORD pathLength = GetModuleFileNameW(state.module, path, MAX_PATH);
    if (pathLength > 0 && pathLength < MAX_PATH) {
        std::wstring file(path, pathLength);
        // Keeps the folder with its last separator; with no separator npos + 1 wraps to 0 and the
        // bare file name remains.
        file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"btkit.ini";
        std::ifstream in(file.c_str(), std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    return DefaultSettings();
}

CKitWorld::CKitWorld(const KitSettings& settings) : m_settings(settings)
{
    // Flag n belongs to device n of the settings; later pairing changes only the flag, since
    // m_settings is const.
    for (const KitDeviceSetting& device : m_settings.devices) {
        m_paired.push_back(device.paired);
    }
}

bool CKitWorld::IsPaired(size_t device) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A -1 from FindDevice, converted to size_t, lies past the end and so reads as unpaired.
    return device < m_paired.size() && m_paired[device];
}

void CKitWorld::SetPaired(size_t device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (device < m_paired.size()) {
        m_paired[device] = true;
    }
}

int CKitWorld::FindDevice(const std::wstring& address) const
{
    // Needs no lock because the settings never change; of two devices with the same address the
    // first is found.
    const std::wstring wanted = Lower(address);
    for (size_t i = 0; i < m_settings.devices.size(); ++i) {
        if (Lower(m_settings.devices[i].address) == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
