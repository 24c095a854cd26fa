// CFileException: a failed file operation, with its cause, the system's error code and the file.
#pragma once

#include "framework/core/Exception.h"

class CFileException : public CException
{
public:
    // Causes, in the class library's order.
    enum Cause
    {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, long osError = -1, const wchar_t* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {}

    // "<cause text>: <file>", for example "The file was not found: C:\x.ini".
    CString GetErrorMessage() const override;

    // The cause for an error code of the operating system (Windows: a GetLastError code; POSIX:
    // an errno value), and for a C run-time errno value.
    static int OsErrorToException(long osError);
    static int ErrnoToException(int errnoValue);

    // Throw a heap exception built from such a code and the file name.
    [[noreturn]] static void ThrowOsError(long osError, const wchar_t* fileName = nullptr);
    [[noreturn]] static void ThrowErrno(int errnoValue, const wchar_t* fileName = nullptr);

    int m_cause;
    long m_lOsError; // -1 when no system error is known
    CString m_strFileName;
};

// Throws `new CFileException(cause, osError, fileName)`.
[[noreturn]] void AfxThrowFileException(int cause, long osError = -1,
                                        const wchar_t* fileName = nullptr);
