// What sits on the device end of a memory link.
#pragma once

#include "framework/core/Types.h"

class ILinkDevice
{
public:
    virtual ~ILinkDevice() = default;
    // Bytes the program wrote while the line ran at `baud` (0 when no rate was ever set). Called
    // on the link's delivery thread, in the order they were written.
    virtual void OnLineBytes(const BYTE* data, int size, int baud) = 0;
};
