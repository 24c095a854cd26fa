// A device component's version: product type, a reserved byte, major, minor and build.
#pragma once

#include "framework/core/Types.h"

struct VersionRecord
{
    WORD productType = 0;
    BYTE reserved = 0;
    BYTE major = 0;
    BYTE minor = 0;
    BYTE build = 0;
};

// True when `a` is newer than `b` (major, minor, then build decide), and also whenever the two
// differ in product type or reserved byte: records of different products never count as equal.
bool IsNewerVersion(const VersionRecord& a, const VersionRecord& b);
// True when `a` is older than `b` (major, minor, then build decide; equal is not older); records
// of different products or reserved bytes never are.
bool IsOlderVersion(const VersionRecord& a, const VersionRecord& b);
