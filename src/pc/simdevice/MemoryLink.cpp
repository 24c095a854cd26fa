// An in-memory byte link between the program and a virtual device.
#include "simdevice/MemoryLink.h"

#include "simdevice/LinkDevice.h"

#include <algorithm>
#include <optional>

// Carries bytes both ways between the program's calls and an attached device, with one delivery
// thread in the middle. Write queues segments that DeliveryLoop hands to the device; SendToProgram
// fills the read buffer directly, or queues a timed flight that the loop moves there as its bytes
// fall due. Launch sets the timing and Arrived reads it back. All queues and flags are guarded by
// m_mutex, which the loop releases around calls to the device and the listener so that they can
// call back into the link.
CMemoryLink::CMemoryLink()
{
    m_pUser.SetGuard(&m_userLock);
    m_thread = std::thread([this] { DeliveryLoop(); });
}

// The flag is set under the mutex so that the thread cannot miss it between its last check and its
// wait. Bytes still queued are dropped.
CMemoryLink::~CMemoryLink()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

int CMemoryLink::Read(BYTE* buffer, int size)
{
    if (size <= 0) {
        return 0;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // A cut also ends the wait, otherwise a reader with a negative time-out would stay blocked for
    // good.
    const auto enough = [&] { return m_cut || m_toProgram.size() >= static_cast<size_t>(size); };
    if (m_readTimeout.count() < 0) {
        m_received.wait(lock, enough);
    } else {
        m_received.wait_for(lock, m_readTimeout, enough);
    }
    if (m_cut) {
        return 0;
    }
    // After a time-out fewer bytes than asked for may be there, even none; what has come is taken
    // out and the count returned.
    const int n = std::min(size, static_cast<int>(m_toProgram.size()));
    std::copy_n(m_toProgram.begin(), n, buffer);
    m_toProgram.erase(m_toProgram.begin(), m_toProgram.begin() + n);
    return n;
}

int CMemoryLink::BytesAvailable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cut ? 0 : static_cast<int>(m_toProgram.size());
}

int CMemoryLink::Write(const BYTE* buffer, int size)
{
    if (size <= 0) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cut) {
            return 0;
        }
        // The rate is stored with the bytes, so a SetBaudRate before their delivery does not
        // change the rate the device sees for them.
        m_toDevice.push_back(Segment{m_baud, Launch(buffer, size, m_toDeviceBusy)});
    }
    m_wake.notify_all();
    return size;
}

int CMemoryLink::SetBaudRate(int baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (baud <= 0 || m_cut) {
        return 0;
    }
    m_baud = baud;
    return baud;
}

void CMemoryLink::SetReadTimeout(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readTimeout = std::chrono::milliseconds(milliseconds);
}

void CMemoryLink::SetPacing(bool paced, int latencyMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paced = paced;
    m_latency = std::chrono::milliseconds(paced ? latencyMs : 0);
}

// Works out when bytes handed over now will arrive, and moves busyUntil past them. At 19200 baud a
// byte takes about 0.52 ms, so 3 bytes sent on an idle line at 0 keep it busy until about 1.56 ms;
// a write at 1 ms starts only then. Latency delays arrival but does not occupy the line. A
// byteTime of 0 marks an unpaced flight.
CMemoryLink::Flight CMemoryLink::Launch(const BYTE* data, int size,
                                        Clock::time_point& busyUntil) const
{
    Flight flight{std::vector<BYTE>(data, data + size), Clock::now()};
    if (m_paced && m_baud > 0) {
        flight.byteTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(10.0 / m_baud));
        const Clock::time_point start = std::max(flight.firstArrival, busyUntil);
        flight.firstArrival = start + flight.byteTime + m_latency;
        busyUntil = start + flight.byteTime * size;
    }
    return flight;
}

size_t CMemoryLink::Arrived(const Flight& flight, Clock::time_point now)
{
    if (now < flight.firstArrival) {
        return 0;
    }
    if (flight.byteTime.count() == 0) {
        return flight.bytes.size();
    }
    // The 1 counts the first byte, which is there at firstArrival itself. With arrivals from 10 ms
    // at 1 ms a byte, 12.5 ms gives 2 + 1 = 3 bytes.
    const auto after = static_cast<size_t>((now - flight.firstArrival) / flight.byteTime) + 1;
    return std::min(after, flight.bytes.size());
}

void CMemoryLink::AttachDevice(ILinkDevice* device)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // On the delivery thread the call comes from inside a callback, and waiting for the delivery
    // under way to end would be waiting for itself.
    if (std::this_thread::get_id() != m_deliveryId) {
        m_idle.wait(lock, [&] { return !m_inDevice; });
    }
    m_device = device;
}

int CMemoryLink::LineRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_baud;
}

bool CMemoryLink::SendToProgram(const BYTE* data, int size)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cut) {
            return false;
        }
        if (size <= 0) {
            return true;
        }
        Flight flight = Launch(data, size, m_toProgramBusy);
        // Unpaced bytes are readable before this call returns; only the listener's notification is
        // left to the delivery thread.
        if (flight.byteTime.count() == 0) {
            m_toProgram.insert(m_toProgram.end(), data, data + size);
            m_notifyPending = true;
        } else {
            m_fromDevice.push_back(std::move(flight));
        }
    }
    m_received.notify_all();
    m_wake.notify_all();
    return true;
}

// Empties the queues and wakes blocked readers. The delivery thread keeps running until the
// destructor, and a call to the device already under way finishes.
void CMemoryLink::Cut()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cut = true;
        m_toProgram.clear();
        m_toDevice.clear();
        m_fromDevice.clear();
        m_notifyPending = false;
    }
    m_received.notify_all();
}

bool CMemoryLink::IsCut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cut;
}

void CMemoryLink::DeliveryLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_deliveryId = std::this_thread::get_id();
    for (;;) {
        if (m_stop) {
            return;
        }
        const Clock::time_point now = Clock::now();
        // Paced bytes from the device become readable as they arrive.
        while (!m_fromDevice.empty()) {
            Flight& flight = m_fromDevice.front();
            const size_t arrived = Arrived(flight, now);
            if (arrived > flight.delivered) {
                m_toProgram.insert(m_toProgram.end(), flight.bytes.begin() + flight.delivered,
                                   flight.bytes.begin() + arrived);
                flight.delivered = arrived;
                m_notifyPending = true;
                m_received.notify_all();
            }
            if (flight.delivered < flight.bytes.size()) {
                break;
            }
            m_fromDevice.pop_front();
        }
        // Hands over what has arrived of the front segment, one call per pass, so that bytes
        // written at different rates never share a call.
        while (!m_toDevice.empty()) {
            Segment& segment = m_toDevice.front();
            const size_t arrived = Arrived(segment.flight, now);
            if (arrived == segment.flight.delivered) {
                break;
            }
            // The bytes, the rate and the progress are settled before the lock is released,
            // because Cut may clear the queue during the call and leave the segment reference
            // dangling.
            const std::vector<BYTE> part(segment.flight.bytes.begin() + segment.flight.delivered,
                                         segment.flight.bytes.begin() + arrived);
            const int baud = segment.baud;
            segment.flight.delivered = arrived;
            if (arrived == segment.flight.bytes.size()) {
                m_toDevice.pop_front();
            }
            ILinkDevice* device = m_device;
            if (device == nullptr) {
                continue; // nothing at the other end: the bytes are lost, as on an open line
            }
            // Makes AttachDevice on another thread wait, so the old device is not in use once that
            // call returns.
            m_inDevice = true;
            lock.unlock();
            device->OnLineBytes(part.data(), static_cast<int>(part.size()), baud);
            lock.lock();
            m_inDevice = false;
            m_idle.notify_all();
        }
        if (m_notifyPending) {
            // Cleared before the call, so bytes that arrive during the notification raise another
            // one.
            m_notifyPending = false;
            lock.unlock();
            m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnDataAvailable(); });
            lock.lock();
            continue;
        }
        // Checked again because the lock was released during device calls, and a stop signalled
        // then would not wake the wait below.
        if (m_stop) {
            return;
        }
        // Sleep until the next paced byte is due (at least a millisecond, so that paced bytes go
        // in small batches), or until there is new work.
        std::optional<Clock::time_point> next;
        // Only the front of each queue matters, as flights in one direction follow one another.
        // The index of the next byte due equals the count already delivered.
        for (const Flight* flight : {m_fromDevice.empty() ? nullptr : &m_fromDevice.front(),
                                     m_toDevice.empty() ? nullptr : &m_toDevice.front().flight}) {
            if (flight != nullptr) {
                const Clock::time_point due =
                    flight->firstArrival + flight->byteTime * static_cast<long>(flight->delivered);
                next = next ? std::min(*next, due) : due;
            }
        }
        if (!next) {
            m_wake.wait(lock);
        } else if (*next > now) {
            m_wake.wait_until(lock, std::max(*next, now + std::chrono::milliseconds(1)));
        }
    }
}
