// CFile: the open flags and seek origins that the class library's file classes share.
#pragma once

#include "framework/core/Types.h"

// Only the constants live here; CStdioFile is the file class that does the work. The values are
// the class library's, so flags combine and read as usual: CFile::modeRead | CFile::shareDenyWrite.
class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000, // as shareExclusive
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,     // create, or empty an existing file ...
        modeNoTruncate = 0x2000, // ... unless this is given too
        typeText = 0x4000,       // the default of CStdioFile
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };

    static constexpr UINT accessMask = 0x0003;
    static constexpr UINT shareMask = 0x0070;
};
