// The virtual Talvenex device: a personality attached to the device end of a memory link.
#include "simdevice/VirtualDevice.h"

#include "simdevice/DevicePersonality.h"
#include "simdevice/MemoryLink.h"

CVirtualDevice::CVirtualDevice(CMemoryLink& link, std::shared_ptr<IDevicePersonality> personality)
    : m_link(link), m_personality(std::move(personality))
{
    // The link can deliver from here on, so m_personality is already set.
    m_link.AttachDevice(this);
}

CVirtualDevice::~CVirtualDevice()
{
    // The link goes first: once AttachDevice returns, no delivery can hand this output to the
    // personality again.
    m_link.AttachDevice(nullptr);
    m_personality->Detach(*this);
}

void CVirtualDevice::OnLineBytes(const BYTE* data, int size, int baud)
{
    if (Hears(baud)) {
        m_personality->OnReceive(data, size, *this);
    }
}

void CVirtualDevice::Send(const BYTE* data, int size)
{
    if (Hears(m_link.LineRate())) {
        m_link.SendToProgram(data, size);
    }
}

bool CVirtualDevice::Hears(int baud) const
{
    // A rate of 0 hears every line; 19200 hears only bytes written at 19200.
    const int rate = m_personality->BaudRate();
    return rate == 0 || rate == baud;
}
