// The simplest device: sends back every byte it hears.
#pragma once

#include "simdevice/DevicePersonality.h"

class CEchoPersonality : public IDevicePersonality
{
public:
    // `baud` 0 echoes at whatever rate the line runs.
    explicit CEchoPersonality(int baud = 0) : m_baud(baud) {}

    int BaudRate() const override { return m_baud; }
    void OnReceive(const BYTE* data, int size, IDeviceOutput& out) override;

private:
    int m_baud;
};
