// CStdioFile's Windows part: CreateFileW with share modes under a C stream, GetLastError causes.
#include "framework/core/StdioFilePlatform.h"

#include "framework/core/File.h"
#include "framework/core/FileException.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

// Opens, resizes and positions C streams that sit on Win32 file handles. PlatformOpenStream turns
// the CFile flags into CreateFileW arguments, then wraps the handle in a CRT descriptor and that
// in a FILE, so each layer owns the one below it. When CreateFileW fails, its error code is kept
// in the result and mapped here to a CFileException cause, several system codes sharing one cause.
// The other functions work on the open stream and report failure by their return value.
int CFileException::OsErrorToException(long osError)
{
    switch (static_cast<DWORD>(osError)) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

StreamOpenResult PlatformOpenStream(const wchar_t* path, UINT flags)
{
    StreamOpenResult result;

    DWORD access = GENERIC_READ;
    int oflag = _O_RDONLY;
    const char* mode = "rb";
    switch (flags & CFile::accessMask) {
    case CFile::modeWrite:
        access = GENERIC_WRITE;
        oflag = _O_WRONLY;
        mode = "wb"; // _fdopen never truncates; the disposition below decides
        break;
    case CFile::modeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        oflag = _O_RDWR;
        mode = "r+b";
        break;
    default:
        break;
    }

    DWORD share = 0; // shareExclusive and shareCompat
    switch (flags & CFile::shareMask) {
    case CFile::shareDenyWrite:
        // The share flags name what other openers may still do, so denying them writing leaves
        // them reading.
        share = FILE_SHARE_READ;
        break;
    case CFile::shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case CFile::shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:
        break;
    }

    DWORD disposition = OPEN_EXISTING;
    if ((flags & CFile::modeCreate) != 0) {
        // Both create a missing file; OPEN_ALWAYS keeps the contents of an existing one and
        // CREATE_ALWAYS empties it. Without modeCreate a missing file is an error.
        disposition = (flags & CFile::modeNoTruncate) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS;
    }

    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE}; // not inherited
    HANDLE handle =
        ::CreateFileW(path, access, share, &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Read straight after the failed call, because a later system call may overwrite the
        // thread's last error.
        const DWORD error = ::GetLastError();
        result.osError = static_cast<long>(error);
        result.cause = CFileException::OsErrorToException(result.osError);
        return result;
    }
    // On success the descriptor owns the handle, so from here on the handle must not be closed
    // directly. _O_BINARY keeps the CRT from translating line ends, so offsets count real bytes.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), oflag | _O_BINARY);
    if (fd == -1) {
        ::CloseHandle(handle);
    } else if (FILE* stream = _fdopen(fd, mode)) {
        result.stream = stream;
        result.descriptor = fd;
        result.osError = 0;
        result.cause = CFileException::none;
        return result;
    } else {
        // Closes the underlying handle too; a CloseHandle as well would close it twice.
        _close(fd);
    }
    // Reached only when the file itself opened but the CRT gave no descriptor or stream for it;
    // both cases get this one fixed cause.
    result.osError = ERROR_TOO_MANY_OPEN_FILES;
    result.cause = CFileException::tooManyOpenFiles;
    return result;
}

bool PlatformSetStreamLength(FILE* stream, std::int64_t length, long& osError)
{
    // SetEndOfFile cuts or extends the file at the handle's current position, so the pointer has
    // to be moved to the new length first. osError is written only on failure.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER position;
    position.QuadPart = length;
    if (handle == INVALID_HANDLE_VALUE ||
        !::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
        osError = static_cast<long>(::GetLastError());
        return false;
    }
    // The stream must learn the handle's new position.
    if (_fseeki64(stream, length, SEEK_SET) != 0) {
        osError = static_cast<long>(::GetLastError());
        return false;
    }
    return true;
}

bool PlatformSeekStream(FILE* stream, std::int64_t offset, int origin)
{
    return _fseeki64(stream, offset, origin) == 0;
}

std::int64_t PlatformTellStream(FILE* stream)
{
    return _ftelli64(stream);
}

long PlatformStreamError()
{
    // _doserrno holds the system code behind the CRT's last error; -1 stands in when it is 0, so
    // the result is never 0.
    return _doserrno != 0 ? static_cast<long>(_doserrno) : -1;
}
