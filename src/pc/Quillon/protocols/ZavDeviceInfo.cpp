// ZavDeviceInfo: the product type and whether it is known, under one lock.
#include "Quillon/protocols/ZavDeviceInfo.h"

void ZavDeviceInfo::SetProductType(WORD type)
{
    CSingleLock lock(&m_lock, true);
    m_productType = type;
    m_known = true;
}

void ZavDeviceInfo::ClearProductType()
{
    CSingleLock lock(&m_lock, true);
    m_productType = 0;
    m_known = false;
}

bool ZavDeviceInfo::GetProductType(WORD* type) const
{
    CSingleLock lock(&m_lock, true);
    *type = m_productType;
    return m_known;
}

WORD ZavDeviceInfo::ProductType() const
{
    WORD type = 0;
    GetProductType(&type);
    return type;
}
