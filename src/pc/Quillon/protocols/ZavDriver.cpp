// The Zav driver: request queue, worker loop, reply dispatch, time-outs and the hand-over of the
// link to ZMODEM and back.
#include "Quillon/protocols/ZavDriver.h"

#include "Quillon/protocols/Stopwatch.h"

#include <algorithm>
#include <vector>

namespace {

constexpr DWORD kWaitMs = 100;
constexpr int kChunk = 1024;
constexpr int kRxCapacity = 100;

bool IsFrameMode(CZavDriver::LinkMode mode)
{
    return mode == CZavDriver::LinkMode::Start || mode == CZavDriver::LinkMode::Frames;
}

} // namespace

CZavDriver::CZavDriver(ISerialInterface* link)
    : m_pUser(&m_defaultUser), m_pLink(link), m_rx(kRxCapacity)
{
    m_zmodem.m_pUser = this;
    // The ZMODEM sender times its retries by the rate Zav devices talk at.
    m_zmodem.SetLineRate(kZavBaudRate);
    Start();
}

CZavDriver::~CZavDriver()
{
    Stop();
    m_linkMode = LinkMode::Start;
    ClearQueue();
}

bool CZavDriver::Start()
{
    if (m_gate.HasWorker() || m_pLink == nullptr) {
        return false;
    }
    m_linkMode = LinkMode::Start;
    m_pLink->m_pUser = this;
    m_rx.Restart();
    ClearQueue();
    if (!m_gate.Start(&CZavDriver::ThreadProc, this)) {
        m_pLink->m_pUser = nullptr;
        return false;
    }
    return true;
}

void CZavDriver::Stop()
{
    if (!m_gate.HasWorker()) {
        return;
    }
    m_pLink->m_pUser = nullptr;
    m_gate.Stop(); // the worker's end
    ClearQueue();
}

UINT CZavDriver::ThreadProc(void* param)
{
    auto* self = static_cast<CZavDriver*>(param);
    // Nothing of the driver may be touched once the hold has ended: Stop may delete it at once.
    CWorkerGate::Hold hold(self->m_gate);

    CStopwatch stopwatch;
    stopwatch.Start();
    bool woken = self->m_gate.WaitForWake(kWaitMs);
    while (self->m_gate.IsRunning()) {
        // The retry tick is fed before the work, with the time since the last tick: a step that
        // the work then writes starts its second afresh, instead of being charged with the wait
        // and the work that came before it.
        stopwatch.Stop();
        const int elapsed = stopwatch.ElapsedMilliseconds();
        stopwatch.Start();
        self->m_zmodem.Tick(static_cast<DWORD>(std::max(elapsed, 0)));
        if (woken) {
            self->ServiceLink();
        } else {
            self->OnIdle();
        }
        woken = self->m_gate.WaitForWake(kWaitMs);
    }
    return 0;
}

void CZavDriver::ServiceLink()
{
    std::vector<BYTE> buffer(kChunk);
    // The drain takes what the link reports without waiting for more: bytes that come later wake
    // the worker again. Only a first read that finds nothing reported (a wake-up for a queued
    // request, or a link that cannot count) waits for the link's read time-out. A device that
    // never pauses must not keep a stopping worker here.
    for (bool first = true; m_gate.IsRunning(); first = false) {
        const int available = m_pLink->BytesAvailable();
        if (available <= 0 && !first) {
            break;
        }
        const int n =
            m_pLink->Read(buffer.data(), available > 0 ? std::min(available, kChunk) : kChunk);
        if (n <= 0) {
            break;
        }
        // The mode may change at any byte (a reply starts a transfer, a transfer ends), and each
        // byte goes where the mode then says: status frames right after a transfer are not lost.
        int i = 0;
        while (i < n) {
            const LinkMode mode = m_linkMode;
            if (IsFrameMode(mode)) {
                ParseFrameByte(buffer[i++]);
            } else if (mode == LinkMode::ZmodemSend || mode == LinkMode::ZmodemReceive) {
                i += FeedSession(buffer.data() + i, n - i);
            } else {
                break; // no mode that takes bytes: the rest of the chunk is dropped
            }
        }
    }
    SendNextRequest();
}

int CZavDriver::FeedSession(const BYTE* data, int count)
{
    // One call, one hold of the session's lock for the whole run: taken for each byte it cost six
    // times what the parsing does. The session stops at the byte that ends its transfer, whose
    // events have set a frame mode by then, so the bytes after it go to the frame parser. An idle
    // session in a transfer mode takes nothing: the run is dropped, as the session would.
    const int taken = m_zmodem.Input(data, count);
    return taken > 0 ? taken : count;
}

void CZavDriver::ParseFrameByte(BYTE b)
{
    bool complete = false;
    try {
        complete = m_rx.ParseByte(b);
    } catch (const CZavMessageException&) {
        // No memory for this frame's payload: drop it; its request times out.
        m_rx.Restart();
        return;
    }
    if (complete) {
        Dispatch();
        m_rx.Restart();
    }
}

void CZavDriver::OnIdle()
{
    // A reply arrives in one piece well inside the idle wait, so a frame begun before it is no
    // frame: a stray 0xAA (noise, a device reset mid-frame) would otherwise have the parser take
    // what follows as a length of up to 0xAA00 bytes and swallow every reply in them.
    if (IsFrameMode(m_linkMode)) {
        m_rx.Restart();
    }
    if (IsFrameMode(m_linkMode) && m_pPending) {
        if (m_pPending->OnTimeout(this) == kZavRequestDone) {
            m_pPending.reset();
        }
    }
    SendNextRequest();
}

void CZavDriver::SendNextRequest()
{
    if (m_pPending) {
        return;
    }
    size_t queued = 0;
    {
        CSingleLock lock(&m_queueLock, true);
        queued = m_queue.size();
    }
    if (queued == 0) {
        return;
    }
    m_pPending = PopHandler();
    if (m_pPending) {
        m_pPending->Send(m_pLink); // a failed write shows as a time-out
    }
}

void CZavDriver::Dispatch()
{
    if (m_rx.m_command == kZavFlashStatus) {
        m_rx.m_cursor = 0;
        CZavHandlerFlashStatus status;
        if (status.Matches(m_rx)) {
            status.OnReply(m_rx, this);
        }
    }
    m_rx.m_cursor = 0;
    if (m_pPending && m_pPending->Matches(m_rx)) {
        m_linkMode = LinkMode::Frames;
        ActOnResult(m_pPending->OnReply(m_rx, this));
    }
}

void CZavDriver::ActOnResult(int result)
{
    // A start that is refused ends the request as a failed transfer, which may answer anew.
    for (;;) {
        if (result == kZavRequestDone) {
            m_pPending.reset();
            return;
        }
        if (result == kZavStartSend) {
            m_linkMode = LinkMode::ZmodemSend;
            if (m_zmodem.SendFile(m_sendPath, m_sendName)) {
                return;
            }
            m_linkMode = LinkMode::Frames;
            GetUser()->OnSendState(kZmodemSendAborted);
            result = m_pPending->OnSendFailed(this);
        } else if (result == kZavStartReceive) {
            m_linkMode = LinkMode::ZmodemReceive;
            if (m_zmodem.ReceiveFile(m_receiveDir, m_receiveName, m_receiveKeepName)) {
                return;
            }
            m_linkMode = LinkMode::Frames;
            GetUser()->OnReceiveState(kZmodemReceiveAborted);
            result = m_pPending->OnReceiveFailed(this);
        } else {
            return; // the handler stays pending
        }
    }
}

void CZavDriver::EndTransfer(int (CZavMessageHandler::*ending)(IZavHandlerCallbacks*))
{
    if (m_pPending) {
        ActOnResult(((*m_pPending).*ending)(this));
    }
}

std::unique_ptr<CZavMessageHandler> CZavDriver::PopHandler()
{
    CSingleLock lock(&m_queueLock, true);
    if (m_queue.empty()) {
        return nullptr;
    }
    std::unique_ptr<CZavMessageHandler> handler = std::move(m_queue.front());
    m_queue.pop_front();
    return handler;
}

void CZavDriver::ClearQueue()
{
    CSingleLock lock(&m_queueLock, true);
    m_queue.clear();
    m_pPending.reset();
}

bool CZavDriver::Enqueue(CZavMessageHandler* handler)
{
    {
        CSingleLock lock(&m_queueLock, true);
        m_queue.emplace_back(handler);
    }
    m_gate.Wake();
    return true;
}

bool CZavDriver::Authenticate()
{
    return Enqueue(new CZavHandlerAuth());
}

bool CZavDriver::RequestSoftwareVersion()
{
    return Enqueue(new CZavHandlerSoftwareVersion());
}

bool CZavDriver::RequestCodingVersion()
{
    return Enqueue(new CZavHandlerCodingVersion());
}

bool CZavDriver::RequestSerialNumber()
{
    return Enqueue(new CZavHandlerReadSerialNumber());
}

bool CZavDriver::RequestLocalId()
{
    return Enqueue(new CZavHandlerLocalIdRead());
}

bool CZavDriver::Reset()
{
    return Enqueue(new CZavHandlerReset());
}

bool CZavDriver::FlashSendFile(const wchar_t* localPath)
{
    return Enqueue(new CZavHandlerFlashSendFile(localPath));
}

bool CZavDriver::ConfigReceiveFile(const wchar_t* localPath)
{
    return Enqueue(new CZavHandlerConfigReceiveFile(localPath));
}

bool CZavDriver::ConfigSendFile(const wchar_t* localPath)
{
    return Enqueue(new CZavHandlerConfigSendFile(localPath));
}

void CZavDriver::OnDataAvailable()
{
    m_gate.Wake();
}

void CZavDriver::OnConnected()
{
    m_deviceInfo.ClearProductType();
    GetUser()->OnLinkConnected();
}

void CZavDriver::OnDisconnected()
{
    m_deviceInfo.ClearProductType();
    GetUser()->OnLinkDisconnected();
}

void CZavDriver::SetSendParameters(const CString& localPath, const CString& remoteName)
{
    m_sendPath = localPath;
    m_sendName = remoteName;
}

void CZavDriver::SetReceiveParameters(const CString& directory, const CString& name, bool keepName)
{
    m_receiveDir = directory;
    m_receiveName = name;
    m_receiveKeepName = keepName;
}

int CZavDriver::ZmodemWrite(CZmodem*, const BYTE* data, int length)
{
    const LinkMode mode = m_linkMode;
    if (mode != LinkMode::ZmodemSend && mode != LinkMode::ZmodemReceive) {
        return 0;
    }
    return m_pLink->Write(data, length);
}

void CZavDriver::OnZmodemSendEvent(CZmodem*, int event, int value)
{
    switch (event) {
    case kZmodemSendStarted:
        GetUser()->OnSendState(kZmodemSendStarted);
        break;
    case kZmodemSendFinished:
        m_zmodem.Reset();
        m_linkMode = LinkMode::Frames;
        GetUser()->OnSendState(kZmodemSendFinished);
        EndTransfer(&CZavMessageHandler::OnSendFinished);
        break;
    case kZmodemSendAborted:
    case kZmodemSendCancelled:
    case kZmodemSendStopped:
    case kZmodemSendTimeout:
        // A time-out ends the session like the other failures, so that the driver goes on with
        // frames and later requests instead of hanging in the send mode.
        m_zmodem.Reset();
        m_linkMode = LinkMode::Frames;
        GetUser()->OnSendState(event);
        EndTransfer(&CZavMessageHandler::OnSendFailed);
        break;
    case kZmodemSendSize:
        GetUser()->OnSendSize(value);
        break;
    case kZmodemSendPosition:
        GetUser()->OnSendPosition(value);
        break;
    default:
        break; // kZmodemSendDate
    }
}

void CZavDriver::OnZmodemReceiveEvent(CZmodem*, int event, int value)
{
    switch (event) {
    case kZmodemReceiveStarted:
        GetUser()->OnReceiveState(kZmodemReceiveStarted);
        break;
    case kZmodemReceiveFinished:
        m_zmodem.Reset();
        m_linkMode = LinkMode::Frames;
        GetUser()->OnReceiveState(kZmodemReceiveFinished);
        EndTransfer(&CZavMessageHandler::OnReceiveFinished);
        break;
    case kZmodemReceiveAborted:
    case kZmodemReceiveCancelled:
    case kZmodemReceiveStopped:
        m_zmodem.Reset();
        m_linkMode = LinkMode::Frames;
        GetUser()->OnReceiveState(event);
        EndTransfer(&CZavMessageHandler::OnReceiveFailed);
        break;
    case kZmodemReceiveSize:
        GetUser()->OnReceiveSize(value);
        break;
    case kZmodemReceivePosition:
        GetUser()->OnReceivePosition(value);
        break;
    default:
        break;
    }
}
