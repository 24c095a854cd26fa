// A simulated Serial Port Profile connection: a memory link with a virtual device at its far end.
#pragma once

#include "Quillon/link/SerialInterfaceUser.h"
#include "Quillon/link/win32/BtKit.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"
#include "stubs/btkit/KitConnection.h"
#include "stubs/btkit/KitSettings.h"

#include <memory>
#include <mutex>

class CKitSinks;

// The device answers at 115200 baud, the rate of its own serial line. Fires OnConnect when made,
// OnRead as the device's bytes arrive, OnWrite after each write, and OnDisconnect or OnError once
// when the device drops the connection as its settings say.
class CSimConnection : public CKitConnection, private ISerialInterfaceUser
{
public:
    CSimConnection(const KitDeviceSetting& device, std::shared_ptr<CKitSinks> events,
                   LONG readTimeout);
    ~CSimConnection() override;

    CSimConnection(const CSimConnection&) = delete;
    CSimConnection& operator=(const CSimConnection&) = delete;

    HRESULT Read(BYTE* buffer, LONG size, LONG* count) override;
    HRESULT Write(const BYTE* buffer, LONG size, LONG* count) override;
    HRESULT Available(LONG* count) override;
    void Close() override;

private:
    // The memory link's delivery thread: the device's bytes have arrived.
    void OnDataAvailable() override;
    void OnSpareEvent() override {}
    // The device drops the connection, telling the program with `event`.
    void Drop(DISPID event);

    const KitDeviceSetting m_setting;
    const std::shared_ptr<CKitSinks> m_events;
    CMemoryLink m_link;
    std::unique_ptr<CVirtualDevice> m_device;
    std::mutex m_mutex;
    long long m_received = 0; // bytes that reached the device
    bool m_dropped = false;
    bool m_closed = false;
};
