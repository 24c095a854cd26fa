// The virtual Zav device on the far end of a COM port, for tests under Wine: the other port of a
// pseudo-terminal pair (CPtyPeer::Mode::Pair).
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "simdevice/DeviceOutput.h"
#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"

// What the port brings goes to the device, what the device says goes out on the port.
class CPortDevice : public IDeviceOutput
{
public:
    bool Open(const std::wstring& port)
    {
        m_personality = MakePersonality("zav");
        const std::wstring path = L"\\\\.\\" + port;
        m_port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
        if (m_personality == nullptr || m_port == INVALID_HANDLE_VALUE) {
            return false;
        }
        COMMTIMEOUTS timeouts = {};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant =
            20; // a read returns with the first bytes, or after 20 ms
        SetCommTimeouts(m_port, &timeouts);
        m_thread = std::thread([this] {
            BYTE buffer[512];
            while (!m_stop) {
                DWORD got = 0;
                if (ReadFile(m_port, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
                    m_personality->OnReceive(buffer, static_cast<int>(got), *this);
                }
            }
        });
        return true;
    }

    ~CPortDevice() override
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_personality.reset(); // its own thread may still answer until it is gone
        if (m_port != INVALID_HANDLE_VALUE) {
            CloseHandle(m_port);
        }
    }

    void Send(const BYTE* data, int size) override
    {
        std::lock_guard<std::mutex> lock(m_writeLock);
        DWORD written = 0;
        WriteFile(m_port, data, static_cast<DWORD>(size), &written, nullptr);
    }

private:
    HANDLE m_port = INVALID_HANDLE_VALUE;
    std::unique_ptr<IDevicePersonality> m_personality;
    std::mutex m_writeLock;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
