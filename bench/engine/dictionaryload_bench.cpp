// Loading a generated dictionary of about 10 MB (100,000 entries): the time
// as a ratio to reading and splitting the same file into lines in the same
// process, and the heap bytes the loaded engine holds at its peak as a
// multiple of the file size.
//
// A dictionary is loaded by a program that has just started, so each
// measurement runs in a fresh process of its own (this program started again
// with --one): its first round, the baseline and then the load, takes all
// its memory fresh from the system, as a starting host does ("fresh"). Six
// more rounds follow in the same process, the load after an engine that
// loaded the same file and was destroyed, as when a ghost is reloaded; the
// best of the seven is the "warm" figure (a warm load takes some 50 ms, and
// on a shared machine one in two or three was slowed by half or more, so
// two warm rounds gave a figure that swung from run to run). After them,
// reading and compiling alone, storing nothing, gives the warm figures'
// floor. Both are printed as medians of ten
// processes at 1, 2 and 4 compiling workers. The runs at the three counts
// take turns, so that a busy moment of the machine falls on all three alike.
//
// Peak memory is the most the heap grew during a load, over the first
// round's: the engine keeps the large blocks of a store that goes for the
// next load (engine/keptblocks.h), so later rounds take less that is new.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "bench/engine/countingheap.h"
#include "engine/dictionaryreader.h"
#include "engine/randomsource.h"
#include "engine/vanethani.h"
#include "engine/vanethlexer.h"
#include "engine/vanethengine.h"
#include "engine/vanethpackedcode.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Entry lines of the kinds dictionaries hold: talk with double-byte text,
// entry calls, history references, inline scripts, quoted texts; about a
// third of the words repeat words of other entries.
std::string GenerateDictionary(size_t entries) {
    TVanethRandom random(4242);
    static const char* const pieces[] = {
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", "hello", " ", "${name}", "${0}", "$(echo a b)",
        "\"quoted, text\"", "${greet&time}", "\x8d\xa1\x93\xfa\x82\xcd", "${mood}", "\\n", "\\s[10]",
    };
    std::vector<std::string> shared;
    std::string text = "# generated\n";
    for (size_t i = 0; i < entries; ++i) {
        text += "entry" + std::to_string(i) + (i % 10 == 0 ? ", alias" + std::to_string(i) : "") + " : ";
        for (unsigned w = 0; w < 3; ++w) {
            if (w) text += ", ";
            if (!shared.empty() && random.Next() % 3 == 0) {
                text += shared[random.Next() % shared.size()];
                continue;
            }
            std::string word;
            unsigned n = 2 + random.Next() % 5;
            for (unsigned k = 0; k < n; ++k) word += pieces[random.Next() % 12];
            word += std::to_string(random.Next() % 1000);
            if (shared.size() < 5000) shared.push_back(word);
            text += word;
        }
        text += "\n";
        if (i % 1000 == 0) text += "[term" + std::to_string(i % 7000) + "] : matched " + std::to_string(i) + "\n";
    }
    return text;
}

volatile size_t sink;

// The same file read and split into lines kept in memory.
double Baseline(const std::string& path) {
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    sink = lines.size();
    return Seconds(start);
}

// The reader's own share: the same lines trimmed and compiled, nothing stored.
double CompileOnly(const std::string& path) {
    const auto start = Clock::now();
    TVanethEngine engine;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    size_t compiled = 0;
    TVanethLexer lexer("");
    std::vector<std::string> names;
    TVanethPackedCode code;
    while (std::getline(in, line)) {
        TrimLineInto(line, lexer.text);
        lexer.position = 0;
        names.clear();
        lexer.ReadIdentifierList(names, ',');
        if (lexer.position < lexer.text.size()) ++lexer.position;
        while (lexer.position < lexer.text.size()) {
            size_t at = lexer.position;
            code.Clear();
            if (engine.CompilePackedWord(lexer, code)) ++compiled;
            if (lexer.position == at) break;
        }
    }
    sink = compiled;
    return Seconds(start);
}

struct TRun {
    double baseline = 0, load = 0, firstBaseline = 0, firstLoad = 0, compileOnly = 0;
    size_t peak = 0, held = 0, words = 0, entries = 0;
};

constexpr int kRounds = 7;

// One fresh run: kRounds rounds of the baseline and then the load; the best
// of each, and the first round's pair, when every byte of memory the two
// take comes fresh from the system. Written to `out` as one line.
int RunOnce(const std::string& path, int workers, const std::string& out) {
    TRun run;
    run.baseline = run.load = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double baseline = Baseline(path);
        const size_t before = heapNow.load();
        heapPeak = before;
        const auto start = Clock::now();
        double load = 0;
        {
            TVanethEngine engine;
            engine.SetLoadWorkers(workers);
            engine.LoadDictionary(path);
            load = Seconds(start);
            if (round == 0) run.held = heapNow.load() - before;
            run.words = engine.WordCount();
            run.entries = engine.EntryCount();
        }
        run.peak = std::max(run.peak, heapPeak.load() - before);
        if (round == 0) {
            run.firstBaseline = baseline;
            run.firstLoad = load;
        }
        run.baseline = std::min(run.baseline, baseline);
        run.load = std::min(run.load, load);
    }
    // The floor of the warm figures, after the loads so that it changes nothing they meet: the
    // part of a load no store can save, reading the lines and compiling their words, with
    // nothing stored, on one thread, best of five.
    run.compileOnly = 1e9;
    for (int round = 0; round < 5; ++round) run.compileOnly = std::min(run.compileOnly, CompileOnly(path));
    if (std::getenv("DICTIONARYLOAD_BENCH_TIMES"))
        std::fprintf(stderr, "load %.3f s, baseline %.3f s; first round %.3f s, %.3f s\n", run.load, run.baseline,
                     run.firstLoad, run.firstBaseline);
    std::ofstream o(out, std::ios::trunc);
    o << run.baseline << " " << run.load << " " << run.firstBaseline << " " << run.firstLoad << " " << run.peak << " " << run.held << " " << run.words << " "
      << run.entries << " " << run.compileOnly << "\n";
    return o ? 0 : 1;
}

// Starts this program again with its arguments and waits for it; true when
// it ended with 0. On Windows the process is made directly: a command
// interpreter in between would strip the quotes around the program's name.
bool RunSelf(const std::string& self, const std::vector<std::string>& args) {
#ifdef _WIN32
    std::string command = "\"" + self + "\"";
    for (const std::string& a : args) command += " \"" + a + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(self.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
#else
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// This program's own file, whatever name it was started by.
std::string SelfPath() {
#ifdef _WIN32
    char name[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
    return n > 0 && n < sizeof name ? std::string(name, n) : std::string();
#else
    return "/proc/self/exe";
#endif
}

bool RunFresh(const std::string& self, const std::string& path, int workers, TRun& run) {
    const std::string out = path + ".run";
    std::remove(out.c_str());
    if (!RunSelf(self, {"--one", path, std::to_string(workers), out})) {
        std::remove(out.c_str());
        return false;
    }
    std::ifstream in(out);
    in >> run.baseline >> run.load >> run.firstBaseline >> run.firstLoad >> run.peak >> run.held >> run.words >> run.entries >>
        run.compileOnly;
    std::remove(out.c_str());
    return static_cast<bool>(in) && run.baseline > 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The cores this process may run on: its affinity mask, which taskset or a
// container narrows, rather than the machine's count.
unsigned UsableCores() {
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        unsigned n = 0;
        for (; process != 0; process &= process - 1) ++n;
        if (n > 0) return n;
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
#endif
    return std::thread::hardware_concurrency();
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    return in >> one ? one : std::string("unknown");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--one") return RunOnce(argv[2], std::atoi(argv[3]), argv[4]);
    // --write path: only writes the dictionary, for a look with a profiler.
    const bool writeOnly = argc == 3 && std::string(argv[1]) == "--write";
    // By default the dictionary goes to the system's temporary folder, not the folder the
    // benchmark is started from.
    const std::string path = writeOnly ? argv[2]
                             : argc > 1 ? argv[1]
                                        : (std::filesystem::temp_directory_path() / "dictionaryload_bench.txt").string();
    {
        std::string text = GenerateDictionary(100000);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    size_t fileSize = 0;
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        fileSize = static_cast<size_t>(in.tellg());
    }
    if (writeOnly) return 0;
    std::printf("dictionary load: %zu bytes, %u cores, load average %s at the start\n", fileSize, UsableCores(),
                LoadAverage().c_str());

    // In this process, best of three: what compiling alone costs.
    double baseline = 1e9, parse = 1e9;
    for (int round = 0; round < 3; ++round) {
        baseline = std::min(baseline, Baseline(path));
        parse = std::min(parse, CompileOnly(path));
    }
    std::printf("  reading and compiling the words on one thread, storing nothing: ratio %.2f (best of 3)\n",
                parse / baseline);

    const int counts[] = {1, 2, 4};
    std::vector<double> ratios[3], firstRatios[3], floorRatios;
    size_t peak = 0, held = 0, words = 0, entries = 0;
    for (int k = 0; k < 10; ++k) {
        for (int c = 0; c < 3; ++c) {
            TRun run;
            if (!RunFresh(SelfPath(), path, counts[c], run)) {
                std::fprintf(stderr, "a fresh run at %d workers failed\n", counts[c]);
                std::remove(path.c_str());
                return 1;
            }
            ratios[c].push_back(run.load / run.baseline);
            firstRatios[c].push_back(run.firstLoad / run.firstBaseline);
            floorRatios.push_back(run.compileOnly / run.baseline);
            peak = std::max(peak, run.peak);
            held = run.held;
            words = run.words;
            entries = run.entries;
        }
    }
    std::remove(path.c_str());

    std::printf("  %zu entries, %zu words; load average %s at the end\n", entries, words, LoadAverage().c_str());
    for (int c = 0; c < 3; ++c) {
        std::printf("  %d worker%s, 10 processes, load / baseline in the first round (fresh):", counts[c],
                    counts[c] == 1 ? "" : "s");
        for (double r : firstRatios[c]) std::printf(" %.2f", r);
        std::printf("\n    best of %d rounds (memory warm):", kRounds);
        for (double r : ratios[c]) std::printf(" %.2f", r);
        std::printf(" (median %.2f)\n", Median(ratios[c]));
    }
    std::printf("  reading and compiling alone, on one thread, storing nothing, / baseline, memory warm, "
                "30 processes: median %.2f\n", Median(floorRatios));
    std::printf("  heap held after the first load: %.2f x file size\n",
                static_cast<double>(held) / static_cast<double>(fileSize));
    std::printf("  figures on %u cores; fresh: the first round of each process, warm: the best of its %d\n",
                UsableCores(), kRounds);
    for (int c = 0; c < 3; ++c)
        std::printf("figure: dictionary_load_%d_worker%s %.2f (target 5)\n", counts[c], counts[c] == 1 ? "" : "s",
                    Median(firstRatios[c]));
    for (int c = 0; c < 3; ++c) {
        std::printf("figure: dictionary_load_warm_%d_worker%s %.2f (target 5)\n", counts[c],
                    counts[c] == 1 ? "" : "s", Median(ratios[c]));
        // The warm baseline reads lines that are in the cache into memory already taken, which
        // is all it does; a load must compile every word of them as well, and natively that
        // alone comes to more than the target on one worker. The floor is that part: reading
        // the same lines and compiling their words, storing nothing, on one thread (medians of
        // the warm rounds of every process).
        if (c == 0)
            std::printf("figure: dictionary_load_warm_1_worker_floor %.2f (reading and compiling the words on one "
                        "thread, storing nothing, against the same warm baseline)\n",
                        Median(floorRatios));
    }
    std::printf("figure: dictionary_load_peak_memory %.2f (target 4)\n",
                static_cast<double>(peak) / static_cast<double>(fileSize));
    std::fflush(stdout);
    return 0;
}
