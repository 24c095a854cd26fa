// The listener of a device link: bytes arrived, connection up or down.
#pragma once

// Every notification arrives on the link's own thread (a cable's event thread, a memory link's
// delivery thread, or the user-interface thread for Bluetooth), never the listener's. A listener
// only wakes its own worker here and reads on that worker.
class ISerialInterfaceUser
{
public:
    virtual ~ISerialInterfaceUser() = default;
    // Bytes have arrived.
    virtual void OnDataAvailable() = 0;
    // No link raises it; kept for the slot order listeners implement.
    virtual void OnSpareEvent() = 0;
    // The connection is up (Bluetooth links only).
    virtual void OnConnected() {}
    // The connection dropped or failed (Bluetooth links only).
    virtual void OnDisconnected() {}
};
