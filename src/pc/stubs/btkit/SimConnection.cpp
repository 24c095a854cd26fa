// A simulated Serial Port Profile connection: a memory link with a virtual device at its far end.
#include "stubs/btkit/SimConnection.h"

#include "Quillon/link/win32/BtKit.h"
#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"
#include "simdevice/ZavPersonality.h"
#include "stubs/btkit/KitEvents.h"

namespace {

// Joins the kit's connection calls to a virtual device through a memory link, and reports events
// through the shared sinks. Write feeds the link and counts the bytes; once a set limit is
// reached, Drop cuts the link and posts the event that ends the connection. Bytes from the device
// are announced by OnDataAvailable and fetched by Read. The mutex guards the closed and dropped
// flags and the byte count.
constexpr int kDeviceBaud = 115200;
constexpr LONG kWriteOperation = 2; // OnError's argument when a write lost the connection

} // namespace

CSimConnection::CSimConnection(const KitDeviceSetting& device, std::shared_ptr<CKitSinks> events,
                               LONG readTimeout)
    : m_setting(device), m_events(std::move(events))
{
    m_link.SetReadTimeout(readTimeout > 0 ? readTimeout : 0);
    m_link.SetBaudRate(kDeviceBaud);
    if (std::unique_ptr<IDevicePersonality> personality = MakePersonality(device.device)) {
        // A Zav device reached by radio speaks through its own Bluetooth module.
        if (auto* zav = dynamic_cast<CZavPersonality*>(personality.get())) {
            zav->Change([](ZavDeviceSettings& s) { s.radioLine = true; });
        }
        m_device = std::make_unique<CVirtualDevice>(m_link, std::move(personality));
    }
    m_link.m_pUser = this;
    m_events->Post(dispidOnConnect);
    // Write tests the limits only after moving bytes, so a limit of 0 is handled here: the program
    // sees OnConnect and then the loss at once. With both limits at 0, OnDisconnect wins.
    if (m_setting.dropAfter == 0) {
        Drop(dispidOnDisconnect);
    } else if (m_setting.errorAfter == 0) {
        Drop(dispidOnError);
    }
}

CSimConnection::~CSimConnection()
{
    Close();
    // The device works on m_link, so it has to go while the link still exists.
    m_device.reset();
}

HRESULT CSimConnection::Read(BYTE* buffer, LONG size, LONG* count)
{
    if (buffer == nullptr || count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    {
        // Held only for the test: the read below may wait for its time-out, and Write and Close
        // must be able to run meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            return E_FAIL;
        }
    }
    // The false count is added only to a read that got something: with overreport=3, 5 bytes are
    // reported as 8, but 0 stays 0.
    const int read = m_link.Read(buffer, static_cast<int>(size));
    *count = read + (read > 0 ? static_cast<LONG>(m_setting.overreport) : 0);
    return S_OK;
}

HRESULT CSimConnection::Write(const BYTE* buffer, LONG size, LONG* count)
{
    if (buffer == nullptr || count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    DISPID drop = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            return E_FAIL;
        }
        // After a drop a write still succeeds but reports 0 bytes; only Close makes it fail.
        if (m_dropped) {
            return S_OK;
        }
        *count = m_link.Write(buffer, static_cast<int>(size));
        m_received += *count;
        // The write that crosses the limit goes through whole: with drop-after=10, two writes of 6
        // bytes give 6, then 12, and the drop follows the second.
        if (m_setting.dropAfter >= 0 && m_received >= m_setting.dropAfter) {
            drop = dispidOnDisconnect;
        } else if (m_setting.errorAfter >= 0 && m_received >= m_setting.errorAfter) {
            drop = dispidOnError;
        }
    }
    if (*count > 0) {
        m_events->Post(dispidOnWrite);
    }
    // Called with m_mutex released, because Drop locks it again and std::mutex is not recursive.
    // OnWrite has been posted by then, so it precedes the loss.
    if (drop != 0) {
        Drop(drop);
    }
    return S_OK;
}

HRESULT CSimConnection::Available(LONG* count)
{
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            return E_FAIL;
        }
    }
    *count = m_link.BytesAvailable();
    return S_OK;
}

void CSimConnection::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            return;
        }
        m_closed = true;
    }
    // Waits for a notification under way, so that nothing is posted after Close.
    m_link.m_pUser = nullptr;
    m_link.Cut();
}

void CSimConnection::OnDataAvailable()
{
    m_events->Post(dispidOnRead);
}

void CSimConnection::Drop(DISPID event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first drop wins, so the program gets a single OnDisconnect or OnError.
        if (m_dropped) {
            return;
        }
        m_dropped = true;
    }
    // Cut before posting, so that a program reacting to the event finds the link already down.
    m_link.Cut();
    if (event == dispidOnError) {
        m_events->Post(dispidOnError, {KitLongArg(kWriteOperation)});
    } else {
        m_events->Post(event);
    }
}
