// CMessageException: an exception that carries nothing but the text of what failed.
#pragma once

#include "framework/core/Exception.h"

// For failures that have no cause code of their own, for example an INI key line before the first
// section ("Key could not be created"). Thrown by pointer like every CException.
class CMessageException : public CException
{
public:
    explicit CMessageException(const wchar_t* message) : m_message(message) {}

    CString GetErrorMessage() const override { return m_message; }

    CString m_message;
};
