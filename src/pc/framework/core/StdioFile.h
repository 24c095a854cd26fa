// CStdioFile: a file read and written as 8-bit text with Windows line ends, or as plain bytes.
#pragma once

#include "framework/core/CString.h"
#include "framework/core/File.h"
#include "framework/core/FileException.h"

#include <cstdint>
#include <cstdio>

// Text mode (the default; typeBinary turns it off) behaves as Windows text mode on every
// platform, done here rather than by the C library: on reading, CR LF and a lone LF end a line
// and a 0x1A byte ends the text; on writing, LF becomes CR LF. Text is 8-bit: byte n is
// character n. Share modes apply where the platform has them (Windows); paths are wide on every
// platform (UTF-8 on POSIX). Failures throw a heap CFileException; the catcher deletes it.
class CStdioFile : public CFile
{
public:
    CStdioFile() = default;
    // Opens as Open does and throws the CFileException that Open would report.
    CStdioFile(const wchar_t* path, UINT flags);
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;
    // Closes as Abort does: a destructor cannot report a failed flush, so call Close (or Flush)
    // first where the data matters.
    virtual ~CStdioFile();

    // Opens `path` with CFile flags; a file still open is abandoned first. On failure: false, no
    // file open, and `error` (when given) holds the cause, the system's code and the path.
    virtual bool Open(const wchar_t* path, UINT flags, CFileException* error = nullptr);
    // Flushes and closes; throws diskFull when buffered data could not be written (the file is
    // closed all the same). Does nothing when no file is open.
    virtual void Close();
    // Closes and ignores every error: for destructors and clean-up after a failure.
    virtual void Abort();

    bool IsOpen() const { return m_pStream != nullptr; }

    // Reads the next line without its line end into `line`; false (and `line` empty) at the end
    // of the text. A read error throws.
    virtual bool ReadString(CString& line);
    // Writes `text` (LF as CR LF in text mode). A character above 255 throws diskFull before any
    // byte of this call is written; a failed write throws diskFull too.
    virtual void WriteString(const wchar_t* text);

    // Bytes, with the same line-end handling as the text operations in text mode. Read returns
    // the number delivered (0 at the end); a failure throws.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* data, UINT count);

    // Positions are byte offsets in the file. Seek throws badSeek and returns the new position.
    virtual std::uint64_t Seek(std::int64_t offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    virtual std::uint64_t GetLength() const;
    // Cuts (or extends) the file to `length` bytes and moves to that position; a failure throws
    // the exception for the system's error code.
    virtual void SetLength(std::uint64_t length);
    virtual void Flush();

    // The path as given to Open, and its last component.
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

protected:
    FILE* m_pStream = nullptr; // binary C stream; null while closed
    int m_hFile = -1;          // its C run-time descriptor; -1 while closed
    CString m_strFileName;

private:
    enum class LastAccess
    {
        None,
        Read,
        Write
    };

    void RequireOpen() const;
    void PrepareRead();
    void PrepareWrite();
    int NextChar();
    void ThrowIfReadError();
    void WriteBytes(const char* data, std::size_t count);
    void Forget();

    bool m_text = true;
    bool m_textEnded = false; // a 0x1A byte was read in text mode
    mutable LastAccess m_lastAccess = LastAccess::None;
};
