// One open virtual cable of the stand-in cable library.
#include "stubs/d2xx/VirtualCable.h"

#include "simdevice/DevicePersonality.h"

#include <algorithm>
#include <vector>

CVirtualCable::CVirtualCable(int index, const CableSetting& setting,
                             std::shared_ptr<IDevicePersonality> device)
    : m_index(index), m_setting(setting)
{
    // The library's default: reads wait until the buffer is full.
    m_link.SetReadTimeout(-1);
    if (m_setting.pacedLatency >= 0) {
        m_link.SetPacing(true, static_cast<int>(m_setting.pacedLatency));
    }
    if (device) {
        m_device = std::make_unique<CVirtualDevice>(m_link, std::move(device));
    }
    m_link.m_pUser = this;
}

// The device uses m_link and must end before it. It is also ended here by hand because m_mutex and
// the event fields are declared after m_device and would otherwise be destroyed first.
CVirtualCable::~CVirtualCable()
{
    Close();
    m_device.reset();
}

void CVirtualCable::Close()
{
    // Set before the cut, so that a read which the cut releases finds Closed() true when it gets
    // back to OnCable and is counted as "@closed".
    m_closed = true;
    m_link.m_pUser = nullptr; // waits for a notification under way: no event is set after this
    m_link.Cut();
}

std::string CVirtualCable::DeviceReport() const
{
    return m_device ? m_device->Personality().StateReport() : std::string();
}

FT_STATUS CVirtualCable::Check() const
{
    return m_link.IsCut() ? FT_IO_ERROR : FT_OK;
}

FT_STATUS CVirtualCable::Read(LPVOID buffer, DWORD size, LPDWORD received)
{
    if (received == nullptr || (buffer == nullptr && size > 0)) {
        return FT_INVALID_PARAMETER;
    }
    *received = 0;
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    // No lock is held, since this may block and Write or GetStatus must still get through. The
    // size is capped because the link takes an int: 0xFFFFFFFF would otherwise become negative.
    const int n = m_link.Read(static_cast<BYTE*>(buffer),
                              static_cast<int>(std::min<DWORD>(size, 0x7FFFFFFF)));
    *received = static_cast<DWORD>(n);
    // Bytes that arrived before a cut are still handed over with FT_OK, and the next call reports
    // the error. No bytes on an intact link is a time-out, which is also FT_OK.
    return n == 0 && m_link.IsCut() ? FT_IO_ERROR : FT_OK;
}

FT_STATUS CVirtualCable::Write(LPVOID buffer, DWORD size, LPDWORD written)
{
    if (written == nullptr || (buffer == nullptr && size > 0)) {
        return FT_INVALID_PARAMETER;
    }
    *written = 0;
    // Held across the send so that m_written stays in step with what went out; two writers cannot
    // both use up the same remainder before a pull. A writer that waited here while another pulled
    // the cable sees the cut.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    long long take = std::min<long long>(size, 0x7FFFFFFF);
    // A shortened write still returns FT_OK; the caller learns of it only from the count in
    // `written`.
    if (m_setting.writeLimit >= 0) {
        take = std::min(take, m_setting.writeLimit);
    }
    bool pull = false;
    // With pullAfter = 10 and 6 bytes already written, a write of 8 is cut to 4 and pulls the
    // cable. A write of exactly 4 pulls it too.
    if (m_setting.pullAfter >= 0 && take >= m_setting.pullAfter - m_written) {
        take = m_setting.pullAfter - m_written;
        pull = true;
    }
    if (take > 0) {
        m_link.Write(static_cast<const BYTE*>(buffer), static_cast<int>(take));
        m_written += take;
    }
    if (pull) {
        // The cut comes after the send, so the last permitted bytes still go out. This call
        // succeeds, and later ones get FT_IO_ERROR.
        m_link.Cut();
    }
    *written = static_cast<DWORD>(take);
    return FT_OK;
}

FT_STATUS CVirtualCable::SetBaudRate(ULONG baud)
{
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    if (baud == 0 || baud > 0x7FFFFFFF) {
        return FT_INVALID_BAUD_RATE;
    }
    return m_link.SetBaudRate(static_cast<int>(baud)) != 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS CVirtualCable::Purge(ULONG mask)
{
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    // Only the receive side is emptied; other bits of the mask are accepted and change nothing.
    if ((mask & FT_PURGE_RX) != 0) {
        // What is already there can be taken without waiting.
        const int waiting = m_link.BytesAvailable();
        if (waiting > 0) {
            std::vector<BYTE> discard(static_cast<size_t>(waiting));
            m_link.Read(discard.data(), waiting);
        }
    }
    return FT_OK;
}

FT_STATUS CVirtualCable::SetTimeouts(ULONG readTimeout)
{
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    // 0 keeps the library's meaning: no time-out.
    m_link.SetReadTimeout(
        readTimeout == 0 ? -1 : static_cast<int>(std::min<ULONG>(readTimeout, 0x7FFFFFFF)));
    return FT_OK;
}

FT_STATUS CVirtualCable::GetQueueStatus(DWORD* received)
{
    if (received == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    *received = 0;
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    *received = static_cast<DWORD>(m_link.BytesAvailable());
    return FT_OK;
}

FT_STATUS CVirtualCable::GetStatus(DWORD* received, DWORD* toSend, DWORD* events)
{
    if (received == nullptr || toSend == nullptr || events == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    *received = 0;
    *toSend = 0;
    *events = 0;
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    *received = static_cast<DWORD>(m_link.BytesAvailable());
    std::lock_guard<std::mutex> lock(m_mutex);
    *events = m_pendingEvents;
    // Reading clears the events, so each is reported once; the lock keeps one that arrives in
    // between from being lost.
    m_pendingEvents = 0;
    return FT_OK;
}

FT_STATUS CVirtualCable::SetEventNotification(DWORD mask, PVOID event)
{
    if (m_link.IsCut()) {
        return FT_IO_ERROR;
    }
    // A zero mask needs no event, which is how a caller switches notification off.
    if (mask != 0 && event == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_eventMask = mask;
    m_event = static_cast<HANDLE>(event);
    // Drops pending events that the new mask no longer asks for, so GetStatus does not report them
    // later.
    m_pendingEvents &= mask;
    return FT_OK;
}

void CVirtualCable::OnDataAvailable()
{
    DWORD bits = FT_EVENT_RXCHAR;
    if (m_setting.modemEvents) {
        bits |= FT_EVENT_MODEM_STATUS;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // With modemEvents set but a mask of FT_EVENT_RXCHAR alone, just that bit is left.
    bits &= m_eventMask;
    if (bits == 0) {
        return;
    }
    // Recorded under the same lock as the signal, so a thread woken by the event finds the bits
    // when it calls GetStatus.
    m_pendingEvents |= bits;
    if (m_event != nullptr) {
        SetEvent(m_event);
    }
}
