// Wide paths to the UTF-8 that POSIX file systems take (POSIX backend only).
#pragma once

#include <string>

// Surrogate pairs are joined first, so the result does not depend on the size of wchar_t.
std::string WidePathToUtf8(const wchar_t* path);
