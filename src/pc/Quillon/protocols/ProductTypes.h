// The product-type table: display names of the device models and the tests of what applies to one.
#pragma once

#include <cstdint>

// Pure functions of the 16-bit code a device reports or an image names; any thread.

// The model's display name (static text, not owned); "Unknown" for a code without a name.
const wchar_t* GetProductName(std::uint16_t code);
// A device model that the wizard knows; the Bluetooth-module firmware codes 4096-4098 are not.
bool IsKnownProductType(std::uint16_t code);
// Firmware for a Bluetooth module (codes 4096-4098), not a device model.
bool IsModuleFirmware(std::uint16_t code);
// The device carries a Bluetooth module of either kind.
bool HasBluetoothModule(std::uint16_t code);
// The device's Bluetooth module is of the second kind, whose settings have tabs of their own.
bool HasFc6000Bluetooth(std::uint16_t code);
// A Bluetooth module of the first kind: HasBluetoothModule and not HasFc6000Bluetooth.
bool HasClassicBluetooth(std::uint16_t code);
// The device has the CD-changer emulation that the "iPod" tab configures.
bool HasCdcSupport(std::uint16_t code);
// The configuration form has a "vehicle" tab for the device: every code, as the program stands.
bool HasVehicleTab(std::uint16_t code);
// A known device with the vehicle DIP-switch tab.
bool HasVehicleDipTab(std::uint16_t code);
