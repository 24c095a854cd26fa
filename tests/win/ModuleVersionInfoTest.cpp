// Reading the program's version: copies of this test program with other version blocks written in.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Quillon/wizard/ModuleVersionInfo.h"
#include "core/support/TempFolder.h"

namespace {

// One node of a version resource: lengths, type, key, value, children, each 32-bit aligned.
struct Node
{
    // Held without its terminating zero, which Encode adds.
    std::wstring key;
    std::vector<BYTE> value;
    bool text = false; // wide text value (its length is counted in characters)
    std::vector<Node> children;
};

// Pads with zeros to the next multiple of four, so 30 bytes become 32 and 32 stay as they are.
// Offsets count from the node's own start, which suffices because Encode places each child on an
// aligned offset.
void Align(std::vector<BYTE>& out)
{
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

std::vector<BYTE> Encode(const Node& node)
{
    std::vector<BYTE> out = {0, 0, 0, 0, 0, 0}; // lengths and type, filled in below
    // The added zero terminates the key. For "Translation" that makes 12 characters or 24 bytes,
    // 30 with the header, and Align then brings the value to offset 32.
    for (wchar_t ch : node.key + L'\0') {
        out.push_back(static_cast<BYTE>(ch));
        out.push_back(static_cast<BYTE>(ch >> 8));
    }
    Align(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) {
        // Padding between children counts in the parent's length but not in the length of the
        // child before it.
        Align(out);
        std::vector<BYTE> encoded = Encode(child);
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    // The text "1.0.0" with its zero takes 12 bytes and is recorded as 6; a binary value of 4
    // bytes is recorded as 4.
    size_t valueLength = node.text ? node.value.size() / sizeof(wchar_t) : node.value.size();
    // The total is known only once all children are in. It has to fit 16 bits, so a node must stay
    // below 65536 bytes.
    out[0] = static_cast<BYTE>(out.size());
    out[1] = static_cast<BYTE>(out.size() >> 8);
    out[2] = static_cast<BYTE>(valueLength);
    out[3] = static_cast<BYTE>(valueLength >> 8);
    out[4] = node.text ? 1 : 0;
    return out;
}

Node Text(const wchar_t* key, const wchar_t* value)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(value);
    // The terminating zero belongs to the value, hence the + 1.
    return {key, std::vector<BYTE>(bytes, bytes + (wcslen(value) + 1) * sizeof(wchar_t)), true, {}};
}

// The key is eight hex digits, language then code page: 040904b0 is language 0x0409 and code page
// 0x04b0, or 1200.
Node StringTable(const wchar_t* key, std::vector<Node> strings)
{
    return {key, {}, true, std::move(strings)};
}

// A version resource with `tables` under StringFileInfo and `translations` (language, code
// page) under VarFileInfo; no VarFileInfo at all when `translations` is empty.
std::vector<BYTE> VersionResource(std::vector<Node> tables,
                                  std::vector<std::pair<WORD, WORD>> translations)
{
    // The binary version fields stay zero, so a version such as 1.0.0 in a result can only have
    // come from the FileVersion string.
    VS_FIXEDFILEINFO fixed = {};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    const BYTE* fixedBytes = reinterpret_cast<const BYTE*>(&fixed);
    Node root{
        L"VS_VERSION_INFO", std::vector<BYTE>(fixedBytes, fixedBytes + sizeof(fixed)), false, {}};
    root.children.push_back({L"StringFileInfo", {}, true, std::move(tables)});
    if (!translations.empty()) {
        std::vector<BYTE> pairs;
        // Low byte first, language before code page: 0x0409 with 1200 becomes 09 04 B0 04.
        for (auto [language, codePage] : translations) {
            pairs.push_back(static_cast<BYTE>(language));
            pairs.push_back(static_cast<BYTE>(language >> 8));
            pairs.push_back(static_cast<BYTE>(codePage));
            pairs.push_back(static_cast<BYTE>(codePage >> 8));
        }
        Node var{L"Translation", pairs, false, {}};
        root.children.push_back({L"VarFileInfo", {}, true, {var}});
    }
    return Encode(root);
}

std::wstring OwnPath()
{
    std::vector<wchar_t> path(32768, L'\0');
    // The returned length leaves out the terminating zero, so the string ends with the path and
    // not with the buffer's padding.
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return std::wstring(path.data(), length);
}

// A copy of this program at `path` whose resources are only `resource` as its version block (none
// when empty).
std::wstring ModuleWith(const std::vector<BYTE>& resource, const std::wstring& path)
{
    EXPECT_TRUE(::CopyFileW(OwnPath().c_str(), path.c_str(), FALSE)) << "copy to " << path.size();
    // TRUE drops the resources the copy brought along. Otherwise the program's own version block
    // would remain, and the case without a version resource would still load one.
    HANDLE update = ::BeginUpdateResourceW(path.c_str(), TRUE);
    EXPECT_NE(update, nullptr);
    if (!resource.empty()) {
        EXPECT_TRUE(::UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                      const_cast<BYTE*>(resource.data()),
                                      static_cast<DWORD>(resource.size())));
    }
    // FALSE commits the update. The copy gets its new resources only here, so it must not be read
    // before this call.
    EXPECT_TRUE(::EndUpdateResourceW(update, FALSE));
    return path;
}

TEST(ModuleVersionInfoTest, FileVersionOfTheFirstTranslationOrEmpty)
{
    // loads and version are separate because a module with a version block loads even when no
    // FileVersion fits its first translation; the version is then empty.
    const struct
    {
        const char* what;
        std::vector<BYTE> resource;
        bool loads;
        const wchar_t* version;
    } cases[] = {
        {"US English, Unicode",
         VersionResource({StringTable(L"040904b0", {Text(L"FileVersion", L"1.0.0")})},
                         {{0x0409, 1200}}),
         true, L"1.0.0"},
        {"no FileVersion",
         VersionResource({StringTable(L"040904b0", {Text(L"ProductVersion", L"1.0.0")})},
                         {{0x0409, 1200}}),
         true, L""},
        {"another translation",
         VersionResource({StringTable(L"040c04e4", {Text(L"FileVersion", L"2.3.4")})},
                         {{0x040C, 1252}}),
         true, L"2.3.4"},
        {"the first of two translations",
         VersionResource({StringTable(L"040904b0", {Text(L"FileVersion", L"5.0.0")}),
                          StringTable(L"040704b0", {Text(L"FileVersion", L"7.0.0")})},
                         {{0x0407, 1200}, {0x0409, 1200}}),
         true, L"7.0.0"},
        {"a translation without its string table",
         VersionResource({StringTable(L"040904b0", {Text(L"FileVersion", L"1.0.0")})},
                         {{0x0407, 1200}}),
         true, L""},
        {"no translation table",
         VersionResource({StringTable(L"040904b0", {Text(L"FileVersion", L"1.0.0")})}, {}), true,
         L""},
        {"no version resource", {}, false, L""},
    };
    const testsupport::TempFolder folder;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a file name of its own, so no case meets a copy made for
        // another.
        std::wstring path = ModuleWith(
            c.resource, folder.PathOf(L"quillon-version-" + std::to_wstring(n++) + L".exe"));
        CModuleVersionInfo info;
        EXPECT_EQ(info.Load(path.c_str()), c.loads);
        EXPECT_STREQ(info.GetFileVersion().GetString(), c.version);
    }
}

TEST(ModuleVersionInfoTest, ProgramVersionIsReadFromAnyCurrentDirectory)
{
    EXPECT_STREQ(GetProgramFileVersion().GetString(), L"1.0.0");
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // The program lies on another drive than C: under the test runner.
    std::wstring own = OwnPath();
    // Moving to a different drive would break a lookup that relied on the current directory or on
    // a path without its drive letter.
    const wchar_t* elsewhere = towupper(own[0]) == L'C' ? L"Z:\\" : L"C:\\";
    ASSERT_TRUE(::SetCurrentDirectoryW(elsewhere));
    EXPECT_STREQ(GetProgramFileVersion().GetString(), L"1.0.0");
    ::SetCurrentDirectoryW(previous);
}

TEST(ModuleVersionInfoTest, NothingLoadedGivesAnEmptyVersion)
{
    CModuleVersionInfo info;
    EXPECT_STREQ(info.GetFileVersion().GetString(), L"");
    // A failed Load has to leave the version empty too, not just an object that was never loaded.
    EXPECT_FALSE(info.Load(L"C:\\no\\such\\file.exe"));
    EXPECT_STREQ(info.GetFileVersion().GetString(), L"");
}

} // namespace
