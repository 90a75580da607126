// Speed of the language list: listing "language\", sorting the names and reading each file's
// display name, against listing the same folder and reading the same files' bytes, in one run;
// and its growth from 200 to 2,000 files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/filebytes.h"
#include "langsetup/languagechoices.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile size_t sink;

// A language file of the usual shape: the display name, then sections of captions (about 4 KB).
std::string LanguageText(int i)
{
    std::string text = "name,Language " + std::to_string(i) + "\r\n";
    for (const char* section : {"popupmenu.strings", "configform.strings", "preferenceform.strings"}) {
        text += std::string(section) + "\r\n{\r\n";
        for (int k = 0; k < 30; ++k)
            text += "item" + std::to_string(k) + ".caption,\x83\x81\x83\x6a\x83\x85\x81\x5b " + std::to_string(k) + "\r\n";
        text += "}\r\n";
    }
    return text + "system.properties\r\n{\r\nsystem.font.name,MS UI Gothic\r\n}\r\n";
}

std::string MakeFolder(const std::filesystem::path& root, int count)
{
    const std::filesystem::path folder = root / ("language" + std::to_string(count));
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        // Names in no sorted order, some capitalised.
        const int n = (i * 7919) % count;
        const std::string name = (n % 5 == 0 ? "Lang" : "lang") + std::to_string(n) + ".lcl";
        std::ofstream out(folder / name, std::ios::binary);
        const std::string text = LanguageText(n);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return folder.string();
}

// The best of a few rounds, in seconds.
template <class Fn>
double Best(int rounds, Fn fn)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

double ListTime(const std::string& folder)
{
    return Best(5, [&] {
        const tlanguagelist list = ReadLanguageFolder(folder);
        sink = static_cast<size_t>(list.displaynames.Count());
    });
}

double BaselineTime(const std::string& folder)
{
    return Best(5, [&] {
        tstringlistex paths;
        ListLanguageFolder(folder, paths);
        size_t total = 0;
        for (int32_t i = 0; i < paths.Count(); ++i) {
            std::string bytes;
            ReadFileBytes(paths[i], bytes);
            total += bytes.size();
        }
        sink = total;
    });
}

}  // namespace

int main()
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "langsetup_bench";
    std::filesystem::remove_all(root);
    const std::string small = MakeFolder(root, 200);
    const std::string large = MakeFolder(root, 2000);

    // Warm the file system's caches for both before measuring.
    BaselineTime(small);
    BaselineTime(large);
    const double list_large = ListTime(large);
    const double base_large = BaselineTime(large);
    const double list_small = ListTime(small);
    const double base_small = BaselineTime(small);

    std::printf("language list, 2000 files: %.2f ms; listing and reading their bytes: %.2f ms\n", list_large * 1e3,
                base_large * 1e3);
    std::printf("language list, 200 files: %.2f ms; listing and reading their bytes: %.2f ms\n", list_small * 1e3,
                base_small * 1e3);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("figure: langsetup_list_vs_read_2000 %.2f (target 3)\n", list_large / base_large);
    // Per-file cost at 2,000 files against 200: 1 is linear.
    std::printf("figure: langsetup_per_file_2000_vs_200 %.2f (target 1.5)\n", (list_large / 2000) / (list_small / 200));
    std::fflush(stdout);
    std::filesystem::remove_all(root);
    return 0;
}
