// A real serial (COM) port as a stand-in kit connection, at 115200 baud 8N1.
#pragma once

#include "stubs/btkit/KitConnection.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class CKitSinks;

// Opened overlapped, so that the watcher can look at the port while a read waits. Fires
// OnConnect when opened, OnRead when new bytes are waiting, OnWrite after each write, OnDisconnect
// once when the port fails.
class CPortConnection : public CKitConnection
{
public:
    // NULL when the port cannot be opened or set up.
    static std::unique_ptr<CPortConnection> Open(const std::wstring& port, LONG readTimeout,
                                                 LONG writeTimeout, LONG writeBuffer,
                                                 std::shared_ptr<CKitSinks> events);
    ~CPortConnection() override;

    CPortConnection(const CPortConnection&) = delete;
    CPortConnection& operator=(const CPortConnection&) = delete;

    HRESULT Read(BYTE* buffer, LONG size, LONG* count) override;
    HRESULT Write(const BYTE* buffer, LONG size, LONG* count) override;
    HRESULT Available(LONG* count) override;
    void Close() override;

private:
    CPortConnection(HANDLE port, DWORD readTimeout, std::shared_ptr<CKitSinks> events);
    void Watch();
    // Runs one overlapped transfer to its end (a read: at most the read time-out); the bytes moved.
    DWORD Transfer(bool write, BYTE* buffer, DWORD size);

    HANDLE m_port;
    const DWORD m_readTimeout; // 0: a read takes what is there
    const std::shared_ptr<CKitSinks> m_events;
    HANDLE m_stop; // manual-reset: the watcher ends
    std::atomic<bool> m_closed{false};
    std::atomic<ULONGLONG> m_delivered{0}; // bytes Read has taken from the port
    std::thread m_watcher;
};
