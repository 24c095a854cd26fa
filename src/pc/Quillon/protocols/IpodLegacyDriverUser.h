// The receiver of the legacy driver's results: each reply paired with its failure.
#pragma once

#include "framework/core/Types.h"

// Every notification arrives on the driver's worker thread: store the values and post a message,
// touch no window, and never stop the driver from here. Byte arguments are whole values 0-255.
class IIpodLegacyDriverUser
{
public:
    virtual ~IIpodLegacyDriverUser() = default;
    // A vehicle-settings read or write was answered.
    virtual void OnVehicleSettings(BYTE vehicle, BYTE browse)
    {
        (void)vehicle;
        (void)browse;
    }
    virtual void OnVehicleSettingsFailed() {}
    virtual void OnSetting(BYTE index, BYTE value)
    {
        (void)index;
        (void)value;
    }
    virtual void OnSettingFailed() {}
    // `component`: 0 software, 1 bootloader, 2 Bluetooth module.
    virtual void OnVersion(BYTE component, BYTE major, BYTE minor, BYTE build)
    {
        (void)component;
        (void)major;
        (void)minor;
        (void)build;
    }
    virtual void OnVersionFailed(BYTE component) { (void)component; }
    // An iPod-enabled read or write was answered.
    virtual void OnIpodEnabled(BYTE value) { (void)value; }
    virtual void OnIpodEnabledFailed() {}
    // The periodic poll was answered, or timed out.
    virtual void OnPollReply() {}
    virtual void OnPollFailed() {}
};
