// BluetoothManagerSeam: what the tests read and set of the Bluetooth manager's private state.
#pragma once

#include "Quillon/link/win32/BTFramework6a.h"
#include "framework/core/Thread.h"

#include <cstddef>

struct BluetoothManagerSeam
{
    static bool Initialised(const CBTFramework6a& bt) { return bt.m_bInitialised; }
    static bool Discovering(const CBTFramework6a& bt) { return bt.m_bDiscovering; }
    // As if a search were under way, without asking the kit for one.
    static void SetDiscovering(CBTFramework6a& bt) { bt.m_bDiscovering = true; }
    static IBFBluetoothDiscoveryX* Discovery(const CBTFramework6a& bt) { return bt.m_pDiscovery; }
    // The sink the kit fires the discovery events through; null while none is advised.
    static CBTFramework6a::DiscoverySink* DiscoverySink(const CBTFramework6a& bt)
    {
        return bt.m_pDiscoveryEvents;
    }
    // The selected radio, or null.
    static IBFBluetoothRadioX* Radio(const CBTFramework6a& bt) { return bt.m_pRadio; }
    // The devices of the last search that the manager still holds.
    static std::size_t HeldDevices(const CBTFramework6a& bt) { return bt.m_devices.size(); }
    // Waits until the loader thread that LoadApiAsync started has returned.
    static void WaitForLoader(CBTFramework6a& bt) { bt.m_pLoaderThread->Wait(); }
};
