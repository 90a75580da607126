// Speed of the settings stores and the data-file codec: the start-up pattern of a large settings
// file (open, read and write a few hundred keys, save) and the load and save of a large file in
// each form, each against a plain baseline measured in the same run. The start-up and its
// baseline take turns, the best turn of each kept, so that a busy moment of the machine falls on
// both alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchcores.h"
#include "foundation/datafilecodec.h"
#include "foundation/tprofiler.h"

namespace {

// The thread's run time on Linux, the steady clock under wine (bench/benchcores.h).
using Clock = BenchClock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

volatile size_t sink;

std::string SettingsText(int lines, size_t value_size)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "key" + std::to_string(i) + "," + std::string(value_size, static_cast<char>('a' + i % 26)) + "\r\n";
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main()
{
    PrintBenchCores();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "profiles_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);  // the key registry of ".det" files goes here

    // Start-up: a 2000-line settings file, 200 reads and 200 writes of keys spread over it.
    const std::string text = SettingsText(2000, 20);
    WriteFile("mainform.txt", text);
    const int rounds = 4;
    double store_time = 1e9, baseline_time = 1e9;
    for (int turn = 0; turn < 8; ++turn) {
        auto start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            tprofiler store("mainform.txt");
            for (int i = 0; i < 200; ++i)
                sink = store.ReadString("key" + std::to_string(i * 10), "").size();
            for (int i = 0; i < 200; ++i)
                store.WriteString("key" + std::to_string(i * 10), "changed");
        }
        store_time = std::min(store_time, Seconds(start) / rounds);
        // Baseline: read the file, find each key by a plain search, write the file back.
        start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            std::string bytes = ReadFile("mainform.txt");
            for (int i = 0; i < 400; ++i)
                sink = bytes.find("\r\nkey" + std::to_string(i * 10 % 2000) + ",");
            WriteFile("baseline.txt", bytes);
        }
        baseline_time = std::min(baseline_time, Seconds(start) / rounds);
    }
    std::printf("settings start-up (2000 lines, 200 reads, 200 writes, save): %.3f ms, baseline %.3f ms, ratio %.1f\n",
                store_time * 1e3, baseline_time * 1e3, store_time / baseline_time);
    std::printf("figure: settings_startup_2000_lines_vs_baseline %.2f (target 6)\n", store_time / baseline_time);
    std::fflush(stdout);

    // Large files in each form: 1 MB of settings lines.
    const std::string big = SettingsText(16384, 58);
    tstringlistex lines;
    lines.SetText(big);
    auto start = Clock::now();
    WriteFile("raw.bin", big);
    sink = ReadFile("raw.bin").size();
    const double raw = Seconds(start);
    std::printf("raw write+read of %.2f MB: %.3f ms\n", static_cast<double>(big.size()) / 1048576.0, raw * 1e3);
    for (const char* name : {"plain.txt", "name.thl", "name.dft", "keyed.det"}) {
        start = Clock::now();
        SaveDataFile(lines, name);
        tstringlistex back;
        LoadDataFile(back, name);
        const double t = Seconds(start);
        if (back.Count() != lines.Count())
            std::printf("%s: lines lost\n", name);
        std::printf("%s save+load: %.3f ms, ratio to raw %.1f\n", name, t * 1e3, t / raw);
    }

    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder);
    std::fflush(stdout);
    return 0;
}
