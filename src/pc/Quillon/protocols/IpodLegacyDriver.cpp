// The legacy device driver: a queue of iPod-protocol requests sent one at a time by a worker,
// each reply or 500 ms of silence reported to one user.
#include "Quillon/protocols/IpodLegacyDriver.h"

#include "Quillon/link/SerialInterface.h"

CIpodLegacyDriver::CIpodLegacyDriver(IIpodLegacyDriverUser* user) : m_pUser(user) {}

CIpodLegacyDriver::~CIpodLegacyDriver()
{
    Stop();
    ClearQueue();
    m_rx.Reset();
}

void CIpodLegacyDriver::Start(ISerialInterface* link)
{
    m_pLink = link;
    if (m_gate.HasWorker()) {
        return;
    }
    if (link != nullptr) {
        link->m_pUser = this;
    }
    m_rx.Reset();
    ClearQueue();
    if (!m_gate.Start(&CIpodLegacyDriver::DriverThread, this) && link != nullptr &&
        link->m_pUser == this) {
        link->m_pUser = nullptr;
    }
}

void CIpodLegacyDriver::Stop()
{
    if (!m_gate.HasWorker()) {
        return;
    }
    if (ISerialInterface* link = m_pLink) {
        link->m_pUser = nullptr;
    }
    m_gate.Stop();
    ClearQueue();
}

bool CIpodLegacyDriver::Send(CIpodPacket* packet, LegacyRequestKind kind)
{
    if (packet == nullptr) {
        return false;
    }
    auto command = std::make_unique<LegacyCommand>();
    command->packet.reset(packet);
    command->kind = kind;
    {
        CSingleLock lock(&m_queueLock, true);
        m_queue.push_back(std::move(command));
    }
    m_gate.Wake();
    return true;
}

bool CIpodLegacyDriver::RequestVersion(BYTE component)
{
    switch (component) {
    case 0:
        return Send(ReadSoftwareVersionRequest(new CIpodPacket), kLegacySoftwareVersion);
    case 1:
        return Send(ReadBootloaderVersionRequest(new CIpodPacket), kLegacyBootloaderVersion);
    case 2:
        return Send(ReadModuleVersionRequest(new CIpodPacket), kLegacyModuleVersion);
    default:
        return false;
    }
}

void CIpodLegacyDriver::SetIpodEnabled(BYTE value)
{
    Send(WriteIpodEnabledRequest(new CIpodPacket, value), kLegacyIpodEnabled);
}

void CIpodLegacyDriver::OnDataAvailable()
{
    m_gate.Wake();
}

UINT CIpodLegacyDriver::DriverThread(void* driver)
{
    static_cast<CIpodLegacyDriver*>(driver)->Run();
    return 0;
}

void CIpodLegacyDriver::Run()
{
    CWorkerGate::Hold hold(m_gate);
    bool woken = m_gate.WaitForWake(kReplyTimeoutMs);
    while (m_gate.IsRunning()) {
        if (woken) {
            ProcessInput();
        } else {
            OnTimeout();
        }
        woken = m_gate.WaitForWake(kReplyTimeoutMs);
    }
    // The gate is released last: once Stop holds it, nothing here touches the driver again.
}

void CIpodLegacyDriver::ProcessInput()
{
    ISerialInterface* link = m_pLink;
    if (link != nullptr && link->BytesAvailable() > 0) {
        BYTE b = 0;
        while (link->Read(&b, 1) == 1) {
            if (m_rx.ParseByte(b)) {
                DispatchReply();
                m_rx.Reset();
            }
        }
    }
    if (m_pPending != nullptr || QueueLength() == 0) {
        return;
    }
    m_pPending = PopCommand();
    // A frame that did not go out is reported by the time-out.
    m_pPending->packet->SendTo(link);
}

bool DispatchLegacyReply(LegacyRequestKind kind, const CIpodPacket& reply,
                         IIpodLegacyDriverUser* user)
{
    BYTE x = 0;
    BYTE y = 0;
    BYTE z = 0;
    switch (kind) {
    case kLegacyPoll:
        if (!IsPairReply(reply)) {
            return false;
        }
        user->OnPollReply();
        return true;
    case kLegacyVehicleSettings:
        if (!GetPairReply(reply, x, y)) {
            return false;
        }
        user->OnVehicleSettings(x, y);
        return true;
    case kLegacySetting:
        if (!GetPairReply(reply, x, y)) {
            return false;
        }
        user->OnSetting(x, y);
        return true;
    case kLegacySoftwareVersion:
    case kLegacyBootloaderVersion:
    case kLegacyModuleVersion:
        if (!GetTripleReply(reply, x, y, z)) {
            return false;
        }
        user->OnVersion(static_cast<BYTE>(kind - kLegacySoftwareVersion), x, y, z);
        return true;
    case kLegacyIpodEnabled:
        if (!GetByteReply(reply, x)) {
            return false;
        }
        user->OnIpodEnabled(x);
        return true;
    default:
        return false; // a reset awaits no reply: it holds the queue until the line is quiet
    }
}

void CIpodLegacyDriver::DispatchReply()
{
    if (m_pPending != nullptr && DispatchLegacyReply(m_pPending->kind, m_rx, m_pUser)) {
        m_pPending.reset();
    }
}

void CIpodLegacyDriver::OnTimeout()
{
    if (m_pPending == nullptr) {
        return;
    }
    switch (m_pPending->kind) {
    case kLegacyPoll:
        m_pUser->OnPollFailed();
        break;
    case kLegacyVehicleSettings:
        m_pUser->OnVehicleSettingsFailed();
        break;
    case kLegacySetting:
        m_pUser->OnSettingFailed();
        break;
    case kLegacySoftwareVersion:
    case kLegacyBootloaderVersion:
    case kLegacyModuleVersion:
        m_pUser->OnVersionFailed(static_cast<BYTE>(m_pPending->kind - kLegacySoftwareVersion));
        break;
    case kLegacyIpodEnabled:
        m_pUser->OnIpodEnabledFailed();
        break;
    default:
        break;
    }
    m_pPending.reset();
}

std::unique_ptr<LegacyCommand> CIpodLegacyDriver::PopCommand()
{
    CSingleLock lock(&m_queueLock, true);
    if (m_queue.empty()) {
        return nullptr;
    }
    std::unique_ptr<LegacyCommand> command = std::move(m_queue.front());
    m_queue.pop_front();
    return command;
}

size_t CIpodLegacyDriver::QueueLength()
{
    CSingleLock lock(&m_queueLock, true);
    return m_queue.size();
}

void CIpodLegacyDriver::ClearQueue()
{
    CSingleLock lock(&m_queueLock, true);
    m_queue.clear();
    m_pPending.reset();
}
