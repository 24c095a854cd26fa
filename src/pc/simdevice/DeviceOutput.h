// The way a device personality answers: bytes back to the program over the line.
#pragma once

#include "framework/core/Types.h"

class IDeviceOutput
{
public:
    virtual ~IDeviceOutput() = default;
    // Sends at the rate the personality speaks; lost when the line runs at another rate or is cut.
    virtual void Send(const BYTE* data, int size) = 0;
};
