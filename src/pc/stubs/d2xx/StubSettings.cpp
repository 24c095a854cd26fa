// The settings of the stand-in cable library: virtual cables, their devices and faults.
#include "stubs/d2xx/StubSettings.h"

#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"
#include "simdevice/SettingsText.h"

#include <charconv>

namespace {

using settingstext::ParseCount;
using settingstext::Split;
using settingstext::Trim;

// A fault is either a bare switch or a key with a value, and the two sets do not mix:
// "no-serial=1" is refused, and so is "write-limit" without a number.
bool ParseFault(std::string_view fault, CableSetting& cable)
{
    const size_t eq = fault.find('=');
    const std::string_view key = fault.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : fault.substr(eq + 1);
    if (eq == std::string_view::npos) {
        if (key == "no-description") {
            cable.noDescription = true;
        } else if (key == "no-serial") {
            cable.noSerial = true;
        } else if (key == "open-fails") {
            cable.openFails = true;
        } else if (key == "modem-events") {
            cable.modemEvents = true;
        } else {
            return false;
        }
        return true;
    }
    if (key == "fail" && !value.empty()) {
        // Repeated entries add up, so one cable can fail several calls, whereas a repeated number
        // replaces the one before. The name is not checked against the real entry points; a
        // misspelt one simply never matches in Fails.
        cable.failingCalls.emplace_back(value);
        return true;
    }
    if (key == "write-limit") {
        return ParseCount(value, cable.writeLimit);
    }
    if (key == "pull-after") {
        return ParseCount(value, cable.pullAfter);
    }
    if (key == "paced") {
        return ParseCount(value, cable.pacedLatency);
    }
    if (key == "status-delay") {
        return ParseCount(value, cable.statusDelay);
    }
    return false;
}

// Takes the part after "cable=". For "Lab,Q1,echo,write-limit=16" the first three fields are
// description, serial number and device, and the rest go to ParseFault one at a time.
bool ParseCable(std::string_view value, CableSetting& cable, bool checkDevices)
{
    const std::vector<std::string_view> fields = Split(value, ",");
    if (fields.size() < 3) {
        return false;
    }
    cable.description = std::string(fields[0]);
    cable.serialNumber = std::string(fields[1]);
    cable.device = std::string(fields[2]);
    // The personality made here is only tested and then dropped; CVirtualCable makes its own when
    // the cable is opened. "none" passes without the test.
    if (checkDevices && cable.device != "none" && MakePersonality(cable.device) == nullptr) {
        return false;
    }
    for (size_t i = 3; i < fields.size(); ++i) {
        if (!ParseFault(fields[i], cable)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The name must match in full, including case.
bool CableSetting::Fails(std::string_view entryPoint) const
{
    for (const std::string& call : failingCalls) {
        if (call == entryPoint) {
            return true;
        }
    }
    return false;
}

bool ParseStubSettings(std::string_view text, StubSettings& settings, std::string& error,
                       bool checkDevices)
{
    settings = StubSettings();
    for (std::string_view entry : Split(text, "\n;")) {
        if (entry.empty() || entry.front() == '#') {
            continue;
        }
        // Only the first '=' divides the entry, so "cable=Lab,Q1,echo,write-limit=16" has the key
        // "cable" and keeps the later '=' in its value for ParseFault.
        const size_t eq = entry.find('=');
        const std::string_view key = Trim(entry.substr(0, eq));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : Trim(entry.substr(eq + 1));
        // Stays false for a key that is neither of the two known ones, which refuses the entry.
        bool ok = false;
        if (key == "cable") {
            CableSetting cable;
            ok = ParseCable(value, cable, checkDevices);
            if (ok) {
                // The order of these entries becomes the list index of the cables.
                settings.cables.push_back(std::move(cable));
            }
        } else if (key == "missing") {
            settings.missingEntryPoint = std::string(value);
            ok = !value.empty();
        }
        if (!ok) {
            error = "cannot use the entry \"" + std::string(entry) + "\"";
            // All or nothing: one bad entry also drops the cables read before it, so the caller
            // never gets half a configuration.
            settings = StubSettings();
            return false;
        }
    }
    return true;
}
