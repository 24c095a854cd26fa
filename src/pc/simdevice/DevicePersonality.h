// What a virtual device is: the protocol it speaks and the rate it speaks it at.
#pragma once

#include "framework/core/Types.h"

#include <string>

class IDeviceOutput;

// The Zav device, the legacy device and the bootloader console are personalities; the virtual
// device carries one and keeps the line's rate apart from it.
class IDevicePersonality
{
public:
    virtual ~IDevicePersonality() = default;
    // The rate the device listens and answers at now (it may change, as a bootloader's does);
    // 0 for a device that hears and answers at any rate.
    virtual int BaudRate() const = 0;
    // Bytes that reached the device at its rate, on the link's delivery thread. Answers go out
    // through `out`, at once or later from any thread.
    virtual void OnReceive(const BYTE* data, int size, IDeviceOutput& out) = 0;
    // Its state as the stand-in cable library reports it to tests; empty: nothing to report.
    virtual std::string StateReport() const { return std::string(); }
    // `out` goes away (its cable was unplugged) while the device lives on: answers due later must
    // not use it.
    virtual void Detach(IDeviceOutput& out) { (void)out; }
};
