// C streams opened by wide path, the same way on both platforms.
#pragma once

#include <cstdio>

// Opens `path` with the fopen-style `mode` ("rb", "wb", "r+b", ...). On Windows the path goes to
// the wide file API unchanged; on POSIX it is encoded as UTF-8 (surrogate pairs joined, so the
// result does not depend on the size of wchar_t). Returns nullptr and leaves errno set on failure.
FILE* WideFopen(const wchar_t* path, const char* mode);
