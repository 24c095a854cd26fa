// The byte link to a device that every protocol talks through.
#pragma once

#include "Quillon/link/ListenerSlot.h"
#include "Quillon/link/SerialInterfaceUser.h"
#include "framework/core/Types.h"

// Owned by whoever holds it as the current link and deleted through the virtual destructor. The
// one current listener stores itself in m_pUser when it starts and NULL when it stops; a newcomer
// simply overwrites it. Reads and writes come from the listener's worker thread.
class ISerialInterface
{
public:
    virtual ~ISerialInterface() = default;
    // 1 for a Bluetooth link, 0 for the cable.
    virtual int IsBluetooth() = 0;
    // Bytes placed in `buffer` (at most `size`); 0 when nothing came or on failure.
    virtual int Read(BYTE* buffer, int size) = 0;
    // Bytes received and not yet read; 0 on failure.
    virtual int BytesAvailable() = 0;
    // Bytes written; anything other than `size` is a failed write.
    virtual int Write(const BYTE* buffer, int size) = 0;
    // The rate now in force; 0 on failure.
    virtual int SetBaudRate(int baud) = 0;

    // The current listener, not owned; NULL when nobody listens.
    CListenerSlot<ISerialInterfaceUser> m_pUser;
};
