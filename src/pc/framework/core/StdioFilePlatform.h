// The seam under CStdioFile: what posix/ and win32/ each implement for it.
#pragma once

// Opening by wide path with share modes, cutting, 64-bit positions and the system's error codes.

#include "framework/core/Types.h"

#include <cstdint>
#include <cstdio>

struct StreamOpenResult
{
    FILE* stream = nullptr; // a binary stream; text mode is done above this seam
    int descriptor = -1;    // its C run-time descriptor
    long osError = -1;      // on failure: the system's error code ...
    int cause = 0;          // ... and its CFileException cause
};

// Opens `path` with the CFile access, share and create flags.
StreamOpenResult PlatformOpenStream(const wchar_t* path, UINT flags);

// Sets the length of the flushed `stream`'s file and moves the stream to that length. On failure
// returns false with the system's error code in `osError`.
bool PlatformSetStreamLength(FILE* stream, std::int64_t length, long& osError);

bool PlatformSeekStream(FILE* stream, std::int64_t offset, int origin);
std::int64_t PlatformTellStream(FILE* stream); // -1 on failure

// The system's error code after a C stream call failed (POSIX: errno; Windows: _doserrno).
long PlatformStreamError();
