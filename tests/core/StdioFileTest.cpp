// CStdioFile: Windows text mode on every platform, 8-bit text, exceptions, wide paths, cutting.
#include "framework/core/StdioFile.h"
#include "core/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Files in a folder of the test's own.
class StdioFileTest : public testsupport::TempFolderTest
{};

// Reads to the end of the text and returns the lines without their ends. The line starts with a
// stale text, so the check after the loop shows that the failing ReadString cleared it, even for a
// file without lines.
std::vector<std::wstring> ReadAllLines(CStdioFile& file)
{
    std::vector<std::wstring> lines;
    CString line(L"stale");
    while (file.ReadString(line)) {
        lines.emplace_back(line.GetString());
    }
    EXPECT_TRUE(line.IsEmpty());
    return lines;
}

} // namespace

// In text mode CR LF and LF both end a line, a last line without an end still counts, and 0x1A
// ends the text wherever it stands. In binary mode only LF ends a line, and both CR and 0x1A stay
// in it.
TEST_F(StdioFileTest, ReadingEndsLinesAtCrLfOrLfAndTheTextAt0x1A)
{
    const struct
    {
        // Some literals are split after \x1A because a hex escape takes in every hex digit that
        // follows: in one piece, the "d" of "dle" would become part of the number.
        std::string bytes;
        UINT type;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"a\r\nb\nc", CFile::typeText, {L"a", L"b", L"c"}},
        {"one\r\n\r\n\ntwo\r\n", CFile::typeText, {L"one", L"", L"", L"two"}},
        {"x\ry\r\nend\r", CFile::typeText, {L"x\ry", L"end\r"}}, // a lone CR is text
        {"head\r\n\x1A"
         "tail\r\n",
         CFile::typeText,
         {L"head"}},
        {"mid\x1A"
         "dle\n",
         CFile::typeText,
         {L"mid"}},
        {"\xE9t\xE9\xFF\x80\n", CFile::typeText, {L"\u00e9t\u00e9\u00ff\u0080"}},
        {"", CFile::typeText, {}},
        {"a\r\nb\x1A", CFile::typeBinary, {L"a\r", L"b\x1A"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::wstring name = L"in" + std::to_wstring(index++) + L".ini";
        Put(name, c.bytes);
        CStdioFile file(PathOf(name).c_str(), CFile::modeRead | CFile::shareDenyWrite | c.type);
        // The index was already advanced when the name was made, hence the minus one.
        EXPECT_EQ(c.lines, ReadAllLines(file)) << "case " << index - 1;
    }
}

TEST_F(StdioFileTest, WritingTurnsLfIntoCrLfAndCharactersIntoBytes)
{
    {
        // No type flag is given, and the file is still written in text mode.
        CStdioFile file(PathOf(L"out.ini").c_str(), CFile::modeCreate | CFile::modeWrite);
        file.WriteString(L"[bluetooth]\nname=X\n");
        // The LF gets its CR even when the caller wrote one, so CR LF in the text becomes CR CR LF
        // in the file.
        file.WriteString(L"caf\u00e9\u00ff\r\n");
        file.Close();
    }
    // The characters U+00E9 and U+00FF become the single bytes E9 and FF.
    EXPECT_EQ("[bluetooth]\r\nname=X\r\ncaf\xE9\xFF\r\r\n", Get(L"out.ini"));

    CStdioFile binary(PathOf(L"out.bin").c_str(),
                      CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    binary.WriteString(L"a\nb");
    // Write takes raw bytes with a count, and they follow the text of WriteString in call order.
    // Binary mode adds no CR to either.
    binary.Write("\n\x1A", 2);
    binary.Close();
    EXPECT_EQ("a\nb\n\x1A", Get(L"out.bin"));
}

TEST_F(StdioFileTest, ACharacterAbove255ThrowsDiskFullAndWritesNothingOfThatCall)
{
    // U+0100 is the first character that does not fit in a byte, and U+1F600 takes two units where
    // wchar_t has 16 bits.
    const wchar_t* unwritable[] = {L"bad\u0100\n", L"bad\u20ac\n", L"bad\U0001F600\n"};
    for (const wchar_t* text : unwritable) {
        const std::wstring path = PathOf(L"value.ini");
        CStdioFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.WriteString(L"ok\n");
        try {
            file.WriteString(text);
            // Reached only if WriteString returns, which would mean the character was accepted.
            ADD_FAILURE() << "no exception";
        } catch (CFileException* e) {
            EXPECT_EQ(CFileException::diskFull, e->m_cause);
            EXPECT_STREQ(path.c_str(), e->m_strFileName);
            // The exception arrives as a pointer, and the catcher has to release it with Delete.
            e->Delete();
        }
        file.Close();
        // The letters "bad" would fit in bytes but are missing too, so the text of a call is
        // checked as a whole before anything of it is written. The earlier line stays.
        EXPECT_EQ("ok\r\n", Get(L"value.ini"));
    }
}

TEST_F(StdioFileTest, OpenFailuresReportCauseAndFileName)
{
    Put(L"existing.ini", "x");
    const struct
    {
        std::wstring path;
        UINT flags;
        // Without modeCreate a missing file is not created, even for writing. A missing folder
        // gives badPath instead of fileNotFound. A folder opened as a file gives accessDenied even
        // for reading, although a plain POSIX open would allow that.
        int cause;
    } cases[] = {
        {PathOf(L"missing.ini"), CFile::modeRead, CFileException::fileNotFound},
        {PathOf(L"missing.ini"), CFile::modeReadWrite, CFileException::fileNotFound},
        {PathOf(L"no-such-folder") + static_cast<wchar_t>(fs::path::preferred_separator) +
             L"new.ini",
         CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
        {m_dir.wstring(), CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied},
        {m_dir.wstring(), CFile::modeRead, CFileException::accessDenied},
    };
    for (const auto& c : cases) {
        CStdioFile file;
        CFileException error;
        // Given an error object, Open reports through it and returns false instead of throwing.
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(c.cause, error.m_cause) << CString(c.path.c_str()).GetString();
        EXPECT_STREQ(c.path.c_str(), error.m_strFileName);

        // The opening constructor throws the same, on the heap, for the catcher to delete.
        try {
            CStdioFile thrown(c.path.c_str(), c.flags);
            ADD_FAILURE() << "no exception";
        } catch (CException* e) {
            // Caught by its base class, as a general handler would do, so the cast has to prove
            // the real type.
            auto* fileError = dynamic_cast<CFileException*>(e);
            ASSERT_NE(nullptr, fileError);
            EXPECT_EQ(c.cause, fileError->m_cause);
            EXPECT_STREQ(c.path.c_str(), fileError->m_strFileName);
            // Find returns -1 when the text is absent, so the message must contain the full path.
            EXPECT_NE(-1, e->GetErrorMessage().Find(c.path.c_str()));
            e->Delete();
        }
    }
    EXPECT_EQ("x", Get(L"existing.ini"));
}

TEST_F(StdioFileTest, WidePathsReachTheFileSystemUnchanged)
{
    // The first special character exists in Latin-1, the other two do not, so a detour through
    // 8-bit text would change the name.
    const std::wstring name = L"Einstellungen-\u00e9\u0416\u20ac.ini";
    {
        CStdioFile file(PathOf(name).c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_STREQ(name.c_str(), file.GetFileName());
        file.WriteString(L"k=v\n");
    }
    // The folder is listed as UTF-8, which does not depend on the locale. The comparison also
    // shows that exactly one file was made.
    std::vector<std::u8string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        names.push_back(entry.path().filename().u8string());
    }
    EXPECT_EQ(std::vector<std::u8string>{u8"Einstellungen-\u00e9\u0416\u20ac.ini"}, names);

    CStdioFile file(PathOf(name).c_str(), CFile::modeRead);
    EXPECT_EQ(std::vector<std::wstring>{L"k=v"}, ReadAllLines(file));
}

TEST_F(StdioFileTest, AFileOpenForReadingAndWritingIsRewrittenInPlace)
{
    // The INI document's own file: created empty when missing, kept when present, then read,
    // cut at the start and written anew.
    const UINT flags = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                       CFile::shareDenyWrite | CFile::typeText;
    {
        // The file is missing here, so modeCreate makes it. For doc.ini below, modeNoTruncate
        // keeps the content.
        CStdioFile created(PathOf(L"new.ini").c_str(), flags);
        EXPECT_EQ(0u, created.GetLength());
    }
    EXPECT_TRUE(fs::exists(m_dir / L"new.ini"));

    // The old text is longer than the new one, so bytes left over from it would show in the final
    // comparison.
    Put(L"doc.ini", "[old]\r\nkey=a much longer old value\r\n");
    CStdioFile file(PathOf(L"doc.ini").c_str(), flags);
    EXPECT_EQ(2u, ReadAllLines(file).size());
    // Reading left the position at the end of the file. Without this seek the new text would start
    // there, beyond the cut.
    file.SeekToBegin();
    file.SetLength(0);
    file.WriteString(L"[new]\n");
    file.Flush();
    // "[new]" and LF are 6 characters, but the added CR makes 7 bytes.
    EXPECT_EQ(7u, file.GetLength());
    // Reading straight after writing needs no seek of the caller's.
    file.WriteString(L"k=1\n");
    CString line;
    // The position is behind the text just written, so there is no line to read.
    EXPECT_FALSE(file.ReadString(line));
    file.Close();
    EXPECT_EQ("[new]\r\nk=1\r\n", Get(L"doc.ini"));

    // Without modeNoTruncate, modeCreate empties an existing file on opening.
    CStdioFile truncating(PathOf(L"doc.ini").c_str(), CFile::modeCreate | CFile::modeWrite);
    truncating.Close();
    EXPECT_EQ("", Get(L"doc.ini"));
}

TEST_F(StdioFileTest, ShareModesHoldOnWindows)
{
#if defined(_WIN32)
    Put(L"shared.ini", "x");
    const std::wstring path = PathOf(L"shared.ini");
    // While this file is open, others may read it but not write to it.
    CStdioFile first(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);

    CStdioFile writer;
    CFileException error;
    // The writer denies nothing itself; it is refused because it asks for write access.
    EXPECT_FALSE(writer.Open(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone, &error));
    EXPECT_EQ(CFileException::sharingViolation, error.m_cause);

    CStdioFile reader;
    EXPECT_TRUE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
#else
    GTEST_SKIP() << "POSIX has no share modes";
#endif
}
