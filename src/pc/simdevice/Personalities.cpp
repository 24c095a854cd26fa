// Personalities by name, as the stand-in cable library's settings and the device CLI give them.
#include "simdevice/Personalities.h"

#include "simdevice/BootloaderPersonality.h"
#include "simdevice/EchoPersonality.h"
#include "simdevice/LegacyPersonality.h"
#include "simdevice/ZavPersonality.h"

#include <charconv>

namespace {

// "<kind>" or "<kind>@<baud>"; false for a malformed rate.
bool SplitRate(std::string_view name, std::string_view& kind, int& baud)
{
    baud = 0;
    const size_t at = name.find('@');
    kind = name.substr(0, at);
    if (at == std::string_view::npos) {
        return true;
    }
    const std::string_view rate = name.substr(at + 1);
    const auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), baud);
    return error == std::errc() && end == rate.data() + rate.size() && baud > 0;
}

} // namespace

std::unique_ptr<IDevicePersonality> MakePersonality(std::string_view name)
{
    // The legacy device speaks 19200 baud only; its options follow the name after ':'.
    if (name == "legacy" || name.starts_with("legacy:")) {
        return MakeLegacyPersonality(name.substr(name.size() > 6 ? 7 : 6));
    }
    // The Zav device speaks 115200 baud only; its options follow the name after ':'.
    if (name == "zav" || name.starts_with("zav:")) {
        return MakeZavPersonality(name.substr(name.size() > 3 ? 4 : 3));
    }
    // The bootloader console switches its rate itself (19200, then 115200).
    if (name == "bootloader" || name.starts_with("bootloader:")) {
        return MakeBootloaderPersonality(name.substr(name.size() > 10 ? 11 : 10));
    }
    std::string_view kind;
    int baud = 0;
    if (!SplitRate(name, kind, baud)) {
        return nullptr;
    }
    if (kind == "echo") {
        return std::make_unique<CEchoPersonality>(baud);
    }
    return nullptr;
}
