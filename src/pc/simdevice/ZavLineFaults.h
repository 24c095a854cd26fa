// The faults the virtual Zav device puts on its line: corrupted bytes both ways, and a drop or a
// cancel at byte N of a transfer.
#pragma once

#include "framework/core/Types.h"
#include "simdevice/ZavDeviceSettings.h"

#include <vector>

// Reads the fault settings at every call, so that a change while the device runs counts at once.
// Not thread-safe: its owner's lock guards it.
class CZavLineFaults
{
public:
    enum class Fault
    {
        None,
        Drop,
        Cancel,
    };

    explicit CZavLineFaults(const ZavDeviceSettings& settings) : m_settings(settings) {}

    // Flips a bit of every Nth byte heard (corruptEveryHeard) or sent (corruptEverySent), counted
    // over the device's life.
    void CorruptHeard(std::vector<BYTE>& bytes);
    void CorruptSent(std::vector<BYTE>& bytes);

    // A transfer was accepted: its bytes, both directions, are counted from 0.
    void BeginTransfer() { m_transferBytes = 0; }
    // Counts `count` bytes of the transfer; false once a fault is pending, the one these bytes
    // reach (dropAtByte, cancelAtByte, whichever comes first) or one before.
    bool Count(long long count);
    // Counts as Count does; how many of the `count` bytes may pass on: all while no fault is
    // pending, else those before the fault's byte.
    long long CountPassing(long long count);

    Fault Pending() const { return m_pending; }
    // The pending fault has been dealt with.
    void Clear() { m_pending = Fault::None; }

private:
    const ZavDeviceSettings& m_settings;
    long long m_transferBytes = 0;
    Fault m_pending = Fault::None;
    unsigned long long m_heardCount = 0;
    unsigned long long m_sentCount = 0;
};
