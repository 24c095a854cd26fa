// CIniFile: parsing, look-up and saving of the configuration file format.
#include "Quillon/config/IniFile.h"

#include "Quillon/config/FileReplace.h"
#include "framework/core/MessageException.h"

#include <string>

namespace {

// One line of the file: 8-bit, CR LF from the text mode. Written by length, so a NUL inside a
// value does not cut the line.
void WriteLine(CStdioFile& file, const CString& line)
{
    std::string bytes;
    if (!line.ToLatin1(bytes)) {
        AfxThrowFileException(CFileException::diskFull, -1, file.GetFilePath());
    }
    bytes += '\n';
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

} // namespace

bool CIniFile::CIniSection::CIniKey::SetName(CString name)
{
    name.Trim();
    if (!m_pOwner->m_keyIndex.Rename(this, m_name.Str(), name.Str())) {
        return false;
    }
    m_name = name;
    return true;
}

bool CIniFile::CIniSection::SetName(CString name)
{
    name.Trim();
    if (!m_pOwner->m_sectionIndex.Rename(this, m_name.Str(), name.Str())) {
        return false;
    }
    m_name = name;
    return true;
}

CIniFile::CIniKey* CIniFile::CIniSection::FindKey(CString name) const
{
    return m_keyIndex.Find(name.Trim().Str());
}

CIniFile::CIniKey* CIniFile::CIniSection::AddKey(CString name)
{
    name.Trim();
    if (CIniKey* found = m_keyIndex.Find(name.Str())) {
        return found;
    }
    auto key = std::make_unique<CIniKey>(this);
    key->m_name = name;
    CIniKey* added = key.get();
    m_keyList.push_back(std::move(key));
    m_keyIndex.Add(added->m_name.Str(), added);
    return added;
}

void CIniFile::CIniSection::RemoveAllKeys()
{
    m_keyIndex.Clear();
    m_keyList.clear();
}

CIniFile::~CIniFile()
{
    Clear();
    Abort();
}

void CIniFile::Load(const wchar_t* path)
{
    const UINT flags =
        m_bReadOnly ? modeRead | shareDenyWrite | typeText
                    : modeReadWrite | modeCreate | modeNoTruncate | shareDenyWrite | typeText;
    auto error = std::make_unique<CFileException>();
    if (!Open(path, flags, error.get())) {
        throw error.release();
    }
    Parse();
}

void CIniFile::Parse()
{
    try {
        Clear();
        CIniSection* current = nullptr;
        CString line;
        while (ReadString(line)) {
            line.Trim();
            if (line.IsEmpty() || line[0] == L';') {
                continue;
            }
            const int length = line.GetLength();
            if (line[0] == L'[' && line[length - 1] == L']') {
                current = AddSection(line.Mid(1, length - 2));
                continue;
            }
            const int equals = line.Find(L'=');
            if (equals < 1) {
                continue;
            }
            if (current == nullptr) {
                throw new CMessageException(L"Key could not be created");
            }
            current->AddKey(line.Left(equals))->SetValue(line.Mid(equals + 1));
        }
    } catch (...) {
        // Emptied and closed as Close does, but a failing close must not replace the failure.
        Clear();
        Abort();
        throw;
    }
}

void CIniFile::WriteDocument(CStdioFile& file) const
{
    file.SeekToBegin();
    file.SetLength(0);
    for (const auto& section : m_sections) {
        WriteLine(file, L"[" + section->GetName() + L"]");
        for (const auto& key : section->m_keys) {
            WriteLine(file, key->GetName() + L"=" + key->GetValue());
        }
    }
    file.Flush();
}

std::unique_ptr<CStdioFile> CIniFile::CreateSaveFile()
{
    return std::make_unique<CStdioFile>();
}

void CIniFile::Save(const wchar_t* path)
{
    if (path == nullptr) {
        WriteDocument(*this);
        return;
    }
    if (*path == 0) {
        AfxThrowFileException(CFileException::badPath, -1, path);
    }
    // The target is replaced only by a whole, flushed file: a full card or a failed write leaves
    // the device's configuration as it was.
    CString written;
    long osError = -1;
    if (!CreateSiblingFile(path, written, osError)) {
        CFileException::ThrowOsError(osError, path);
    }
    std::unique_ptr<CStdioFile> file;
    auto discard = [&] {
        if (file) {
            file->Abort();
        }
        PlatformRemoveFile(written);
    };
    try {
        file = CreateSaveFile();
        auto error = std::make_unique<CFileException>();
        if (!file->Open(written, modeCreate | modeWrite | shareDenyWrite | typeText, error.get())) {
            throw error.release();
        }
        WriteDocument(*file);
        file->Close();
        if (!PlatformReplaceFile(written, path, osError)) {
            CFileException::ThrowOsError(osError, path);
        }
    } catch (CFileException* error) {
        discard();
        error->m_strFileName = path; // the user knows the target, not our sibling
        throw;
    } catch (...) {
        discard();
        throw;
    }
}

void CIniFile::Clear()
{
    m_sectionIndex.Clear();
    m_sectionList.clear();
}

void CIniFile::Close()
{
    Clear();
    CStdioFile::Close();
}

CIniFile::CIniSection* CIniFile::FindSection(CString name) const
{
    return m_sectionIndex.Find(name.Trim().Str());
}

CIniFile::CIniSection* CIniFile::AddSection(CString name)
{
    name.Trim();
    if (CIniSection* found = m_sectionIndex.Find(name.Str())) {
        return found;
    }
    auto section = std::make_unique<CIniSection>(this);
    section->m_name = name;
    CIniSection* added = section.get();
    m_sectionList.push_back(std::move(section));
    m_sectionIndex.Add(added->m_name.Str(), added);
    return added;
}

CString CIniFile::GetValue(CString section, CString key) const
{
    const CIniSection* found = FindSection(section);
    const CIniKey* value = found != nullptr ? found->FindKey(key) : nullptr;
    return value != nullptr ? value->GetValue() : CString();
}

void CIniFile::SetValue(CString section, CString key, CString value)
{
    AddSection(section)->AddKey(key)->SetValue(value);
}
