// CIniFile: file texts against documents and saved bytes, look-ups, failures and safe saving.
#include "Quillon/config/IniFile.h"
#include "framework/core/MessageException.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Keys = std::vector<std::pair<std::wstring, std::wstring>>;
using Document = std::vector<std::pair<std::wstring, Keys>>;

// Exercises the ini document from text to memory and back to bytes, with real files in a temporary
// folder. Dump flattens a document into nested pairs, so a test can compare sections, keys, values
// and their order in one expectation. A subclass swaps the file used for saving for one that fails
// at a chosen step, which shows that the old target survives a failed save. Other tests cover
// look-up rules, renaming, missing files and saving over the document's own file.
Document Dump(const CIniFile& ini)
{
    Document document;
    for (const auto& section : ini.m_sections) {
        Keys keys;
        for (const auto& key : section->m_keys) {
            keys.emplace_back(key->GetName().Str(), key->GetValue().Str());
        }
        document.emplace_back(section->GetName().Str(), keys);
    }
    return document;
}

// A file that fails at its n-th write, at its flush or at its close, as a full card would.
class CFailingFile : public CStdioFile
{
public:
    enum class Step
    {
        Write,
        Flush,
        Close
    };
    // The count picks the write that fails: with 4, three writes succeed and the fourth throws.
    // With 0 the countdown goes to -1 and past it, so no write fails.
    CFailingFile(Step step, int writes) : m_step(step), m_writesLeft(writes) {}

    void Write(const void* data, UINT count) override
    {
        if (m_step == Step::Write && --m_writesLeft == 0) {
            CStdioFile::Write(data, count / 2); // half a line reaches the disk
            AfxThrowFileException(CFileException::diskFull, 28, GetFilePath());
        }
        CStdioFile::Write(data, count);
    }
    // The real flush comes first, so the data has been written by the time the failure is
    // reported.
    void Flush() override
    {
        CStdioFile::Flush();
        if (m_step == Step::Flush) {
            AfxThrowFileException(CFileException::diskFull, 28, GetFilePath());
        }
    }
    // The real file is closed before the exception leaves, so a failing close still leaves no open
    // handle that could get in the way of removing the file.
    void Close() override
    {
        CStdioFile::Close();
        if (m_step == Step::Close) {
            AfxThrowFileException(CFileException::diskFull, 28, GetFilePath());
        }
    }

private:
    Step m_step;
    int m_writesLeft;
};

class CIniFileWithFailingDisk : public CIniFile
{
public:
    CIniFileWithFailingDisk(CFailingFile::Step step, int writes) : m_step(step), m_writes(writes) {}

protected:
    // CIniFile::Save gets its output file from this hook, so overriding it injects the failure
    // while the rest of the save runs unchanged.
    std::unique_ptr<CStdioFile> CreateSaveFile() override
    {
        return std::make_unique<CFailingFile>(m_step, m_writes);
    }

private:
    CFailingFile::Step m_step;
    int m_writes;
};

class IniFileTest : public testsupport::TempFolderTest
{};

} // namespace

// Each text takes two routes: loaded read-only and saved to another path, then loaded for writing
// and saved over itself. Both must give the same bytes.
TEST_F(IniFileTest, FileTextsGiveTheseDocumentsAndSaveAsTheseBytes)
{
    using namespace std::string_literals;
    // In the first case names lose their blanks but " Car Kit" keeps its leading one, and "a=b=c"
    // splits at the first "=". Lines with an empty key or without "=" are dropped, comments
    // included, so they are missing from the saved text. "[x]=1" is a key named "[x]" because the
    // line doesn't end with the bracket. Saved lines end in CR LF whatever the input used.
    const struct
    {
        const char* what;
        std::string text;
        Document document;
        std::string saved;
    } cases[] = {
        {"the format's examples",
         "[ Bluetooth ]\r\nname = Car Kit\r\na=b=c\r\n=x\r\njust text\r\n[x]=1\r\n; comment\r\n",
         {{L"Bluetooth", {{L"name", L" Car Kit"}, {L"a", L"b=c"}, {L"[x]", L"1"}}}},
         "[Bluetooth]\r\nname= Car Kit\r\na=b=c\r\n[x]=1\r\n"},
        {"sections merge under the first header",
         "[General]\r\na=1\r\n[other]\r\n[GENERAL]\r\nb=2\r\n",
         {{L"General", {{L"a", L"1"}, {L"b", L"2"}}}, {L"other", {}}},
         "[General]\r\na=1\r\nb=2\r\n[other]\r\n"},
        {"a repeated key keeps its place and takes the last value",
         "[s]\r\nKey=1\r\nother=x\r\nKEY=2\r\n",
         {{L"s", {{L"Key", L"2"}, {L"other", L"x"}}}},
         "[s]\r\nKey=2\r\nother=x\r\n"},
        {"an empty file", "", {}, ""},
        {"LF and CR LF lines, no end on the last",
         "[a]\nk=v\r\nj=w",
         {{L"a", {{L"k", L"v"}, {L"j", L"w"}}}},
         "[a]\r\nk=v\r\nj=w\r\n"},
        {"0x1A ends the text",
         "[a]\r\nk=v\r\n\x1A[b]\r\nz=1\r\n",
         {{L"a", {{L"k", L"v"}}}},
         "[a]\r\nk=v\r\n"},
        {"bytes 0x80 to 0xFF are characters of the same code",
         "[s\xE4]\r\nk\xFF=\x80\xA0\xFE\r\n",
         {{L"s\u00e4", {{L"k\u00ff", L"\u0080\u00a0\u00fe"}}}},
         "[s\xE4]\r\nk\xFF=\x80\xA0\xFE\r\n"},
        {"blanks around names go, blanks after = stay",
         "  [ a ]  \r\n\t k \t= v \t\r\n",
         {{L"a", {{L"k", L" v"}}}},
         "[a]\r\nk= v\r\n"},
        {"[] names the section \"\"; other bracket lines",
         "[]\r\nk=v\r\n[x\r\n[a=b]\r\n",
         {{L"", {{L"k", L"v"}}}, {L"a=b", {}}},
         "[]\r\nk=v\r\n[a=b]\r\n"},
        {"a NUL and a lone CR are part of the value",
         "[s]\r\nk=a\0b\r\nj=c\rd\r\n"s,
         {{L"s", {{L"k", L"a\0b"s}, {L"j", L"c\rd"}}}},
         "[s]\r\nk=a\0b\r\nj=c\rd\r\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(L"in.ini", c.text);
        CIniFile ini;
        ini.m_bReadOnly = true;
        ini.Load(PathOf(L"in.ini").c_str());
        EXPECT_TRUE(ini.IsOpen());
        EXPECT_EQ(c.document, Dump(ini));

        ini.Save(PathOf(L"out.ini").c_str());
        EXPECT_EQ(c.saved, Get(L"out.ini"));
        EXPECT_EQ(c.text, Get(L"in.ini")) << "a save to a path leaves the document's own file";
        // Saving elsewhere is an export: the document stays bound to the file it was loaded from.
        EXPECT_STREQ(PathOf(L"in.ini").c_str(), ini.GetFilePath());
        ini.Close();
        EXPECT_FALSE(ini.IsOpen());
        EXPECT_TRUE(ini.m_sections.empty());

        // The same over the document's own file, opened for reading and writing.
        CIniFile own;
        own.Load(PathOf(L"in.ini").c_str());
        // A null path means the file that Load left open, which works here because this document
        // isn't read-only.
        own.Save(nullptr);
        own.Close();
        EXPECT_EQ(c.saved, Get(L"in.ini"));
    }
}

// The size adds up as 11 + 2 for the header line and 6 + 2 for the key line, 21 bytes. A document
// that was never loaded stays unbound even after it has been saved to a path.
TEST_F(IniFileTest, ADocumentBuiltBySetValueSavesExactly)
{
    CIniFile ini;
    ini.SetValue(L"bluetooth", L"name", L"X");
    ini.Save(PathOf(L"card.ini").c_str());
    EXPECT_EQ("[bluetooth]\r\nname=X\r\n", Get(L"card.ini"));
    EXPECT_EQ(21u, Get(L"card.ini").size());
    EXPECT_FALSE(ini.IsOpen());

    CIniFile empty;
    Put(L"old.ini", "[a]\r\nb=c\r\n");
    // Saving a document without sections still replaces the target, leaving it with no bytes.
    empty.Save(PathOf(L"old.ini").c_str());
    EXPECT_EQ("", Get(L"old.ini"));
    // The folder holds the two targets and nothing else, so a save leaves no helper file behind.
    EXPECT_EQ((std::vector<std::wstring>{L"card.ini", L"old.ini"}), Names());
}

// The "; start" line has no "=" and is skipped, so "key=1" is the first key and has no section to
// go into. The file had already been opened by then, so what the document held before is lost as
// well, unlike after a failed open.
TEST_F(IniFileTest, AKeyBeforeTheFirstSectionFailsTheLoadAndLeavesTheDocumentEmptyAndClosed)
{
    Put(L"bad.ini", "; start\r\nkey=1\r\n[s]\r\nk=v\r\n");
    CIniFile ini;
    ini.SetValue(L"before", L"k", L"v");
    try {
        ini.Load(PathOf(L"bad.ini").c_str());
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_NE(nullptr, dynamic_cast<CMessageException*>(e));
        EXPECT_EQ(CString(L"Key could not be created"), e->GetErrorMessage());
        // MFC exceptions are thrown as pointers, and the handler that ends them has to delete
        // them.
        e->Delete();
    }
    EXPECT_TRUE(ini.m_sections.empty());
    EXPECT_FALSE(ini.IsOpen());
    EXPECT_EQ("; start\r\nkey=1\r\n[s]\r\nk=v\r\n", Get(L"bad.ini"));
}

// m_bReadOnly decides what a missing file means. Read-only loading reports fileNotFound and
// creates nothing, while the default mode creates an empty file and opens it.
TEST_F(IniFileTest, AMissingFileFailsReadOnlyAndIsCreatedEmptyReadWrite)
{
    const std::wstring path = PathOf(L"talvenex.ini");
    CIniFile readOnly;
    readOnly.m_bReadOnly = true;
    readOnly.SetValue(L"kept", L"k", L"v");
    try {
        readOnly.Load(path.c_str());
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        EXPECT_STREQ(path.c_str(), e->m_strFileName);
        e->Delete();
    }
    EXPECT_FALSE(readOnly.IsOpen());
    // The section set before the load is still there, because opening comes before clearing.
    EXPECT_EQ(CString(L"v"), readOnly.GetValue(L"kept", L"k")) << "a failed open changes nothing";
    EXPECT_TRUE(Names().empty());

    CIniFile readWrite;
    readWrite.Load(path.c_str());
    EXPECT_TRUE(readWrite.IsOpen());
    EXPECT_TRUE(readWrite.m_sections.empty());
    EXPECT_EQ(std::vector<std::wstring>{L"talvenex.ini"}, Names());
    EXPECT_EQ("", Get(L"talvenex.ini"));

    // Present files are left as they are.
    Put(L"present.ini", "[a]\r\nb=c\r\n");
    CIniFile present;
    present.Load(PathOf(L"present.ini").c_str());
    EXPECT_EQ(CString(L"c"), present.GetValue(L"a", L"b"));
    present.Close();
    EXPECT_EQ("[a]\r\nb=c\r\n", Get(L"present.ini"));
}

// Names are trimmed and compared with A to Z folded, both when setting and when looking up; blanks
// inside a name count. Values are stored as given, so " bmw " keeps its blanks.
TEST_F(IniFileTest, LookUpsIgnoreCaseOfAToZAndSurroundingBlanks)
{
    CIniFile ini;
    ini.SetValue(L" Vehicle ", L"Type", L" bmw ");
    ini.SetValue(L"vehicle", L"variant", L"us");
    ini.SetValue(L"caf\u00e9", L"k", L"lower");
    const struct
    {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"vehicle", L"type", L" bmw "},
        {L"VEHICLE", L"TYPE", L" bmw "},
        {L"\tvehicle ", L" type\r\n", L" bmw "},
        {L"vehicle", L"VARIANT", L"us"},
        {L"CAF\u00e9", L"K", L"lower"},
        {L"CAF\u00c9", L"k", L""}, // only A-Z fold
        {L"vehicle", L"missing", L""},
        {L"missing", L"type", L""},
        {L"vehic le", L"type", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.value), ini.GetValue(c.section, c.key))
            << CString(c.section).GetString() << " / " << CString(c.key).GetString();
    }

    // One section, keys in the order first added; an existing key keeps its place.
    ini.SetValue(L"VEHICLE", L" TYPE", L"mb");
    EXPECT_EQ((Document{{L"Vehicle", {{L"Type", L"mb"}, {L"variant", L"us"}}},
                        {L"caf\u00e9", {{L"k", L"lower"}}}}),
              Dump(ini));

    // Renaming onto a name that compares equal is refused, and the name stays.
    CIniFile::CIniSection* section = ini.FindSection(L"vehicle");
    ASSERT_NE(nullptr, section);
    // The section's own name counts as taken too, so even changing nothing but blanks or case is
    // refused.
    EXPECT_FALSE(section->SetName(L" vehicle"));
    EXPECT_FALSE(ini.FindSection(L"caf\u00e9")->SetName(L"VEHICLE"));
    EXPECT_TRUE(section->SetName(L" car "));
    EXPECT_EQ(CString(L"car"), section->GetName());
    // The old name is free at once, and the keys move along with the section under its new name.
    EXPECT_EQ(nullptr, ini.FindSection(L"vehicle"));
    EXPECT_FALSE(section->FindKey(L"type")->SetName(L"Variant"));
    EXPECT_TRUE(section->FindKey(L"type")->SetName(L"model"));
    EXPECT_EQ(CString(L"mb"), ini.GetValue(L"car", L"MODEL"));
    section->RemoveAllKeys();
    EXPECT_EQ(CString(L""), ini.GetValue(L"car", L"model"));
    // Removing the keys leaves the section itself in the document.
    EXPECT_NE(nullptr, ini.FindSection(L"car"));
}

TEST_F(IniFileTest, LookUpsFollowRenamesRemovalsAndReloads)
{
    CIniFile ini;
    ini.SetValue(L"", L"", L"empty names");
    ini.SetValue(L"", L"other", L"x");
    ini.SetValue(L"vehicle", L"type", L"bmw");
    ini.SetValue(L"vehicle", L"variant", L"us");
    // Sections and keys are made before they are named: that leaves the ones named "" alone.
    EXPECT_EQ(CString(L"empty names"), ini.GetValue(L"", L""));
    EXPECT_EQ(CString(L"x"), ini.GetValue(L" ", L"OTHER"));

    // A rename frees the old name and takes the new one, in any case of A-Z.
    CIniFile::CIniSection* vehicle = ini.FindSection(L"vehicle");
    ASSERT_TRUE(vehicle->SetName(L"Car"));
    EXPECT_EQ(nullptr, ini.FindSection(L"vehicle"));
    EXPECT_EQ(vehicle, ini.FindSection(L"CAR"));
    CIniFile::CIniKey* type = vehicle->FindKey(L"type");
    ASSERT_TRUE(type->SetName(L"Model"));
    EXPECT_EQ(nullptr, vehicle->FindKey(L"type"));
    EXPECT_EQ(type, vehicle->FindKey(L"MODEL"));
    EXPECT_TRUE(vehicle->FindKey(L"variant")->SetName(L"TYPE"));
    EXPECT_EQ(CString(L"us"), ini.GetValue(L"car", L"type"));
    EXPECT_FALSE(type->SetName(L"type"));

    // Removed keys are gone from the look-up, and a key added afterwards is a new one.
    vehicle->RemoveAllKeys();
    EXPECT_EQ(nullptr, vehicle->FindKey(L"model"));
    ini.SetValue(L"car", L"model", L"mb");
    ASSERT_EQ(1u, vehicle->m_keys.size());
    EXPECT_EQ(vehicle->m_keys[0].get(), vehicle->FindKey(L"Model"));

    // A load rebuilds the look-up from the file's names alone; a close empties it.
    Put(L"in.ini", "[CAR]\r\nmodel=vw\r\n[other]\r\nk=1\r\n[car]\r\nMODEL=audi\r\n");
    ini.Load(PathOf(L"in.ini").c_str());
    EXPECT_EQ((Document{{L"CAR", {{L"model", L"audi"}}}, {L"other", {{L"k", L"1"}}}}), Dump(ini));
    EXPECT_EQ(nullptr, ini.FindSection(L""));
    EXPECT_EQ(ini.m_sections[0].get(), ini.FindSection(L"car"));
    ini.Close();
    EXPECT_EQ(nullptr, ini.FindSection(L"car"));
    ini.SetValue(L"car", L"model", L"vw");
    EXPECT_EQ((Document{{L"car", {{L"model", L"vw"}}}}), Dump(ini));
}

TEST_F(IniFileTest, OnlyAToZFoldAndTheWholeNameCounts)
{
    using namespace std::string_literals;
    // Each pair is two sections, and two keys within one section.
    const std::wstring pairs[][2] = {
        {L"\u00c4", L"\u00e4"}, // A and a with diaeresis
        {L"\u212a", L"k"},      // Kelvin sign, which wide-character lower-casing maps to k
        {L"\u0130", L"i"},      // capital I with dot
        {L"\u00df", L"SS"},     {L"a\0b"s, L"a\0c"s}, {L"a"s, L"a\0"s},
    };
    for (const auto& pair : pairs) {
        const CString a(pair[0]);
        const CString b(pair[1]);
        SCOPED_TRACE(testing::PrintToString(pair[1]));
        CIniFile ini;
        ini.SetValue(a, a, L"1");
        ini.SetValue(b, b, L"2");
        ini.SetValue(a, b, L"3");
        EXPECT_EQ(
            (Document{{pair[0], {{pair[0], L"1"}, {pair[1], L"3"}}}, {pair[1], {{pair[1], L"2"}}}}),
            Dump(ini));
        EXPECT_EQ(CString(L"2"), ini.GetValue(b, b));
    }
}

// Fails a save at different stages and expects the previous file to be intact each time. A
// settings file cut off halfway would be worse than a save that didn't happen.
TEST_F(IniFileTest, AFailedSaveLeavesTheOldTargetByteForByte)
{
    const std::string old = "[vehicle]\r\ntype=bmw\r\nvariant=alt\r\n";
    // Builds two sections with three keys in total, the number checked after each failure.
    auto fill = [](CIniFile& ini) {
        ini.SetValue(L"vehicle", L"type", L"astonmartin");
        ini.SetValue(L"vehicle", L"variant", L"us");
        ini.SetValue(L"cdc", L"browsing", L"first");
    };
    const struct
    {
        const char* what;
        CFailingFile::Step step;
        int writes; // fail at this write; 0 for none
        // The last case needs no failing disk: U+20AC doesn't fit into a single byte, so the text
        // can't be saved. It is reported with the same diskFull cause as the others.
        const wchar_t* lastValue;
    } cases[] = {
        {"the first write fails", CFailingFile::Step::Write, 1, L"first"},
        {"a later write fails", CFailingFile::Step::Write, 4, L"first"},
        {"the flush fails", CFailingFile::Step::Flush, 0, L"first"},
        {"the close fails", CFailingFile::Step::Close, 0, L"first"},
        {"a character above 255", CFailingFile::Step::Write, 0, L"\u20ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(L"talvenex.ini", old);
        CIniFileWithFailingDisk ini(c.step, c.writes);
        fill(ini);
        ini.SetValue(L"cdc", L"browsing", c.lastValue);
        const std::wstring path = PathOf(L"talvenex.ini");
        try {
            ini.Save(path.c_str());
            ADD_FAILURE() << "no exception";
        } catch (CFileException* e) {
            EXPECT_EQ(CFileException::diskFull, e->m_cause);
            // The fake throws with its own path, but the caller must be told the path it asked to
            // save to.
            EXPECT_STREQ(path.c_str(), e->m_strFileName);
            e->Delete();
        }
        EXPECT_EQ(old, Get(L"talvenex.ini"));
        EXPECT_EQ(std::vector<std::wstring>{L"talvenex.ini"}, Names()) << "no file left behind";
        // Two keys in the first section and one in the second: a failed save must not change the
        // document in memory, so it can be saved again.
        EXPECT_EQ(3u, Dump(ini)[0].second.size() + Dump(ini)[1].second.size());
    }

    // The same document saves once the disk works.
    CIniFile ini;
    fill(ini);
    ini.Save(PathOf(L"talvenex.ini").c_str());
    EXPECT_EQ("[vehicle]\r\ntype=astonmartin\r\nvariant=us\r\n[cdc]\r\nbrowsing=first\r\n",
              Get(L"talvenex.ini"));
}

TEST_F(IniFileTest, ATargetThatCannotBeReplacedOrCreatedFailsWithoutLeftovers)
{
    // The inner folder keeps "folder" from being empty, so the first target is a directory with
    // contents.
    std::filesystem::create_directories(m_dir / L"folder" / L"inside");
    CIniFile ini;
    ini.SetValue(L"a", L"b", L"c");
    // The three targets are a directory in the way, a file whose parent folder doesn't exist, and
    // an empty path. Each must raise a file exception with a real cause and the path exactly as it
    // was passed.
    const std::wstring targets[] = {
        PathOf(L"folder"),
        PathOf(L"missing") + static_cast<wchar_t>(std::filesystem::path::preferred_separator) +
            L"x.ini",
        L"",
    };
    for (const std::wstring& target : targets) {
        try {
            ini.Save(target.c_str());
            ADD_FAILURE() << "no exception for " << CString(target.c_str()).GetString();
        } catch (CFileException* e) {
            EXPECT_NE(CFileException::none, e->m_cause);
            EXPECT_STREQ(target.c_str(), e->m_strFileName);
            e->Delete();
        }
        // The check runs after each target, so a stray file or a newly created "missing" folder
        // shows up with the target that caused it.
        EXPECT_EQ(std::vector<std::wstring>{L"folder"}, Names());
    }
}

// Saving with a null path fails in two ways: no file was ever opened, or it was opened read-only.
// The second also checks the disk, since the changed value must not reach the file.
TEST_F(IniFileTest, SaveOverTheOwnFileNeedsAnOpenWritableFile)
{
    CIniFile unbound;
    unbound.SetValue(L"a", L"b", L"c");
    try {
        unbound.Save(nullptr);
        ADD_FAILURE() << "no exception: no file is open";
    } catch (CFileException* e) {
        e->Delete();
    }

    Put(L"ro.ini", "[a]\r\nb=old\r\n");
    CIniFile readOnly;
    readOnly.m_bReadOnly = true;
    readOnly.Load(PathOf(L"ro.ini").c_str());
    readOnly.SetValue(L"a", L"b", L"new");
    try {
        readOnly.Save(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        e->Delete();
    }
    EXPECT_EQ("[a]\r\nb=old\r\n", Get(L"ro.ini"));
}
