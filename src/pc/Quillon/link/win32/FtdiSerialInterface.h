// The device link over the open FTDI cable.
#pragma once

#include "Quillon/link/SerialInterface.h"
#include "Quillon/link/win32/FtdiUser.h"

class CFtdiManager;

// Created after a successful CFtdiManager::Open; becomes the manager's user. Deleting it detaches
// it from the manager (waiting for a notification under way) but leaves the cable open. Reads and
// writes come from the listener's worker thread; the notification arrives on the event thread.
class CFtdiSerialInterface : public ISerialInterface, public IFtdiUser
{
public:
    explicit CFtdiSerialInterface(CFtdiManager* manager);
    ~CFtdiSerialInterface() override;

    CFtdiSerialInterface(const CFtdiSerialInterface&) = delete;
    CFtdiSerialInterface& operator=(const CFtdiSerialInterface&) = delete;

    int IsBluetooth() override { return 0; }
    // Waits up to the cable's read time-out (100 ms) for `size` bytes; what came, 0 on failure.
    int Read(BYTE* buffer, int size) override;
    int BytesAvailable() override;
    // Repeats the library's write for the rest while progress is made; gives up after three calls
    // in a row that fail or write nothing and returns what went out.
    int Write(const BYTE* buffer, int size) override;
    // 0 without a library call when no cable is open or `baud` <= 0.
    int SetBaudRate(int baud) override;

    void OnRxChar() override;
    void OnModemStatus() override {}

    CFtdiManager* m_pManager; // not owned: the application's manager
};
