// ZavDeviceInfo: the Zav driver's record of the connected device, shared across its threads.
#pragma once

#include "framework/core/Sync.h"
#include "framework/core/Types.h"

// The driver's record of the connected device. The worker sets the product type from the first
// software-version record, the link's connection reports clear it, pages read it: each under the
// record's lock, so that a reader sees the type together with whether the device has sent it.
class ZavDeviceInfo
{
public:
    void SetProductType(WORD type);
    // Type 0 and unknown: a new connection may lead to another device.
    void ClearProductType();
    // The product type (0 while unknown); true once the device has reported it since the record
    // was last cleared.
    bool GetProductType(WORD* type) const;
    WORD ProductType() const;

private:
    mutable CCriticalSection m_lock;
    WORD m_productType = 0;
    bool m_known = false;
};
