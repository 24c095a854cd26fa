// Personalities by name, as the stand-in cable library's settings and the device CLI give them.
#pragma once

#include <memory>
#include <string_view>

class IDevicePersonality;

// "echo" (at any rate) or "echo@<baud>"; "legacy" or "legacy:<options>" (ParseLegacyOptions in
// LegacyPersonality.h); "bootloader" or "bootloader:<options>" (ParseBootloaderOptions in
// BootloaderPersonality.h); "zav" or "zav:<options>" (ParseZavOptions in ZavPersonality.h);
// nullptr for a name that is not known.
std::unique_ptr<IDevicePersonality> MakePersonality(std::string_view name);
