// How long velmor takes to start with the default package: from the process start until its
// keys are in the shared memory (written right after "Materialize." and the registration),
// against an empty windowed program that signals once its window is shown. Ten rounds of the two
// in turn; the medians, their difference, and the median of the rounds' ratios.
#include "foundation/tprofilerfmo.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using tclockpoint = std::chrono::steady_clock::time_point;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string WinPath(const std::string& unix)
{
    std::string p = unix;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p[0] == '\\' ? "Z:" + p : p;
}

bool Start(const std::string& exe, const std::string& arguments, const std::string& folder, PROCESS_INFORMATION& info)
{
    std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &info) != FALSE;
}

// The started process's keys are there: a ".path" of the folder whose ".hwnd" is a window of that
// process (a stopped run's keys stay until the next host drops them).
bool Listed(const std::string& folder, DWORD process)
{
    tprofilerfmo table("Sakura");
    for (int i = 0; i < table.Lines().Count(); ++i) {
        const std::string& line = table.Lines()[i];
        const size_t separator = line.find('\x01');
        if (separator == std::string::npos || separator <= 5 || line.compare(separator - 5, 5, ".path") != 0 ||
            Lower(line.substr(separator + 1)) != folder)
            continue;
        const std::string id = line.substr(0, separator - 5);
        HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(std::atoll(table.GetString(id + ".hwnd", "0").c_str())));
        DWORD owner = 0;
        if (window && GetWindowThreadProcessId(window, &owner) && owner == process)
            return true;
    }
    return false;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.size() % 2 ? values[values.size() / 2] : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

double Ms(tclockpoint from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main()
{
    namespace fs = std::filesystem;
    const int runs = 10;
    // A program folder of its own, made from the staged one.
    const fs::path stage = WinPath(VELMOR_STAGE_DIR);
    const fs::path folder = fs::path(WinPath(VELMOR_BINARY_DIR)) / "velmorstart_bench";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(stage)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf != "profile" && leaf != "log" && leaf != "temp")
            fs::copy(entry.path(), folder / leaf, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    const std::string folderkey = Lower(folder.string() + "\\");
    // The block stays between the runs, so a stopped host's keys are read as stale, not lost.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Sakura");

    // The wait reads the block through a view of its own and reads the table only when the block
    // changed: reading the table every few milliseconds asks the system for the block, its lock
    // and the windows each time, and slowed the program being timed.
    const size_t blocksize = 65536;
    const char* view = mapping ? static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, blocksize)) : nullptr;
    std::vector<char> seen(blocksize);
    auto changed = [&] {
        if (!view)
            return true;
        if (std::equal(seen.begin(), seen.end(), view))
            return false;
        std::copy(view, view + blocksize, seen.begin());
        return true;
    };

    const std::string emptyexe = WinPath(VELMOR_BINARY_DIR) + "\\bin\\bench_emptywindow.exe";
    HANDLE shown = CreateEventA(nullptr, TRUE, FALSE, "velmorstart_bench_shown");
    // Milliseconds until the host's keys are listed; negative when it did not start.
    auto timehost = [&]() -> double {
        PROCESS_INFORMATION info{};
        std::fill(seen.begin(), seen.end(), '\0');
        const tclockpoint begin = std::chrono::steady_clock::now();
        if (!Start((folder / "velmor.exe").string(), "", folder.string(), info))
            return -1;
        while (!(changed() && Listed(folderkey, info.dwProcessId)) && Ms(begin) < 120000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double ms = Ms(begin);
        TerminateProcess(info.hProcess, 0);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return ms;
    };
    // Milliseconds until the empty program's window shows; negative when it did not start.
    auto timeempty = [&]() -> double {
        ResetEvent(shown);
        PROCESS_INFORMATION info{};
        const tclockpoint begin = std::chrono::steady_clock::now();
        if (!Start(emptyexe, "velmorstart_bench_shown", folder.string(), info))
            return -1;
        WaitForSingleObject(shown, 60000);
        const double ms = Ms(begin);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return ms;
    };

    // The two in turn, host then empty window, so that a busy spell of the machine weighs on both
    // sides of a round; the figure is the median of the rounds' ratios.
    std::vector<double> velmor, empty, ratios;
    for (int run = 0; run < runs; ++run) {
        const double v = timehost();
        if (v < 0) {
            std::printf("velmor.exe did not start\n");
            return 1;
        }
        const double e = timeempty();
        if (e < 0) {
            std::printf("the empty program did not start\n");
            return 1;
        }
        velmor.push_back(v);
        empty.push_back(e);
        ratios.push_back(v / e);
    }
    CloseHandle(shown);
    if (view)
        UnmapViewOfFile(view);
    CloseHandle(mapping);

    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const double v = Median(velmor), e = Median(empty);
    std::printf("cores: %lu\n", static_cast<unsigned long>(system.dwNumberOfProcessors));
    std::printf("velmor start to its keys, median of %d: %.1f ms\n", runs, v);
    std::printf("empty window shown, median of %d: %.1f ms\n", runs, e);
    std::printf("difference: %.1f ms (target at most 300 ms)\n", v - e);
    std::printf("figure: velmor_start_vs_empty_window %.2f (target %.2f)\n", Median(ratios), (e + 300.0) / e);
    std::fflush(stdout);
    return 0;
}
