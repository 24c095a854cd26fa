// The simplest device: sends back every byte it hears.
#include "simdevice/EchoPersonality.h"

#include "simdevice/DeviceOutput.h"

void CEchoPersonality::OnReceive(const BYTE* data, int size, IDeviceOutput& out)
{
    out.Send(data, size);
}
