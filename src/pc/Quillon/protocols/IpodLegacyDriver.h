// The legacy device driver: a queue of iPod-protocol requests sent one at a time by a worker,
// each reply or 500 ms of silence reported to one user.
#pragma once

#include "Quillon/link/SerialInterfaceUser.h"
#include "Quillon/protocols/IpodLegacyDriverUser.h"
#include "Quillon/protocols/IpodPacket.h"
#include "Quillon/protocols/WorkerGate.h"
#include "framework/core/Sync.h"
#include "framework/core/Types.h"

#include <atomic>
#include <deque>
#include <memory>

class ISerialInterface;

// Which reply a queued request awaits, and which notification reports it. Any other value behaves
// like kLegacyReset. A write is queued with the kind of the matching read.
enum LegacyRequestKind : int
{
    kLegacyReset = 0, // no reply awaited: holds the queue until the line is quiet
    kLegacyPoll = 1,  // the periodic poll
    kLegacyVehicleSettings = 2,
    kLegacySetting = 3,
    kLegacySoftwareVersion = 4, // version of component 0; the next two of components 1 and 2
    kLegacyBootloaderVersion = 5,
    kLegacyModuleVersion = 6,
    kLegacyIpodEnabled = 7,
};

// One queued request and the reply it awaits.
struct LegacyCommand
{
    std::unique_ptr<CIpodPacket> packet;
    LegacyRequestKind kind = kLegacyReset;
};

// A frame received while a request of `kind` is pending: true when it is the awaited reply, which
// is then reported to `user`; false leaves the request pending and tells nobody.
bool DispatchLegacyReply(LegacyRequestKind kind, const CIpodPacket& reply,
                         IIpodLegacyDriverUser* user);

// No retries: an unanswered request is reported failed and dropped. The time-out counts silence,
// not the age of the request: every wake-up (bytes, a new request) starts the 500 ms again, and a
// request after a time-out goes out at the next wake-up.
//
// Start, Stop, Send, RequestVersion, SetIpodEnabled and destruction belong to one thread (the
// user-interface thread): the thread gate is a critical section, released only by its owner.
class CIpodLegacyDriver : public ISerialInterfaceUser
{
public:
    // The silence after which a pending request has failed.
    static constexpr DWORD kReplyTimeoutMs = 500;

    explicit CIpodLegacyDriver(IIpodLegacyDriverUser* user);
    // Stops a running worker first.
    ~CIpodLegacyDriver() override;

    CIpodLegacyDriver(const CIpodLegacyDriver&) = delete;
    CIpodLegacyDriver& operator=(const CIpodLegacyDriver&) = delete;

    // Takes `link` in every case; with no worker, listens to it, discards whatever was queued and
    // starts the worker, returning once the worker runs. A second Start leaves the worker alone.
    void Start(ISerialInterface* link);
    // Stops listening, ends the worker and waits for it; queued and pending requests are deleted
    // without a notification.
    void Stop();

    // Queues `packet` (the driver owns it from now on) awaiting a reply of `kind`; true. Also while
    // stopped, though the next Start discards it. A null packet is not queued: false.
    bool Send(CIpodPacket* packet, LegacyRequestKind kind);
    // Queues the version request of component 0 (software), 1 (bootloader) or 2 (module); false
    // and nothing queued for another component.
    bool RequestVersion(BYTE component);
    // Queues the iPod-enabled write, answered like the read.
    void SetIpodEnabled(BYTE value);

    // From the link's thread: only wakes the worker.
    void OnDataAvailable() override;
    void OnSpareEvent() override {}

private:
    static UINT DriverThread(void* driver);
    void Run();
    void ProcessInput();
    void DispatchReply();
    void OnTimeout();
    std::unique_ptr<LegacyCommand> PopCommand();
    size_t QueueLength();
    void ClearQueue();

    IIpodLegacyDriverUser* m_pUser;
    std::atomic<ISerialInterface*> m_pLink{nullptr};
    // The worker's running flag, wake event and thread gate.
    CWorkerGate m_gate;
    CIpodPacket m_rx;
    std::deque<std::unique_ptr<LegacyCommand>> m_queue;
    std::unique_ptr<LegacyCommand> m_pPending;
    CCriticalSection m_queueLock;
};
