// The virtual Talvenex device: a personality attached to the device end of a memory link.
#pragma once

#include "simdevice/DeviceOutput.h"
#include "simdevice/LinkDevice.h"

#include <memory>

class CMemoryLink;
class IDevicePersonality;

// Bytes written at a rate other than the personality's reach it as line noise and are dropped
// here, and its answers are lost while the line runs at another rate: a device answers only at
// the rate it speaks. The link must outlive the device.
class CVirtualDevice : public ILinkDevice, public IDeviceOutput
{
public:
    // The personality may be shared: a device that outlives its cable is attached to the next.
    CVirtualDevice(CMemoryLink& link, std::shared_ptr<IDevicePersonality> personality);
    // Detaches from the link, waiting for a delivery under way, and from the personality.
    ~CVirtualDevice() override;

    CVirtualDevice(const CVirtualDevice&) = delete;
    CVirtualDevice& operator=(const CVirtualDevice&) = delete;

    void OnLineBytes(const BYTE* data, int size, int baud) override;
    void Send(const BYTE* data, int size) override;

    IDevicePersonality& Personality() { return *m_personality; }

private:
    bool Hears(int baud) const;

    CMemoryLink& m_link;
    std::shared_ptr<IDevicePersonality> m_personality;
};
