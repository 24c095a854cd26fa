// One open virtual cable of the stand-in cable library.
#pragma once

#include "Quillon/link/win32/D2xx.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/VirtualDevice.h"
#include "stubs/d2xx/StubSettings.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// Every call is thread-safe; a blocking read does not hold up the other calls. Close (or the
// destructor) pulls the cable, which releases a read under way.
class CVirtualCable : public ISerialInterfaceUser
{
public:
    // `device` is the one at the cable's far end (null: none); it may outlive the cable.
    CVirtualCable(int index, const CableSetting& setting,
                  std::shared_ptr<IDevicePersonality> device);
    ~CVirtualCable() override;

    CVirtualCable(const CVirtualCable&) = delete;
    CVirtualCable& operator=(const CVirtualCable&) = delete;

    int Index() const { return m_index; }
    const CableSetting& Setting() const { return m_setting; }

    FT_STATUS Read(LPVOID buffer, DWORD size, LPDWORD received);
    FT_STATUS Write(LPVOID buffer, DWORD size, LPDWORD written);
    FT_STATUS SetBaudRate(ULONG baud);
    FT_STATUS Purge(ULONG mask);
    FT_STATUS SetTimeouts(ULONG readTimeout);
    FT_STATUS GetQueueStatus(DWORD* received);
    FT_STATUS GetStatus(DWORD* received, DWORD* toSend, DWORD* events);
    FT_STATUS SetEventNotification(DWORD mask, PVOID event);
    // A call that needs no state: FT_IO_ERROR once the cable is pulled.
    FT_STATUS Check() const;
    // Stops notifying and pulls the cable; the handle is gone.
    void Close();
    // Pulls the cable out now: the device hears and answers nothing more.
    void Pull() { m_link.Cut(); }
    // The device's StateReport: a legacy device's settings and what it heard, then its console's
    // report; a bare console's or a Zav device's console's report; empty for any other device.
    std::string DeviceReport() const;
    // Close has run (a pulled cable is not closed).
    bool Closed() const { return m_closed.load(); }

    // The link's delivery thread: the device's bytes have arrived.
    void OnDataAvailable() override;
    void OnSpareEvent() override {}

private:
    const int m_index;
    const CableSetting m_setting;
    CMemoryLink m_link;
    std::unique_ptr<CVirtualDevice> m_device;

    std::atomic<bool> m_closed{false};
    std::mutex m_mutex;
    HANDLE m_event = nullptr;
    DWORD m_eventMask = 0;
    DWORD m_pendingEvents = 0;
    long long m_written = 0;
};
