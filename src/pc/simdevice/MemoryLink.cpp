// An in-memory byte link between the program and a virtual device.
#include "simdevice/MemoryLink.h"

#include "simdevice/LinkDevice.h"

#include <algorithm>

CMemoryLink::CMemoryLink()
{
    m_pUser.SetGuard(&m_userLock);
    m_thread = std::thread([this] { DeliveryLoop(); });
}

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
    const auto enough = [&] { return m_cut || m_toProgram.size() >= static_cast<size_t>(size); };
    if (m_readTimeout.count() < 0) {
        m_received.wait(lock, enough);
    } else {
        m_received.wait_for(lock, m_readTimeout, enough);
    }
    if (m_cut) {
        return 0;
    }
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
        m_toDevice.push_back(Segment{m_baud, std::vector<BYTE>(buffer, buffer + size)});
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

void CMemoryLink::AttachDevice(ILinkDevice* device)
{
    std::unique_lock<std::mutex> lock(m_mutex);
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
        m_toProgram.insert(m_toProgram.end(), data, data + size);
        m_notifyPending = true;
    }
    m_received.notify_all();
    m_wake.notify_all();
    return true;
}

void CMemoryLink::Cut()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cut = true;
        m_toProgram.clear();
        m_toDevice.clear();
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
        m_wake.wait(lock, [&] { return m_stop || !m_toDevice.empty() || m_notifyPending; });
        if (m_stop) {
            return;
        }
        while (!m_toDevice.empty()) {
            Segment segment = std::move(m_toDevice.front());
            m_toDevice.pop_front();
            ILinkDevice* device = m_device;
            if (device == nullptr) {
                continue; // nothing at the other end: the bytes are lost, as on an open line
            }
            m_inDevice = true;
            lock.unlock();
            device->OnLineBytes(segment.bytes.data(), static_cast<int>(segment.bytes.size()),
                                segment.baud);
            lock.lock();
            m_inDevice = false;
            m_idle.notify_all();
        }
        if (m_notifyPending) {
            m_notifyPending = false;
            lock.unlock();
            m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnDataAvailable(); });
            lock.lock();
        }
    }
}
