// CIniFile benchmarks: loading large configuration files (many keys, many sections, one long
// line), which a memory card or a device may hand the form; loading must grow linearly.
#include "Quillon/config/IniFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A file in a folder of its own, removed when the benchmark ends.
class BenchFile
{
public:
    explicit BenchFile(const std::string& text)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("bench_ini_file_" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "talvenex.ini", std::ios::binary) << text;
        const std::u32string path = (m_folder / "talvenex.ini").u32string();
        m_path.assign(path.begin(), path.end());
    }
    ~BenchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const wchar_t* Path() const { return m_path.c_str(); }

private:
    std::filesystem::path m_folder;
    std::wstring m_path;
};

void LoadRepeatedly(benchmark::State& state, const std::string& text)
{
    const BenchFile file(text);
    for (auto _ : state) {
        CIniFile ini;
        ini.m_bReadOnly = true;
        ini.Load(file.Path());
        benchmark::DoNotOptimize(ini.m_sections.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// One section holding n keys, as a card's talvenex.ini grown by another program.
void BM_LoadKeys(benchmark::State& state)
{
    std::string text = "[vehicle]\r\n";
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    }
    LoadRepeatedly(state, text);
}
BENCHMARK(BM_LoadKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// n sections of one key each.
void BM_LoadSections(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += "[Section" + std::to_string(i) + "]\r\nkey=" + std::to_string(i) + "\r\n";
    }
    LoadRepeatedly(state, text);
}
BENCHMARK(BM_LoadSections)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One key whose line is n bytes long.
void BM_LoadLongLine(benchmark::State& state)
{
    const std::string text =
        "[vehicle]\r\ntype=" + std::string(static_cast<size_t>(state.range(0)), 'x') + "\r\n";
    LoadRepeatedly(state, text);
}
BENCHMARK(BM_LoadLongLine)->Arg(1 << 16)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
