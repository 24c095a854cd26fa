// A folder of its own for the files one test writes, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

// Made under the system's temporary folder when constructed, removed with its contents when
// destroyed.
class TempFolder
{
public:
    TempFolder()
    {
        // Unique per run and per folder: the native and sanitizer builds may run the same test at
        // once, and one test may hold several folders.
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                (std::string("quillon-") + (info != nullptr ? info->name() : "test") + "-" +
                 std::to_string(random()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_dir; }
    // A wide path in the folder, built by hand so that no locale converts the name.
    std::wstring PathOf(const std::wstring& name) const
    {
        return m_dir.wstring() + static_cast<wchar_t>(std::filesystem::path::preferred_separator) +
               name;
    }
    void Put(const std::wstring& name, const std::string& bytes) const
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::wstring& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names in the folder, sorted.
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().wstring());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

protected:
    std::filesystem::path m_dir;
};

// A test with a folder of its own.
class TempFolderTest : public ::testing::Test, public TempFolder
{};

} // namespace testsupport
