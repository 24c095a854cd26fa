// Sibling files and replacing a file on POSIX: O_EXCL creation and rename(2).
#include "Quillon/config/FileReplace.h"

#include "framework/core/posix/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

CString PlatformFolderOf(const wchar_t* path)
{
    const std::wstring text = path != nullptr ? path : L"";
    const std::size_t slash = text.find_last_of(L'/');
    return slash == std::wstring::npos ? CString() : CString(text.substr(0, slash + 1));
}

bool PlatformCreateNewFile(const wchar_t* path, long& osError, bool& exists)
{
    // 0666 as for any file the program makes: the umask decides, as it would for the target.
    const int fd =
        ::open(WidePathToUtf8(path).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        osError = errno;
        exists = errno == EEXIST;
        return false;
    }
    ::close(fd);
    return true;
}

bool PlatformReplaceFile(const wchar_t* source, const wchar_t* target, long& osError)
{
    if (std::rename(WidePathToUtf8(source).c_str(), WidePathToUtf8(target).c_str()) != 0) {
        osError = errno;
        return false;
    }
    return true;
}

void PlatformRemoveFile(const wchar_t* path)
{
    ::unlink(WidePathToUtf8(path).c_str());
}

unsigned PlatformNameSeed()
{
    return static_cast<unsigned>(::getpid()) * 2654435761u ^
           static_cast<unsigned>(std::time(nullptr));
}
