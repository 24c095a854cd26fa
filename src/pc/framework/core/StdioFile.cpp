// CStdioFile: Windows text mode over a binary C stream, the same on every platform.
#include "framework/core/StdioFile.h"

#include "framework/core/StdioFilePlatform.h"

#include <memory>
#include <string>

namespace {

// Reads and writes files through a C stream opened in binary, translating line ends and the
// end-of-text byte here. Reading runs PrepareRead, then NextChar or fread, then ThrowIfReadError;
// writing runs PrepareWrite, builds the bytes and hands them to WriteBytes. The Prepare steps come
// first because they reject a closed file and use m_lastAccess to switch the stream's direction.
// Open sets up the shared state and Forget resets it once the stream is closed.
constexpr int kEndOfText = 0x1A;

int SeekOrigin(UINT from)
{
    switch (from) {
    case CFile::current:
        return SEEK_CUR;
    case CFile::end:
        return SEEK_END;
    default:
        return SEEK_SET;
    }
}

} // namespace

CStdioFile::CStdioFile(const wchar_t* path, UINT flags)
{
    // Owned by the unique_ptr until release() hands it to whoever catches the pointer, so a
    // successful open frees it here.
    auto error = std::make_unique<CFileException>();
    if (!Open(path, flags, error.get())) {
        throw error.release();
    }
}

CStdioFile::~CStdioFile()
{
    // During destruction this virtual call runs CStdioFile's own Abort, not an override in a
    // derived class.
    Abort();
}

bool CStdioFile::Open(const wchar_t* path, UINT flags, CFileException* error)
{
    Abort();
    StreamOpenResult opened;
    if (path == nullptr || *path == 0) {
        opened.cause = CFileException::badPath;
    } else {
        opened = PlatformOpenStream(path, flags);
    }
    if (opened.stream == nullptr) {
        if (error != nullptr) {
            error->m_cause = opened.cause;
            error->m_lOsError = opened.osError;
            error->m_strFileName = path;
        }
        return false;
    }
    m_pStream = opened.stream;
    m_hFile = opened.descriptor;
    m_strFileName = path;
    // Only typeBinary decides the mode; typeText isn't tested, so giving both flags opens the file
    // as binary.
    m_text = (flags & typeBinary) == 0;
    m_textEnded = false;
    m_lastAccess = LastAccess::None;
    return true;
}

void CStdioFile::Forget()
{
    m_pStream = nullptr;
    m_hFile = -1;
    m_textEnded = false;
    m_lastAccess = LastAccess::None;
}

void CStdioFile::Close()
{
    if (m_pStream == nullptr) {
        return;
    }
    const int result = std::fclose(m_pStream);
    // The error code is fetched right after fclose, before another call can replace it. Forget
    // then runs even on failure, because the stream is gone after fclose whatever it returns, and
    // a second fclose on it would be undefined.
    const long osError = result != 0 ? PlatformStreamError() : 0;
    Forget();
    if (result != 0) {
        AfxThrowFileException(CFileException::diskFull, osError, m_strFileName);
    }
}

void CStdioFile::Abort()
{
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        Forget();
    }
}

void CStdioFile::RequireOpen() const
{
    if (m_pStream == nullptr) {
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    }
}

// The C library demands a flush or a seek between writing and reading on one stream; callers
// of the class library never had to think about it, so do it here.
void CStdioFile::PrepareRead()
{
    RequireOpen();
    if (m_lastAccess == LastAccess::Write && std::fflush(m_pStream) != 0) {
        AfxThrowFileException(CFileException::diskFull, PlatformStreamError(), m_strFileName);
    }
    m_lastAccess = LastAccess::Read;
}

void CStdioFile::PrepareWrite()
{
    RequireOpen();
    // Seeking by 0 from the current position moves nothing but counts as the repositioning that C
    // requires between a read and a write.
    if (m_lastAccess == LastAccess::Read && !PlatformSeekStream(m_pStream, 0, SEEK_CUR)) {
        AfxThrowFileException(CFileException::badSeek, PlatformStreamError(), m_strFileName);
    }
    m_lastAccess = LastAccess::Write;
}

// The next character of the file (0..255) or EOF, with text-mode line ends and end of text.
int CStdioFile::NextChar()
{
    // Stays at the end until Seek, SetLength or a new Open clears the flag.
    if (m_textEnded) {
        return EOF;
    }
    const int c = std::getc(m_pStream);
    // Binary mode passes bytes through unchanged, so ReadString still splits at LF there but
    // leaves a preceding CR in the line.
    if (c == EOF || !m_text) {
        return c;
    }
    if (c == kEndOfText) {
        std::ungetc(c, m_pStream); // the position stays at the mark, as on Windows
        m_textEnded = true;
        return EOF;
    }
    // Only CR LF collapses to LF. For the bytes CR, 'b' the 'b' is pushed back, this call returns
    // the CR and the next one returns 'b'.
    if (c == '\r') {
        const int next = std::getc(m_pStream);
        if (next == '\n') {
            return '\n';
        }
        if (next != EOF) {
            std::ungetc(next, m_pStream);
        }
    }
    return c;
}

void CStdioFile::ThrowIfReadError()
{
    // EOF from NextChar can mean the end of the file, the end-of-text mark or a failed read; the
    // stream's error flag singles out the last. It is cleared before throwing so that a later read
    // isn't blamed for this failure.
    if (std::ferror(m_pStream) != 0) {
        const long osError = PlatformStreamError();
        std::clearerr(m_pStream);
        AfxThrowFileException(CFileException::genericException, osError, m_strFileName);
    }
}

// The text "A", LF, LF, "B" gives "A", an empty line and "B", each with true, and then false.
// `any` is what lets a last line without a line end count. On a read error `line` keeps its old
// value, as it is assigned after the check.
bool CStdioFile::ReadString(CString& line)
{
    PrepareRead();
    std::wstring text;
    bool any = false;
    for (;;) {
        const int c = NextChar();
        if (c == EOF) {
            break;
        }
        any = true;
        if (c == '\n') {
            line = CString(std::move(text));
            return true;
        }
        text += static_cast<wchar_t>(c);
    }
    ThrowIfReadError();
    line = CString(std::move(text));
    return any;
}

void CStdioFile::WriteString(const wchar_t* text)
{
    PrepareWrite();
    if (text == nullptr) {
        return;
    }
    std::string bytes;
    for (const wchar_t* p = text; *p != 0; ++p) {
        // Where wchar_t is signed, a negative value becomes a large unsigned one here and fails
        // the range check too.
        const auto c = static_cast<std::uint32_t>(*p);
        if (c > 0xFF) {
            AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
        }
        // Each LF gets a CR whatever precedes it, so text that already holds CR LF is written as
        // CR CR LF.
        if (c == '\n' && m_text) {
            bytes += '\r';
        }
        bytes += static_cast<char>(c);
    }
    WriteBytes(bytes.data(), bytes.size());
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    PrepareRead();
    auto* out = static_cast<unsigned char*>(buffer);
    // Counts delivered bytes, not file bytes: in text mode 'a', CR, LF, 'b' fills a count of 3
    // while the position moves by 4.
    UINT done = 0;
    if (!m_text) {
        done = static_cast<UINT>(std::fread(out, 1, count, m_pStream));
    } else {
        while (done < count) {
            const int c = NextChar();
            if (c == EOF) {
                break;
            }
            out[done++] = static_cast<unsigned char>(c);
        }
    }
    if (done < count) {
        ThrowIfReadError();
    }
    return done;
}

void CStdioFile::Write(const void* data, UINT count)
{
    PrepareWrite();
    const auto* in = static_cast<const char*>(data);
    if (!m_text) {
        WriteBytes(in, count);
        return;
    }
    std::string bytes;
    bytes.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        if (in[i] == '\n') {
            bytes += '\r';
        }
        bytes += in[i];
    }
    WriteBytes(bytes.data(), bytes.size());
}

void CStdioFile::WriteBytes(const char* data, std::size_t count)
{
    if (count != 0 && std::fwrite(data, 1, count, m_pStream) != count) {
        const long osError = PlatformStreamError();
        // Reads and writes share one error flag, so leaving it set would make a later
        // ThrowIfReadError report this write.
        std::clearerr(m_pStream);
        AfxThrowFileException(CFileException::diskFull, osError, m_strFileName);
    }
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, UINT from)
{
    RequireOpen();
    if (!PlatformSeekStream(m_pStream, offset, SeekOrigin(from))) {
        AfxThrowFileException(CFileException::badSeek, PlatformStreamError(), m_strFileName);
    }
    // The new position may lie before the end-of-text mark, so reading is allowed again; None fits
    // because a seek lets either a read or a write follow.
    m_textEnded = false;
    m_lastAccess = LastAccess::None;
    const std::int64_t position = PlatformTellStream(m_pStream);
    if (position < 0) {
        AfxThrowFileException(CFileException::badSeek, PlatformStreamError(), m_strFileName);
    }
    return static_cast<std::uint64_t>(position);
}

std::uint64_t CStdioFile::GetLength() const
{
    RequireOpen();
    // Measures by seeking to the end and back. m_textEnded is left alone because the position ends
    // up where it was.
    const std::int64_t position = PlatformTellStream(m_pStream);
    if (position < 0 || !PlatformSeekStream(m_pStream, 0, SEEK_END)) {
        AfxThrowFileException(CFileException::badSeek, PlatformStreamError(), m_strFileName);
    }
    const std::int64_t length = PlatformTellStream(m_pStream);
    // Back to where the caller was; a pending look-ahead byte is part of `position` already.
    const bool restored = PlatformSeekStream(m_pStream, position, SEEK_SET);
    m_lastAccess = LastAccess::None;
    // Tested after the move back, so a failed length query still tries to restore the caller's
    // position.
    if (length < 0 || !restored) {
        AfxThrowFileException(CFileException::badSeek, PlatformStreamError(), m_strFileName);
    }
    return static_cast<std::uint64_t>(length);
}

void CStdioFile::SetLength(std::uint64_t length)
{
    // PlatformSetStreamLength expects a flushed stream; bytes still buffered could otherwise land
    // after the cut.
    if (m_lastAccess == LastAccess::Write) {
        Flush();
    }
    RequireOpen();
    long osError = 0;
    if (!PlatformSetStreamLength(m_pStream, static_cast<std::int64_t>(length), osError)) {
        CFileException::ThrowOsError(osError, m_strFileName);
    }
    m_textEnded = false;
    m_lastAccess = LastAccess::None;
}

void CStdioFile::Flush()
{
    RequireOpen();
    if (std::fflush(m_pStream) != 0) {
        AfxThrowFileException(CFileException::diskFull, PlatformStreamError(), m_strFileName);
    }
}

CString CStdioFile::GetFileName() const
{
    const std::wstring& path = m_strFileName.Str();
    // Both separators count on every platform: "a\b/c.txt" gives "c.txt", a path without either
    // comes back whole, and one ending in a separator gives empty text.
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? m_strFileName : CString(path.substr(slash + 1));
}
