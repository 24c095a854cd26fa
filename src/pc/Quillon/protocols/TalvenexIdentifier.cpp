// The device identifier: finds out on its own thread whether a legacy or a Zav device is on the
// cable, switching the line between 19200, 115200 and 9600 baud for its probes.
#include "Quillon/protocols/TalvenexIdentifier.h"

#include "Quillon/link/SerialInterface.h"
#include "Quillon/protocols/ZavMessageHandler.h"

namespace {

// Probes the cable with a small state machine driven by one thread. Run waits on an event that the
// link's thread sets, then takes a data step, or a silence step when the wait times out. Data
// steps feed bytes to the parser of the current protocol and complete frames advance the state;
// silence moves to the next probe or ends the search. The result is kept in m_result and the
// caller's record, and the user is told once the loop has ended.
constexpr int kLegacyBaud = 19200;
constexpr int kFallbackBaud = 9600;

// Eight CAN and ten backspaces end whatever ZMODEM transfer a Zav device may still be in.
constexpr BYTE kZmodemCancel[18] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x08,
                                    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};
// The one frame of the 9600-baud probe: sync, length 2, payload 48 00, u16 sum of the six before.
constexpr BYTE kFallbackFrame[8] = {0x5A, 0xA5, 0x00, 0x02, 0x48, 0x00, 0x01, 0x49};

constexpr DWORD kCancelPauseMs = 100;
constexpr DWORD kSwitchPauseMs = 1100;
constexpr DWORD kFallbackPauseMs = 400;

} // namespace

CTalvenexIdentifier::CTalvenexIdentifier(ITalvenexIdentifierUser* user, ISerialInterface* link,
                                         IdentificationResult* result)
    : m_pUser(user), m_pLink(link), m_pResult(result)
{
    m_ipodRx.Reset();
    ResetZavParser();
    if (m_pLink != nullptr) {
        // Registered last, when both parsers are ready. From here the link may signal data even
        // before Start; that just sets the event.
        m_pLink->m_pUser = this;
    }
}

CTalvenexIdentifier::~CTalvenexIdentifier()
{
    if (m_pThread != nullptr) {
        // The flag is cleared before the event is set, so the woken thread finds it false and
        // leaves. The link is detached and the thread object deleted after the wait, since the
        // thread uses both the link and this object until it ends.
        m_running = false;
        m_hWakeEvent.SetEvent();
        m_pThread->Wait();
        delete m_pThread;
        m_pThread = nullptr;
    }
    if (m_pLink != nullptr) {
        m_pLink->m_pUser = nullptr;
    }
}

void CTalvenexIdentifier::Start()
{
    if (m_pThread != nullptr) {
        return;
    }
    // Set before the thread exists, because Run tests it on entry.
    m_running = true;
    m_result = kNoResult;
    if (m_pResult != nullptr) {
        *m_pResult = IdentificationResult();
    }
    // Kept until the destructor has waited for its end.
    m_pThread = AfxBeginThread(&CTalvenexIdentifier::IdentifierThread, this, THREAD_PRIORITY_NORMAL,
                               0, CREATE_SUSPENDED);
    // m_pThread stays null here, so a later Start can try again.
    if (m_pThread == nullptr) {
        m_running = false;
        return;
    }
    // Done while the thread is still suspended: a thread that ran and ended first could delete its
    // own object, which the destructor still waits on and deletes.
    m_pThread->m_bAutoDelete = false;
    m_pThread->ResumeThread();
}

void CTalvenexIdentifier::OnDataAvailable()
{
    m_hWakeEvent.SetEvent();
}

UINT CTalvenexIdentifier::IdentifierThread(void* identifier)
{
    static_cast<CTalvenexIdentifier*>(identifier)->Run();
    return 0;
}

void CTalvenexIdentifier::Run()
{
    if (m_running) {
        Step(StepKind::First);
        for (;;) {
            const bool woken = m_hWakeEvent.Lock(kSilenceMs);
            // Tested after each wait only: a stop takes effect after the current step.
            if (!m_running) {
                break;
            }
            Step(woken ? StepKind::Data : StepKind::Silence);
        }
    }
    // Reached after a finished search and after a stop alike; without a result the user hears
    // nothing.
    if (m_pUser != nullptr && m_result != kNoResult) {
        m_pUser->OnIdentified();
    }
}

void CTalvenexIdentifier::Step(StepKind kind)
{
    if (m_pLink == nullptr || m_pResult == nullptr) {
        StopProbing();
        return;
    }
    switch (kind) {
    case StepKind::First:
        m_pLink->SetBaudRate(kLegacyBaud);
        SendIpod(ReadVehicleSettingsRequest);
        m_state = kProbeVehicleSettings;
        break;
    case StepKind::Data: {
        BYTE b = 0;
        while (m_pLink->Read(&b, 1) == 1) {
            if (m_state == kProbeZavAuth) {
                bool complete = false;
                try {
                    complete = m_zavRx.ParseByte(b);
                } catch (const CZavMessageException&) {
                    // No buffer for the frame's payload: drop it, as a damaged frame.
                    ResetZavParser();
                }
                if (complete) {
                    OnZavMessage();
                    ResetZavParser();
                }
            } else if (m_ipodRx.ParseByte(b)) {
                OnFrame();
                m_ipodRx.Reset();
            }
        }
        break;
    }
    case StepKind::Silence:
        OnTimeout();
        break;
    }
}

void CTalvenexIdentifier::OnFrame()
{
    IdentificationResult& r = *m_pResult;
    BYTE major = 0;
    BYTE minor = 0;
    BYTE build = 0;
    switch (m_state) {
    case kProbeVehicleSettings:
        if (IsPairReply(m_ipodRx)) {
            r.probeAnswered = 1;
            m_result = kLegacy;
            SendIpod(SwitchProtocolRequest);
            m_state = kProbeProtocolSwitch;
        }
        break;
    case kProbeProtocolSwitch:
        if (IsAckReply(m_ipodRx)) {
            // The device needs the time to come back speaking Zav.
            Pause(kSwitchPauseMs);
            m_state = kProbeZavAuth;
            ResetZavParser();
            m_pLink->SetBaudRate(kZavBaudRate);
            SendAuth();
        }
        break;
    case kProbeSoftwareVersion:
        if (GetTripleReply(m_ipodRx, major, minor, build)) {
            r.softwareVersionRead = 1;
            m_result = kLegacyWithVersion;
            r.softwareVersion = VersionRecord{0, 0, major, minor, build};
            r.newResetSupported =
                IsNewerVersion(VersionRecord{0, 0, 3, 2, 0}, r.softwareVersion) ? 0 : 1;
            SendIpod(ReadBootloaderVersionRequest);
            m_state = kProbeBootloaderVersion;
        }
        break;
    case kProbeBootloaderVersion:
        if (IsTripleReply(m_ipodRx)) {
            r.bootloaderVersionRead = 1;
            SendIpod(ReadModuleVersionRequest);
            m_state = kProbeModuleVersion;
        }
        break;
    case kProbeModuleVersion:
        if (IsTripleReply(m_ipodRx)) {
            r.moduleVersionRead = 1;
            SendIpod(ReadSettingRequest);
            m_state = kProbeSetting;
        }
        break;
    case kProbeSetting:
        if (IsPairReply(m_ipodRx)) {
            r.settingReadable = 1;
            SendIpod(ReadIpodEnabledRequest);
            m_state = kProbeIpodEnabled;
        }
        break;
    case kProbeIpodEnabled:
        if (IsByteReply(m_ipodRx)) {
            r.ipodEnabledReadable = 1;
            StopProbing();
        }
        break;
    default:
        break;
    }
}

void CTalvenexIdentifier::OnZavMessage()
{
    // The command and size are checked, so another Zav message leaves the search running.
    if (m_zavRx.m_command == kZavAuth && m_zavRx.m_size >= 2) {
        m_result = kZav;
        m_pLink->SetBaudRate(kZavBaudRate);
        StopProbing();
    }
}

void CTalvenexIdentifier::OnTimeout()
{
    switch (m_state) {
    case kProbeVehicleSettings:
        m_state = kProbeZavAuth;
        ResetZavParser();
        m_pLink->SetBaudRate(kZavBaudRate);
        WriteBytes(kZmodemCancel, sizeof kZmodemCancel);
        Pause(kCancelPauseMs);
        SendAuth();
        break;
    case kProbeProtocolSwitch:
        // The device did not take the switch: read what a legacy device tells.
        m_state = kProbeSoftwareVersion;
        SendIpod(ReadSoftwareVersionRequest);
        break;
    case kProbeSoftwareVersion:
    case kProbeBootloaderVersion:
    case kProbeModuleVersion:
    case kProbeSetting:
    case kProbeIpodEnabled:
        StopProbing();
        break;
    case kProbeZavAuth:
        m_pLink->SetBaudRate(kFallbackBaud);
        WriteBytes(kFallbackFrame, sizeof kFallbackFrame);
        Pause(kFallbackPauseMs);
        m_ipodRx.Reset();
        m_state = kProbeVehicleSettings;
        m_pLink->SetBaudRate(kLegacyBaud);
        SendIpod(ReadVehicleSettingsRequest);
        break;
    default:
        break;
    }
}

void CTalvenexIdentifier::Pause(DWORD milliseconds)
{
    Sleep(milliseconds);
}

void CTalvenexIdentifier::SendIpod(CIpodPacket* (*make)(CIpodPacket*))
{
    CIpodPacket request;
    // The write's outcome is not looked at and the state advances regardless; a lost request shows
    // up as silence and takes the timeout path.
    make(&request)->SendTo(m_pLink);
}

void CTalvenexIdentifier::SendAuth()
{
    CZavHandlerAuth auth;
    auth.Send(m_pLink);
}

void CTalvenexIdentifier::WriteBytes(const BYTE* bytes, int size)
{
    m_pLink->Write(bytes, size);
}

void CTalvenexIdentifier::ResetZavParser()
{
    m_zavRx.Restart();
}
