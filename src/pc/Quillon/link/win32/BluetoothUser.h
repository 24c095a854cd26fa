// CBluetoothUser: the notifications of the Bluetooth manager's device search.
#pragma once

// Raised on the user-interface thread, from the kit's discovery events.
class CBluetoothUser
{
public:
    virtual ~CBluetoothUser() = default;
    // A search has started.
    virtual void OnDiscoveryStarted() {}
    // A finished search brought a device list (possibly empty); CBluetooth::GetDevices reads it.
    virtual void OnDevicesFound() {}
    // The search has ended, with or without a device list.
    virtual void OnDiscoveryFinished() {}
};
