// CException: base of the class library's exceptions, thrown by pointer and deleted by the catcher.
#pragma once

#include "framework/core/CString.h"

// Thrown as `throw new CFileException(...)`; the handler catches the pointer (by its own class or
// as CException*) and calls Delete() when it is done with it.
class CException
{
public:
    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;
    virtual ~CException() = default;

    // Frees the exception; the pointer is invalid afterwards.
    void Delete() { delete this; }

    // A short text that says what failed, fit to show to the user.
    virtual CString GetErrorMessage() const = 0;

protected:
    CException() = default;
};
