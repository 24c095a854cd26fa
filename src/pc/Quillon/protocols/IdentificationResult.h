// What the device identifier learned: which probes were answered, and a legacy device's software
// version.
#pragma once

#include "Quillon/protocols/VersionRecord.h"
#include "framework/core/Types.h"

// Written by the identifier's thread while it runs; read by the pages after it has reported.
struct IdentificationResult
{
    BYTE probeAnswered = 0;   // the vehicle-settings probe got a pair reply
    BYTE settingReadable = 0; // setting 0 was answered
    BYTE softwareVersionRead = 0;
    BYTE bootloaderVersionRead = 0;
    BYTE moduleVersionRead = 0;
    BYTE newResetSupported = 0;    // software 3.2.0 or later: reset with ResetRequest
    BYTE ipodEnabledReadable = 0;  // the iPod-enabled setting can be offered
    VersionRecord softwareVersion; // product 0, reserved 0, major, minor, build
};
