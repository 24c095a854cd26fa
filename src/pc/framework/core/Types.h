// The class library's basic integer types and constants, compatible with <windows.h>.
#pragma once

#include <cstdint>

// On Windows these are exactly the typedefs and macro spellings of the platform headers, so that
// this header and <windows.h> can be included in either order without a clash or a warning.
typedef unsigned char BYTE;
typedef unsigned short WORD;
#if defined(_WIN32)
typedef unsigned long DWORD;
#else
typedef std::uint32_t DWORD;
#endif
typedef unsigned int UINT;
typedef int BOOL;

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

// A time-out that never ends, in milliseconds (spelled as MinGW's winbase.h spells it).
#ifndef INFINITE
#define INFINITE 0xffffffff
#endif

static_assert(sizeof(DWORD) == 4, "DWORD is 32 bits on every platform");
