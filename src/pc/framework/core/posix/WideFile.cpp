// Wide-path stream opening on POSIX: the path is encoded as UTF-8 for the file system.
#include "framework/core/WideFile.h"

#include "framework/core/posix/Utf8Path.h"

#include <cerrno>

FILE* WideFopen(const wchar_t* path, const char* mode)
{
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(WidePathToUtf8(path).c_str(), mode);
}
