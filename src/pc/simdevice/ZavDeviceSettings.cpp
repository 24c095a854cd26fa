// The virtual Zav device's option text: one parser per key, found in a table.
#include "simdevice/ZavDeviceSettings.h"

#include "Quillon/protocols/ZavMessageHandler.h"
#include "simdevice/SettingsText.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <system_error>
#include <type_traits>

namespace {

struct RequestName
{
    std::string_view name;
    WORD command;
};

// The names shared by "silent" and "refuse"; ParseRefuse takes only the three whose commands start
// a file transfer.
constexpr RequestName kRequestNames[] = {
    {"auth", kZavAuth},
    {"software", kZavSoftwareVersion},
    {"coding", kZavCodingVersion},
    {"serial", kZavReadSerialNumber},
    {"local-id", kZavLocalIdRead},
    {"reset", kZavReset},
    {"flash", kZavFlashSendFile},
    {"config-receive", kZavConfigReceiveFile},
    {"config-send", kZavConfigSendFile},
};

// "name+name+...": each name's command through `take`; false for a name that is not known.
template <typename Take>
bool ParseRequests(std::string_view text, Take take)
{
    // Empty text passes without calling `take`, and so does a trailing '+': "reset+" leaves
    // nothing after the cut. An empty name in the middle, as in "auth++reset", matches no entry
    // and fails.
    while (!text.empty()) {
        const size_t plus = text.find('+');
        const std::string_view name = text.substr(0, plus);
        const auto entry = std::find_if(std::begin(kRequestNames), std::end(kRequestNames),
                                        [&](const RequestName& r) { return r.name == name; });
        // Names before the refused one have already gone through `take`, so their effect stays in
        // the settings.
        if (entry == std::end(kRequestNames) || !take(entry->command)) {
            return false;
        }
        text = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    }
    return true;
}

// ParseCount has already refused signs below zero and trailing characters; this adds the upper
// bound.
bool ParseNumber(std::string_view text, long long max, long long& value)
{
    return settingstext::ParseCount(text, value) && value <= max;
}

// A number of 0 to `max` into the setting `field`.
template <auto field, long long max>
bool ParseNumberInto(std::string_view value, ZavDeviceSettings& s)
{
    long long number = 0;
    if (!ParseNumber(value, max, number)) {
        return false;
    }
    // The cast goes to the member's own type, so `max` in the table must fit that type: 0xFFFFFFFF
    // fills the DWORD `bypass` exactly.
    auto& setting = s.*field;
    setting = static_cast<std::remove_reference_t<decltype(setting)>>(number);
    return true;
}

// "major.minor.build", each 0 to 255.
bool ParseVersion(std::string_view text, ZavVersionRecord& record)
{
    return settingstext::ParseVersion(text, record.major, record.minor, record.build);
}

bool ParseHex(std::string_view text, unsigned long long max, unsigned long long& value)
{
    // from_chars in base 16 takes no "0x": it stops after the 0 and `end` falls short, so the text
    // is refused. A minus sign is refused too, as the type is unsigned.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           value <= max;
}

bool ParseSilent(std::string_view value, ZavDeviceSettings& s)
{
    // Repeated "silent" options add up, since each one inserts into the same set; a name given
    // twice changes nothing.
    return ParseRequests(value, [&](WORD command) {
        s.silent.insert(command);
        return true;
    });
}

bool ParseRefuse(std::string_view value, ZavDeviceSettings& s)
{
    // Refusals only accumulate: no option turns an accept flag back on. A request without such a
    // flag, for example "auth", makes the whole option fail.
    return ParseRequests(value, [&](WORD command) {
        switch (command) {
        case kZavFlashSendFile:
            s.acceptFlash = false;
            return true;
        case kZavConfigReceiveFile:
            s.acceptConfigReceive = false;
            return true;
        case kZavConfigSendFile:
            s.acceptConfigSend = false;
            return true;
        default:
            return false;
        }
    });
}

// The bootstrap, application and coding type.
bool ParseProduct(std::string_view value, ZavDeviceSettings& s)
{
    long long number = 0;
    if (!ParseNumber(value, 0xFFFF, number)) {
        return false;
    }
    // Options apply in the order written, so this overwrites an earlier application type:
    // "product=40:application-type=62" leaves the application at 62, the reverse order leaves it
    // at 40.
    s.bootstrap.type = static_cast<WORD>(number);
    s.software.at(0).type = static_cast<WORD>(number);
    s.codingType = static_cast<WORD>(number);
    return true;
}

bool ParseBootstrap(std::string_view value, ZavDeviceSettings& s)
{
    return ParseVersion(value, s.bootstrap);
}

bool ParseApplication(std::string_view value, ZavDeviceSettings& s)
{
    // at(0) relies on the application record being there: the defaults hold it, and ParseModule
    // cuts the list to one record, not to none.
    return ParseVersion(value, s.software.at(0));
}

bool ParseApplicationType(std::string_view value, ZavDeviceSettings& s)
{
    long long number = 0;
    if (!ParseNumber(value, 0xFFFF, number)) {
        return false;
    }
    // Unlike "product", this leaves the bootstrap and coding types alone.
    s.software.at(0).type = static_cast<WORD>(number);
    return true;
}

// "none", or "<type>@major.minor.build".
bool ParseModule(std::string_view value, ZavDeviceSettings& s)
{
    // Keeps the application record and drops the modules before the value is looked at, so a
    // second "module" option replaces the first instead of adding a record, and a malformed value
    // still removes the module.
    s.software.resize(1);
    if (value == "none") {
        return true;
    }
    const size_t at = value.find('@');
    long long number = 0;
    ZavVersionRecord module;
    if (at == std::string_view::npos || !ParseNumber(value.substr(0, at), 0xFFFF, number) ||
        !ParseVersion(value.substr(at + 1), module)) {
        return false;
    }
    module.type = static_cast<WORD>(number);
    s.software.push_back(module);
    return true;
}

// "system.a.b" in hexadecimal.
bool ParseCoding(std::string_view value, ZavDeviceSettings& s)
{
    // "102.3.405" gives 0x0102, 0x03 and 0x0405. All three parts are checked before any is stored,
    // so a refused value leaves the coding as it was.
    const std::vector<std::string_view> parts = settingstext::Split(value, ".");
    unsigned long long v[3] = {};
    const unsigned long long max[3] = {0xFFFF, 0xFF, 0xFFFF};
    if (parts.size() != 3) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (!ParseHex(parts[i], max[i], v[i])) {
            return false;
        }
    }
    s.codingSystem = static_cast<WORD>(v[0]);
    s.codingA = static_cast<BYTE>(v[1]);
    s.codingB = static_cast<WORD>(v[2]);
    return true;
}

// 16 hexadecimal digits.
bool ParseSerial(std::string_view value, ZavDeviceSettings& s)
{
    // Leading zeros must be written out, because the digits are cut into fixed pairs: in
    // "0123456789ABCDEF" pair 1 is "23", which becomes serial[1] = 0x23. Pairs before a bad one
    // are already stored.
    if (value.size() != 16) {
        return false;
    }
    for (size_t i = 0; i < 8; ++i) {
        unsigned long long byte = 0;
        if (!ParseHex(value.substr(2 * i, 2), 0xFF, byte)) {
            return false;
        }
        s.serial[i] = static_cast<BYTE>(byte);
    }
    return true;
}

// Only "ok" clears the two flags. "error" followed by "silent" leaves both set, and silence then
// wins, as StartProgramming tests flashSilent first.
bool ParseFlash(std::string_view value, ZavDeviceSettings& s)
{
    if (value == "ok") {
        s.flashFails = false;
        s.flashSilent = false;
    } else if (value == "error") {
        s.flashFails = true;
    } else if (value == "silent") {
        s.flashSilent = true;
    } else {
        return false;
    }
    return true;
}

// A plain function pointer suffices, because a parser keeps no state: all it changes is in the
// settings it is given.
struct OptionKey
{
    std::string_view key;
    bool (*parse)(std::string_view value, ZavDeviceSettings& s);
};

// The numeric rows carry their limits as template arguments. As ParseCount takes no negative
// number, the -1 that turns "drop-at" or "cancel-at" off cannot be written; leaving the key out
// keeps it.
constexpr OptionKey kOptionKeys[] = {
    {"silent", ParseSilent},
    {"refuse", ParseRefuse},
    {"product", ParseProduct},
    {"bootstrap", ParseBootstrap},
    {"application", ParseApplication},
    {"application-type", ParseApplicationType},
    {"module", ParseModule},
    {"coding", ParseCoding},
    {"serial", ParseSerial},
    {"bypass", ParseNumberInto<&ZavDeviceSettings::bypass, 0xFFFFFFFF>},
    {"flash", ParseFlash},
    {"drop-at", ParseNumberInto<&ZavDeviceSettings::dropAtByte, 1LL << 40>},
    {"cancel-at", ParseNumberInto<&ZavDeviceSettings::cancelAtByte, 1LL << 40>},
    {"corrupt-heard", ParseNumberInto<&ZavDeviceSettings::corruptEveryHeard, 1LL << 30>},
    {"corrupt-sent", ParseNumberInto<&ZavDeviceSettings::corruptEverySent, 1LL << 30>},
    {"status-interval", ParseNumberInto<&ZavDeviceSettings::statusIntervalMs, 60000>},
};

// "key=value", the key one of the table's.
bool ParseOption(std::string_view option, ZavDeviceSettings& s)
{
    // The first '=' ends the key, and any later one belongs to the value. The key is compared as
    // it stands, without trimming blanks.
    const size_t eq = option.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    const std::string_view key = option.substr(0, eq);
    const auto entry = std::find_if(std::begin(kOptionKeys), std::end(kOptionKeys),
                                    [&](const OptionKey& k) { return k.key == key; });
    return entry != std::end(kOptionKeys) && entry->parse(option.substr(eq + 1), s);
}

} // namespace

// Options are applied from left to right and directly to `settings`, so a later one overrides an
// earlier one, and after a false return the options before the refused one remain applied. Empty
// text succeeds and changes nothing.
bool ParseZavOptions(std::string_view options, ZavDeviceSettings& settings)
{
    return settingstext::ForEachOption(
        options, [&](std::string_view option) { return ParseOption(option, settings); });
}
