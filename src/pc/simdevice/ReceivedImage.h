// The check a device makes of an update image it received, before it programs itself with it.
#pragma once

#include "Quillon/protocols/VersionRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Reads the image with the program's image reader: its header must be intact, and the MD5 of the
// payload as stored must equal the header's reserved block (where the image maker puts it), so a
// truncated or damaged image fails. The software it holds (what the device runs once it has
// programmed it: product type and version); unset for an image that fails.
std::optional<VersionRecord> CheckReceivedImage(const uint8_t* data, size_t size);
