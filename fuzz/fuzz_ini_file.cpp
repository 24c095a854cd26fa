// Fuzz target: arbitrary bytes loaded as an INI file and saved again; a saved document must load
// back to the same sections, keys and values, and save to the same bytes.
#include "FuzzCheck.h"

#include "Quillon/config/IniFile.h"
#include "framework/core/MessageException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Document =
    std::vector<std::pair<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>>>;

// A folder of this process's own, made afresh for every input and removed after it, so that
// nothing stays behind however the run ends between inputs.
const fs::path& Folder()
{
    static const fs::path folder =
        fs::temp_directory_path() / ("quillon-fuzz-ini-" + std::to_string(::getpid()));
    return folder;
}

struct FolderForOneInput
{
    FolderForOneInput() { fs::create_directories(Folder()); }
    ~FolderForOneInput()
    {
        std::error_code ignored;
        fs::remove_all(Folder(), ignored);
    }
};

std::wstring PathOf(const char* name)
{
    return (Folder() / name).wstring();
}

void Put(const char* name, const uint8_t* data, size_t size)
{
    std::ofstream(Folder() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string Get(const char* name)
{
    std::ifstream in(Folder() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Document Dump(const CIniFile& ini)
{
    Document document;
    for (const auto& section : ini.m_sections) {
        document.emplace_back(section->GetName().Str(), Document::value_type::second_type{});
        for (const auto& key : section->m_keys) {
            document.back().second.emplace_back(key->GetName().Str(), key->GetValue().Str());
        }
    }
    return document;
}

// Names are stored trimmed, and no two of one list compare equal.
void CheckNames(const CIniFile& ini)
{
    for (size_t i = 0; i < ini.m_sections.size(); ++i) {
        const CIniFile::CIniSection& section = *ini.m_sections[i];
        CString name = section.GetName();
        Check(CString(name).Trim() == name);
        Check(ini.FindSection(name) == &section);
        for (const auto& key : section.m_keys) {
            Check(CString(key->GetName()).Trim() == key->GetName());
            Check(section.FindKey(key->GetName()) == key.get());
            Check(ini.GetValue(name, key->GetName()) == key->GetValue());
        }
    }
}

Document LoadSaved(const char* name)
{
    CIniFile ini;
    ini.m_bReadOnly = true;
    try {
        ini.Load(PathOf(name).c_str());
    } catch (CException* e) {
        e->Delete();
        Check(false); // a saved document always loads
    }
    return Dump(ini);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FolderForOneInput folder;
    Put("in.ini", data, size);
    CIniFile ini;
    ini.m_bReadOnly = true;
    try {
        ini.Load(PathOf("in.ini").c_str());
    } catch (CException* e) {
        // Only a key before the first section fails a readable file, and it leaves nothing.
        Check(dynamic_cast<CMessageException*>(e) != nullptr);
        Check(ini.m_sections.empty() && !ini.IsOpen());
        e->Delete();
        return 0;
    }
    CheckNames(ini);
    const Document loaded = Dump(ini);

    ini.Save(PathOf("out.ini").c_str());
    Check(LoadSaved("out.ini") == loaded);
    const std::string saved = Get("out.ini");

    // Saving the reloaded document, and saving over the document's own file, give the same bytes.
    CIniFile again;
    again.Load(PathOf("out.ini").c_str());
    again.Save(PathOf("again.ini").c_str());
    Check(Get("again.ini") == saved);
    CIniFile own;
    own.Load(PathOf("in.ini").c_str());
    own.Save(nullptr);
    own.Close();
    Check(Get("in.ini") == saved);
    return 0;
}
