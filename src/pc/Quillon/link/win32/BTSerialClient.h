// BTSerialClient: the device link over a connection of the Bluetooth kit.
#pragma once

#include "Quillon/link/SerialInterface.h"

// Adds Close to the link contract. Its notifications (OnDataAvailable, OnConnected,
// OnDisconnected) arrive on the user-interface thread, where the kit fires its events.
class BTSerialClient : public ISerialInterface
{
public:
    // Closes the kit connection once; later calls do nothing. Deleting the link closes it too.
    virtual void Close() = 0;
};
