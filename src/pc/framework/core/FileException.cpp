// CFileException: texts, the errno mapping and the throw helpers (the OS mapping is per platform).
#include "framework/core/FileException.h"

#include <cerrno>

// Turns failure codes into CFileException causes, causes into a sentence for the user, and throws
// the result on the heap. ThrowErrno and ThrowOsError map their code to a cause first and keep the
// raw code in the exception; AfxThrowFileException takes the cause as given. Each throws a
// pointer, so the handler that catches it has to call Delete().
CString CFileException::GetErrorMessage() const
{
    // m_cause is a plain public int, so it can hold a value outside the enum; that value and
    // genericException both keep this text.
    const wchar_t* text = L"An unknown error occurred while accessing the file";
    switch (m_cause) {
    case none:
        text = L"No error occurred";
        break;
    case fileNotFound:
        text = L"The file was not found";
        break;
    case badPath:
        text = L"The path is invalid or a folder of it is missing";
        break;
    case tooManyOpenFiles:
        text = L"Too many files are open";
        break;
    case accessDenied:
        text = L"Access to the file was denied";
        break;
    case invalidFile:
        text = L"The file handle is invalid";
        break;
    case removeCurrentDir:
        text = L"The current folder cannot be removed";
        break;
    case directoryFull:
        text = L"The folder is full";
        break;
    case badSeek:
        text = L"The file position could not be set";
        break;
    case hardIO:
        text = L"A hardware error occurred";
        break;
    case sharingViolation:
        text = L"The file is in use by another program";
        break;
    case lockViolation:
        text = L"A locked region of the file was accessed";
        break;
    case diskFull:
        text = L"The file could not be written (disk full or text not writable)";
        break;
    case endOfFile:
        text = L"The end of the file was reached";
        break;
    default:
        break;
    }
    CString message(text);
    // A null file name was stored as empty text by the constructor, so the message then ends
    // without a dangling colon.
    if (!m_strFileName.IsEmpty()) {
        message += L": ";
        message += m_strFileName;
    }
    return message;
}

// Several errno values share one cause: ENOTDIR and ENAMETOOLONG both give badPath, for example. A
// value without a case becomes genericException, never none, so an unknown failure isn't reported
// as success.
int CFileException::ErrnoToException(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
#ifdef EROFS
    case EROFS:
#endif
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
#ifdef ETXTBSY
    case ETXTBSY:
#endif
    case EBUSY:
        return sharingViolation;
#ifdef EDEADLK
    case EDEADLK:
#endif
        return lockViolation;
    case ENOSPC:
    case EFBIG:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return diskFull;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(long osError, const wchar_t* fileName)
{
    throw new CFileException(OsErrorToException(osError), osError, fileName);
}

// The unmapped errno value goes into m_lOsError, since the cause alone can't tell EACCES from
// EEXIST.
void CFileException::ThrowErrno(int errnoValue, const wchar_t* fileName)
{
    throw new CFileException(ErrnoToException(errnoValue), errnoValue, fileName);
}

void AfxThrowFileException(int cause, long osError, const wchar_t* fileName)
{
    throw new CFileException(cause, osError, fileName);
}
