// Speed of the usage window's total mode: four hosts' "realize.txt" read, merged by key and
// ranked, against reading the same four files into lists in the same run; and the cost per line
// from 1,000 to 20,000 lines a file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchcores.h"
#include "foundation/datafilecodec.h"
#include "foundation/tstringlistex.h"
#include "host/dialogs/realizerate.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

volatile size_t sink;

// One host's file: `lines` ghosts, half of them shared with the other hosts (so half the lines
// of the later files merge), names of the usual length with Shift-JIS text.
std::string RealizeText(int host, int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const int ghost = i % 2 == 0 ? i : lines * (host + 1) + i;
        text += "\x82\xb3\x82\xad\x82\xe7" + std::to_string(ghost) + '\x01' + "\x82\xa4\x82\xcd" +
                std::to_string(ghost) + '\x01' + "ghost\\ghost" + std::to_string(ghost) + "," +
                std::to_string((ghost * 7919) % 100000) + '\x01' + "2026/12/15 03:00:00\r\n";
    }
    return text;
}

std::vector<std::string> MakeHosts(const std::filesystem::path& root, int lines)
{
    std::vector<std::string> files;
    for (int host = 0; host < 4; ++host) {
        const std::filesystem::path folder = root / ("host" + std::to_string(lines) + "_" + std::to_string(host));
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "realize.txt";
        std::ofstream out(file, std::ios::binary);
        const std::string text = RealizeText(host, lines);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        files.push_back(file.string());
    }
    return files;
}

struct tresult {
    double read, total;
};

tresult Measure(const std::vector<std::string>& files)
{
    auto read = [&] {
        size_t count = 0;
        for (const std::string& file : files) {
            tstringlistex lines;
            LoadDataFile(lines, file);
            count += static_cast<size_t>(lines.Count());
        }
        sink = count;
    };
    auto total = [&] {
        trealizetable table(true);
        for (const std::string& file : files) {
            tstringlistex lines;
            LoadDataFile(lines, file);
            table.Reserve(static_cast<size_t>(lines.Count()));
            for (int32_t i = 0; i < lines.Count(); ++i)
                table.AddLine(lines[i]);
        }
        sink = table.Rank().size() + static_cast<size_t>(table.Total());
    };
    // Each is repeated until a sample of it lasts 50 ms (four files of 1,000 lines are read in
    // a fraction of a millisecond), the two take turns for seven rounds, and the best sample of
    // each counts.
    const std::vector<double> best = BenchBestOfTurns({read, total}, 7, 0.05);
    return {best[0], best[1]};
}

}  // namespace

int main()
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "velmor_realize_bench";
    std::filesystem::remove_all(root);
    PrintBenchCores();
#ifdef __GLIBC__
    // glibc gives the top of its heap back to the system whenever more than 128 KB of it is
    // free, and gives each block of its mapping size (128 KB, then as large as the largest one
    // freed) back as it is freed; the merged table of four files holds more than that. Every
    // repetition of the merge then ended in returning its memory and faulting it in again, a
    // cost of the C library (in a virtual machine, a flush of the address space's translations
    // through the hypervisor, which took from 0.3 to over 1 ms a time as the host's load went)
    // that outweighed the merge itself and swung the figures from run to run. Freed memory
    // stays in the heap for the next repetition instead, for reading and merging alike.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    double perline1000 = 0, perline20000 = 0, readline1000 = 0, readline20000 = 0, worst = 0;
    for (int lines : {1000, 5000, 20000}) {
        const std::vector<std::string> files = MakeHosts(root, lines);
        const tresult r = Measure(files);
        const double ratio = r.total / r.read;
        worst = std::max(worst, ratio);
        const double perline = r.total / (4.0 * lines) * 1e9;
        std::printf("four files of %d lines: read %.2f ms, read + merge + rank %.2f ms (%.0f ns a line), ratio %.2f\n",
                    lines, r.read * 1e3, r.total * 1e3, perline, ratio);
        std::printf("figure: realize_total_vs_read_%d %.2f (target 3)\n", lines, ratio);
        const double readline = r.read / (4.0 * lines) * 1e9;
        if (lines == 1000) {
            perline1000 = perline;
            readline1000 = readline;
        }
        if (lines == 20000) {
            perline20000 = perline;
            readline20000 = readline;
        }
    }
    std::printf("figure: realize_per_line_20000_vs_1000 %.2f (target 1.5)\n", perline20000 / perline1000);
    // The baseline's own growth, the floor of the one above: reading alone is no flatter here.
    std::printf("figure: realize_per_line_20000_vs_1000_platform_floor %.2f (reading the files alone)\n",
                readline20000 / readline1000);
    std::filesystem::remove_all(root);
    std::fflush(stdout);
    (void)worst;
    return 0;
}
