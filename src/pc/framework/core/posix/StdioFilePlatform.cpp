// CStdioFile's POSIX part: open(2) by UTF-8 path, ftruncate, 64-bit positions, errno causes.
#include "framework/core/StdioFilePlatform.h"

#include "framework/core/File.h"
#include "framework/core/FileException.h"
#include "framework/core/posix/Utf8Path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Windows tells a missing folder (badPath) from a missing file; ENOENT covers both, so look.
int OpenFailureCause(int error, const std::string& path)
{
    if (error == ENOENT) {
        const std::size_t slash = path.find_last_of('/');
        const std::string parent =
            slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
        if (!IsDirectory(parent)) {
            return CFileException::badPath;
        }
    }
    return CFileException::ErrnoToException(error);
}

} // namespace

int CFileException::OsErrorToException(long osError)
{
    return ErrnoToException(static_cast<int>(osError));
}

StreamOpenResult PlatformOpenStream(const wchar_t* path, UINT flags)
{
    StreamOpenResult result;
    const std::string utf8 = WidePathToUtf8(path);

    int oflags = O_CLOEXEC;
    const char* mode = "rb";
    switch (flags & CFile::accessMask) {
    case CFile::modeWrite:
        oflags |= O_WRONLY;
        mode = "wb"; // fdopen never truncates; O_TRUNC below decides
        break;
    case CFile::modeReadWrite:
        oflags |= O_RDWR;
        mode = "r+b";
        break;
    default:
        oflags |= O_RDONLY;
        break;
    }
    if ((flags & CFile::modeCreate) != 0) {
        oflags |= O_CREAT;
        if ((flags & CFile::modeNoTruncate) == 0) {
            oflags |= O_TRUNC;
        }
    }
    // No share modes on POSIX: the share flags are accepted and have no effect.

    const int fd = ::open(utf8.c_str(), oflags, 0666);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // A folder opens for reading here but never on Windows; refuse it the same way.
        struct stat info
        {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            error = EISDIR;
        } else if (FILE* stream = ::fdopen(fd, mode)) {
            result.stream = stream;
            result.descriptor = fd;
            result.osError = 0;
            result.cause = CFileException::none;
            return result;
        } else {
            error = errno;
        }
        ::close(fd);
    }
    result.osError = error;
    result.cause = OpenFailureCause(error, utf8);
    return result;
}

bool PlatformSetStreamLength(FILE* stream, std::int64_t length, long& osError)
{
    if (::ftruncate(::fileno(stream), static_cast<off_t>(length)) != 0) {
        osError = errno;
        return false;
    }
    if (::fseeko(stream, static_cast<off_t>(length), SEEK_SET) != 0) {
        osError = errno;
        return false;
    }
    return true;
}

bool PlatformSeekStream(FILE* stream, std::int64_t offset, int origin)
{
    return ::fseeko(stream, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t PlatformTellStream(FILE* stream)
{
    return static_cast<std::int64_t>(::ftello(stream));
}

long PlatformStreamError()
{
    return errno != 0 ? errno : -1;
}
