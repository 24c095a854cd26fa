// The device identifier: finds out on its own thread whether a legacy or a Zav device is on the
// cable, switching the line between 19200, 115200 and 9600 baud for its probes.
#pragma once

#include "Quillon/link/SerialInterfaceUser.h"
#include "Quillon/protocols/IdentificationResult.h"
#include "Quillon/protocols/IpodPacket.h"
#include "Quillon/protocols/TalvenexIdentifierUser.h"
#include "Quillon/protocols/ZavMessage.h"
#include "framework/core/Sync.h"
#include "framework/core/Thread.h"
#include "framework/core/Types.h"

#include <atomic>

class ISerialInterface;

// Probing (ProbeState): the vehicle-settings probe at 19200 baud, then either the protocol switch
// or the Zav Auth at 115200 baud; a legacy device that keeps its protocol has its software,
// bootloader and module versions, setting 0 and iPod enabled read in turn. An unanswered Auth
// sends a fixed frame at 9600 baud and the vehicle-settings probe begins again: with no device
// the cycle goes on until the identifier is deleted.
//
// The identifier listens to the link from construction to destruction. Construction, Start and
// destruction belong to one thread; the destructor waits for the identifier's thread, which may be
// in a pause of up to 1100 ms.
class CTalvenexIdentifier : public ISerialInterfaceUser
{
public:
    // What the identifier found out, in m_result.
    enum Result : int
    {
        kNoResult = 0,          // nothing yet
        kLegacy = 2,            // a legacy device answered the probe
        kLegacyWithVersion = 3, // it gave its software version too
        kZav = 4,               // a Zav device answered
    };

    static constexpr DWORD kSilenceMs = 500;

    CTalvenexIdentifier(ITalvenexIdentifierUser* user, ISerialInterface* link,
                        IdentificationResult* result);
    ~CTalvenexIdentifier() override;

    CTalvenexIdentifier(const CTalvenexIdentifier&) = delete;
    CTalvenexIdentifier& operator=(const CTalvenexIdentifier&) = delete;

    // Clears the result and starts probing; nothing while a thread exists (also one that ended).
    void Start();

    // From the link's thread: only wakes the identifier's thread.
    void OnDataAvailable() override;
    void OnSpareEvent() override {}

    // Read by the user after OnIdentified.
    std::atomic<Result> m_result{kNoResult};

protected:
    enum class StepKind
    {
        First,
        Data,
        Silence,
    };

    // One step as the thread takes it: the first, one after bytes arrived (it reads the link
    // until a read gives nothing), or one after 500 ms of silence. Probing ends when a step
    // clears m_running.
    void Step(StepKind kind);
    // The probes' fixed pauses. A harness that takes the steps itself may pass them by.
    virtual void Pause(DWORD milliseconds);

    enum ProbeState : int
    {
        kProbeNone = 0,
        kProbeVehicleSettings = 1, // at 19200 baud
        kProbeProtocolSwitch = 2,
        kProbeSoftwareVersion = 3,
        kProbeBootloaderVersion = 4,
        kProbeModuleVersion = 5,
        kProbeSetting = 6,
        kProbeIpodEnabled = 7,
        kProbeZavAuth = 8, // at 115200 baud
    };

    std::atomic<bool> m_running{false};
    int m_state = kProbeNone;

private:
    static UINT IdentifierThread(void* identifier);
    void Run();
    void OnFrame();
    void OnZavMessage();
    void OnTimeout();

    void SendIpod(CIpodPacket* (*make)(CIpodPacket*));
    void SendAuth();
    void WriteBytes(const BYTE* bytes, int size);
    void ResetZavParser();
    void StopProbing() { m_running = false; }

    ITalvenexIdentifierUser* m_pUser;
    ISerialInterface* m_pLink;
    IdentificationResult* m_pResult;
    CWinThread* m_pThread = nullptr;
    CEvent m_hWakeEvent;
    CIpodPacket m_ipodRx;
    CZavMessage m_zavRx{100};
};
