// Wide-path stream opening on Windows: straight to _wfopen.
#include "framework/core/WideFile.h"

#include <cerrno>
#include <string>

FILE* WideFopen(const wchar_t* path, const char* mode)
{
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path, wideMode.c_str());
}
