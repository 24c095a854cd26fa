// The Zav driver: queues requests, sends them one at a time from a worker thread, decodes the
// replies, times out the unanswered ones and runs the file transfers the device accepts.
#pragma once

#include "Quillon/link/SerialInterface.h"
#include "Quillon/link/SerialInterfaceUser.h"
#include "Quillon/protocols/WorkerGate.h"
#include "Quillon/protocols/ZavDriverUser.h"
#include "Quillon/protocols/ZavHandlerCallbacks.h"
#include "Quillon/protocols/ZavMessage.h"
#include "Quillon/protocols/ZavMessageHandler.h"
#include "Quillon/protocols/Zmodem.h"
#include "framework/core/CString.h"
#include "framework/core/Sync.h"

#include <atomic>
#include <deque>
#include <memory>

// One driver per link. The user-interface thread constructs it, queues requests, registers its
// user in m_pUser, stops and deletes it; the worker does everything else and raises every
// notification except OnLinkConnected and OnLinkDisconnected (the link's connection thread).
//
// Link modes: 0 and 1 frames (0 after start, 1 after a reply or a transfer's end), 2 ZMODEM send,
// 3 ZMODEM receive. In frame modes a pending request times out at the first 100 ms wait that ends
// without the wake event; any received chunk, any queued request and the stop signal set it.
class CZavDriver : public ISerialInterfaceUser, public IZmodemUser, public IZavHandlerCallbacks
{
public:
    // Starts the worker at once; with no link nothing runs, and queued requests are only freed.
    explicit CZavDriver(ISerialInterface* link);
    // Stops the worker (waiting for it), then frees every request without notifying anyone.
    ~CZavDriver() override;

    CZavDriver(const CZavDriver&) = delete;
    CZavDriver& operator=(const CZavDriver&) = delete;

    // Ends the worker and waits for it; clears the link's listener and the queue.
    void Stop();

    // Requests: each queues its handler and returns true.
    bool Authenticate();
    bool RequestSoftwareVersion();
    bool RequestCodingVersion();
    bool RequestSerialNumber();
    bool RequestLocalId();
    bool Reset();
    // Sends the image as "update.vup" once the device accepts.
    bool FlashSendFile(const wchar_t* localPath);
    // Receives the device's configuration into `localPath`.
    bool ConfigReceiveFile(const wchar_t* localPath);
    // Sends a configuration file as "Talvenex.ini".
    bool ConfigSendFile(const wchar_t* localPath);

    // Hands the handler to the queue (it belongs to the driver from now on) and wakes the worker.
    bool Enqueue(CZavMessageHandler* handler);

    // ISerialInterfaceUser, on the link's thread.
    void OnDataAvailable() override;
    void OnSpareEvent() override {}
    void OnConnected() override;
    void OnDisconnected() override;

    // IZavHandlerCallbacks, on the worker.
    IZavDriverUser* GetUser() override { return m_pUser.load(); }
    // The record is also read by pages on the user-interface thread; it locks itself.
    ZavDeviceInfo* GetDeviceInfo() override { return &m_deviceInfo; }
    void SetSendParameters(const CString& localPath, const CString& remoteName) override;
    void SetReceiveParameters(const CString& directory, const CString& name,
                              bool keepName) override;

    // IZmodemUser, on the worker, with the session's mutex held.
    int ZmodemWrite(CZmodem* session, const BYTE* data, int length) override;
    void OnZmodemReceiveEvent(CZmodem* session, int event, int value) override;
    void OnZmodemSendEvent(CZmodem* session, int event, int value) override;

    CString m_sendPath;
    CString m_sendName;
    CString m_receiveDir;
    CString m_receiveName;
    bool m_receiveKeepName = false;
    // Registered when no one else is: every notification does nothing.
    IZavDriverUser m_defaultUser;
    // The registered user, not owned; a user registers by storing itself and unregisters with
    // Unregister.
    std::atomic<IZavDriverUser*> m_pUser;
    // Hands the notifications back to m_defaultUser.
    void Unregister() { m_pUser = &m_defaultUser; }
    ISerialInterface* m_pLink; // not owned
    // The worker's running flag, wake event and thread gate.
    CWorkerGate m_gate;
    CZavMessage m_rx;
    CZmodem m_zmodem;
    // The page sets 0 before it deletes the driver.
    std::atomic<int> m_linkMode{0};
    std::deque<std::unique_ptr<CZavMessageHandler>> m_queue;
    std::unique_ptr<CZavMessageHandler> m_pPending; // the worker's alone while it runs
    CCriticalSection m_queueLock;                   // guards m_queue
    ZavDeviceInfo m_deviceInfo;

private:
    // Refused when a worker exists or there is no link. Returns once the worker holds the gate.
    bool Start();
    static UINT ThreadProc(void* param);
    // The wake event was set: drain the link, then send the next request.
    void ServiceLink();
    // 100 ms without the wake event: restart the frame parser, time out the pending request, then
    // send the next.
    void OnIdle();
    void ParseFrameByte(BYTE b);
    // Hands the session the bytes from `data` on that are its own and returns how many it took:
    // all `count`, or those up to the one at which the transfer ended.
    int FeedSession(const BYTE* data, int count);
    // A complete frame with a good checksum is in m_rx.
    void Dispatch();
    void SendNextRequest();
    std::unique_ptr<CZavMessageHandler> PopHandler();
    void ClearQueue();
    // Carries out what the pending handler answered; failed transfer starts end it as failures.
    void ActOnResult(int result);
    // A transfer ended: back to frames, and the pending handler is told through `ending`.
    void EndTransfer(int (CZavMessageHandler::*ending)(IZavHandlerCallbacks*));
};
