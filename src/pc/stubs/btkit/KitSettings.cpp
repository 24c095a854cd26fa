// The settings of the stand-in Bluetooth kit: its radios, the devices a search finds and what
// answers on each, and the faults it injects.
#include "stubs/btkit/KitSettings.h"

#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"
#include "simdevice/SettingsText.h"

#include <charconv>

namespace {

using settingstext::ParseCount;
using settingstext::Split;
using settingstext::Trim;

// Turns a settings text into a KitSettings, one entry at a time. ParseKitSettings splits the text,
// ParseEntry chooses the setting by its key, and device and radio entries are split again into
// comma-separated fields. A helper that cannot use its part returns false, which travels up to
// ParseKitSettings; that discards everything read so far, so callers get the settings of the whole
// text or the defaults with an error.
std::wstring Widen(std::string_view text)
{
    std::wstring wide;
    for (char c : text) {
        // Going through unsigned char keeps byte 0xE9 as character 0x00E9; a signed char would be
        // extended to 0xFFE9.
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return wide;
}

// The whole text must be a number: "12x" stops after two characters and is refused, as are an
// empty text and a leading space. `value` may have been written even then.
template <class Int>
bool ParseNumber(std::string_view text, Int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Splits at the first '=' only, so "pin=1=2" gives the value "1=2". Without '=' the value is
// empty, which makes "open-fails" and "open-fails=" alike.
void KeyValue(std::string_view entry, std::string_view& key, std::string_view& value)
{
    const size_t eq = entry.find('=');
    key = Trim(entry.substr(0, eq));
    value = eq == std::string_view::npos ? std::string_view() : Trim(entry.substr(eq + 1));
}

bool ParseOption(std::string_view option, KitDeviceSetting& device)
{
    std::string_view key;
    std::string_view value;
    KeyValue(option, key, value);
    if (key == "open-fails" && value.empty()) {
        device.openFails = true;
        return true;
    }
    if (key == "pin") {
        device.pin = Widen(value);
        return true;
    }
    if (key == "drop-after") {
        return ParseCount(value, device.dropAfter);
    }
    if (key == "error-after") {
        return ParseCount(value, device.errorAfter);
    }
    if (key == "overreport") {
        return ParseCount(value, device.overreport);
    }
    // An unknown option, or "open-fails" with a value, fails the whole device entry rather than
    // being ignored.
    return false;
}

bool ParseDevice(std::string_view value, KitDeviceSetting& device)
{
    const std::vector<std::string_view> fields = Split(value, ",");
    // The first four fields are required: name, address, 0 or 1 for paired, and what answers. Only
    // the name may be empty.
    if (fields.size() < 4 || fields[1].empty() || (fields[2] != "0" && fields[2] != "1") ||
        fields[3].empty()) {
        return false;
    }
    device.name = Widen(fields[0]);
    device.address = Widen(fields[1]);
    device.paired = fields[2] == "1";
    device.device = std::string(fields[3]);
    // The personality is made here only to find out whether the name is known; "none" is accepted
    // without one.
    if (device.device != "none" && MakePersonality(device.device) == nullptr) {
        return false;
    }
    for (size_t i = 4; i < fields.size(); ++i) {
        if (!ParseOption(fields[i], device)) {
            return false;
        }
    }
    return true;
}

// Exactly two fields, the stack number and the name, so a radio name cannot hold a comma.
bool ParseRadio(std::string_view value, KitRadioSetting& radio)
{
    const std::vector<std::string_view> fields = Split(value, ",");
    if (fields.size() != 2 || !ParseNumber(fields[0], radio.stack)) {
        return false;
    }
    radio.name = Widen(fields[1]);
    return true;
}

bool ParseEntry(std::string_view entry, KitSettings& settings)
{
    std::string_view key;
    std::string_view value;
    KeyValue(entry, key, value);
    if (key == "radio") {
        KitRadioSetting radio;
        if (!ParseRadio(value, radio)) {
            return false;
        }
        settings.radios.push_back(radio);
        return true;
    }
    if (key == "device") {
        KitDeviceSetting device;
        if (!ParseDevice(value, device)) {
            return false;
        }
        // Added only once fully parsed. Repeated entries add up, and their order in the text sets
        // the index by which a device is later looked up.
        settings.devices.push_back(device);
        return true;
    }
    if (key == "missing" && !value.empty()) {
        settings.missingClasses.emplace_back(value);
        return true;
    }
    if (key == "load-delay") {
        return ParseCount(value, settings.loadDelay);
    }
    if (key == "search-time") {
        return ParseCount(value, settings.searchTime);
    }
    if (key == "devices-fail-from") {
        return ParseCount(value, settings.devicesFailFrom);
    }
    // The remaining keys are plain switches and take no value. A "missing" without a class name
    // also gets this far and is refused below as an unknown key.
    if (!value.empty()) {
        return false;
    }
    if (key == "load-fails") {
        settings.loadFails = true;
    } else if (key == "discovery-fails") {
        settings.discoveryFails = true;
    } else if (key == "complete-without-devices") {
        settings.completeWithoutDevices = true;
    } else {
        return false;
    }
    return true;
}

} // namespace

bool KitSettings::IsMissing(std::string_view className) const
{
    for (const std::string& missing : missingClasses) {
        if (missing == className) {
            return true;
        }
    }
    return false;
}

// `settings` is reset first, so nothing from an earlier parse remains; `error` is written only on
// failure.
bool ParseKitSettings(std::string_view text, KitSettings& settings, std::string& error)
{
    settings = KitSettings();
    for (std::string_view entry : Split(text, "\n;")) {
        if (entry.empty() || entry.front() == '#') {
            continue;
        }
        if (!ParseEntry(entry, settings)) {
            error = "cannot use the entry \"" + std::string(entry) + "\"";
            settings = KitSettings();
            return false;
        }
    }
    return true;
}
