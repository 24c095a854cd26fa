// A device component's version: product type, a reserved byte, major, minor and build.
#include "Quillon/protocols/VersionRecord.h"

bool IsNewerVersion(const VersionRecord& a, const VersionRecord& b)
{
    if (a.productType != b.productType || a.reserved != b.reserved) {
        return true;
    }
    if (b.major != a.major) {
        return b.major < a.major;
    }
    if (b.minor != a.minor) {
        return b.minor < a.minor;
    }
    return b.build < a.build;
}

bool IsOlderVersion(const VersionRecord& a, const VersionRecord& b)
{
    // Only records of one component compare; IsNewerVersion counts any other as newer.
    return a.productType == b.productType && a.reserved == b.reserved && IsNewerVersion(b, a);
}
