// Speed of the usage window's total mode: four hosts' "realize.txt" read, merged by key and
// ranked, against reading the same four files into lists in the same run; and the cost per line
// from 1,000 to 20,000 lines a file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/datafilecodec.h"
#include "foundation/tstringlistex.h"
#include "host/dialogs/realizerate.h"

namespace {

using Clock = std::chrono::steady_clock;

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

struct tresult {
    double read, total;
};

tresult Measure(const std::vector<std::string>& files, int rounds)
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
    // The two alternate round by round, so that both meet the same load of a shared machine; the
    // best round of each counts.
    tresult best{1e30, 1e30};
    for (int r = 0; r < rounds; ++r) {
        // Which goes first changes too: the first of a pair may pay for the other's leftovers.
        if (r % 2 == 0) {
            best.read = std::min(best.read, Best(1, read));
            best.total = std::min(best.total, Best(1, total));
        } else {
            best.total = std::min(best.total, Best(1, total));
            best.read = std::min(best.read, Best(1, read));
        }
    }
    return best;
}

}  // namespace

int main()
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "velmor_realize_bench";
    std::filesystem::remove_all(root);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    double perline1000 = 0, perline20000 = 0, readline1000 = 0, readline20000 = 0, worst = 0;
    for (int lines : {1000, 5000, 20000}) {
        const std::vector<std::string> files = MakeHosts(root, lines);
        const int rounds = lines >= 20000 ? 9 : lines >= 5000 ? 21 : 61;
        const tresult r = Measure(files, rounds);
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
