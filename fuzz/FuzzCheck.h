// The fuzz targets' checks: a failed one aborts, naming its line, so the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void CheckAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define Check(condition) CheckAt((condition), __LINE__)
