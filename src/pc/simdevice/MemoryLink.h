// An in-memory byte link between the program and a virtual device.
#pragma once

#include "Quillon/link/SerialInterface.h"
#include "framework/core/Types.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class ILinkDevice;

// One thread of the link's own delivers in both directions, as a cable's event thread does: the
// program's bytes to the device, and OnDataAvailable to the listener when the device's bytes have
// arrived (one notification for what came since the last one). Cut() pulls the cable: both
// directions stop, reads give 0 and writes fall short, and nobody is told.
class CMemoryLink : public ISerialInterface
{
public:
    CMemoryLink();
    // Stops the delivery thread. The device attached must have been detached or destroyed first.
    ~CMemoryLink() override;

    CMemoryLink(const CMemoryLink&) = delete;
    CMemoryLink& operator=(const CMemoryLink&) = delete;

    // The program's side.
    int IsBluetooth() override { return 0; }
    // Returns when `size` bytes have arrived or the read time-out has passed, with what came.
    int Read(BYTE* buffer, int size) override;
    int BytesAvailable() override;
    // Queues the bytes for the device at the current line rate; 0 once cut.
    int Write(const BYTE* buffer, int size) override;
    // Records the rate the device sees from now on; 0 (and no change) for a rate <= 0 or once cut.
    int SetBaudRate(int baud) override;

    // How long a Read waits for a full buffer: the cable's 100 ms unless set; negative waits until
    // the buffer is full or the link is cut.
    void SetReadTimeout(int milliseconds);
    // Paces both directions as a serial line at the rate SetBaudRate set, ten bits a byte (8N1):
    // each direction's bytes leave one after another and each arrives `latencyMs` after its last
    // bit. Off by default, and while no rate is set: bytes then arrive at once.
    void SetPacing(bool paced, int latencyMs = 0);

    // The device's side. Attaching replaces the device; nullptr detaches. Returns once a delivery
    // to the previous device under way has ended (unless called from inside that delivery).
    void AttachDevice(ILinkDevice* device);
    // The rate the program last set; 0 before the first SetBaudRate.
    int LineRate() const;
    // Bytes from the device to the program; false (nothing sent) once cut. Any thread.
    bool SendToProgram(const BYTE* data, int size);

    void Cut();
    bool IsCut() const;

private:
    using Clock = std::chrono::steady_clock;
    // Bytes on their way: byte i arrives at firstArrival + i * byteTime.
    struct Flight
    {
        std::vector<BYTE> bytes;
        Clock::time_point firstArrival;
        Clock::duration byteTime{0};
        size_t delivered = 0;
    };
    struct Segment
    {
        int baud;
        Flight flight;
    };

    // Under m_mutex: the flight of `data` leaving now on a direction busy until `busyUntil`.
    Flight Launch(const BYTE* data, int size, Clock::time_point& busyUntil) const;
    static size_t Arrived(const Flight& flight, Clock::time_point now);

    void DeliveryLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // the delivery thread: work or stop
    std::condition_variable m_received; // readers: bytes arrived or cut
    std::condition_variable m_idle;     // detachers: a delivery to the device has ended
    std::deque<BYTE> m_toProgram;
    std::deque<Segment> m_toDevice;
    ILinkDevice* m_device = nullptr;
    bool m_inDevice = false;
    bool m_notifyPending = false;
    bool m_cut = false;
    bool m_stop = false;
    int m_baud = 0;
    std::chrono::milliseconds m_readTimeout{100};
    bool m_paced = false;
    Clock::duration m_latency{0};
    Clock::time_point m_toDeviceBusy;
    Clock::time_point m_toProgramBusy;
    std::deque<Flight> m_fromDevice; // paced bytes for the program, not yet arrived
    std::recursive_mutex m_userLock; // guards m_pUser against a notification under way
    std::thread::id m_deliveryId;
    std::thread m_thread;
};
