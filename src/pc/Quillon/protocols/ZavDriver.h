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
// In frame modes a pending request times out at the first 100 ms wait that ends without the wake
// event; any received chunk, any queued request and the stop signal set it.
class CZavDriver : public ISerialInterfaceUser, public IZmodemUser, public IZavHandlerCallbacks
{
public:
    // What the link carries: frames in Start and Frames alike (Start is the mode after start,
    // Frames the mode after a reply or a transfer's end), or a ZMODEM transfer.
    enum class LinkMode
    {
        Start = 0,
        Frames = 1,
        ZmodemSend = 2,
        ZmodemReceive = 3,
    };

    // Starts the worker at once; with no link nothing runs, and queued requests are only freed.
    explicit CZavDriver(ISerialInterface* link);
    // Stops the worker (waiting for it), then frees every request without notifying anyone.
    ~CZavDriver() override;

    CZavDriver(const CZavDriver&) = delete;
    CZavDriver& operator=(const CZavDriver&) = delete;

    // Ends the worker and waits for it; clears the link's listener and the queue.
    void Stop();
    // After Stop, before deletion: the link is back to the start mode (what a page leaving the
    // Zav pages leaves behind).
    void ResetLinkMode() { m_linkMode = LinkMode::Start; }
    // Any thread: what the link carries now.
    LinkMode GetLinkMode() const { return m_linkMode; }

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
    CZavMessage m_rx;
    CZmodem m_zmodem;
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

    // The worker's running flag, wake event and thread gate.
    CWorkerGate m_gate;
    // The page sets the start mode before it deletes the driver.
    std::atomic<LinkMode> m_linkMode{LinkMode::Start};
    std::deque<std::unique_ptr<CZavMessageHandler>> m_queue;
    std::unique_ptr<CZavMessageHandler> m_pPending; // the worker's alone while it runs
    CCriticalSection m_queueLock;                   // guards m_queue
};
