// Extraction speed of UnZip32.dll and unlha32.dll against decoding the same members into memory
// with zlib (through minizip's reader) and lhasa in the same run, and the time per member of
// archives with 10 and with 2,000 members. The archives are made by the target bench_archives
// (make_bench_archives.py); run through bench/dlls/run.sh.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lha_reader.h"
#include "unzip.h"

namespace {

using Clock = std::chrono::steady_clock;
using ArchiverEntry = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);

std::string Folder()
{
    std::string p = VELMOR_BINARY_DIR "/bencharchives/";
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // Under wine an absolute Unix path, which now starts with a backslash, is reached through
    // drive Z:, which maps the Unix root.
    return p[0] == '\\' ? "Z:" + p : p;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every member inflated into one buffer and dropped; the reader checks each CRC.
size_t DecodeZip(const std::string& path)
{
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return 0;
    std::vector<char> buffer(256 * 1024);
    size_t total = 0;
    // Members are walked until the reader reports no next one; a member that cannot be opened ends
    // the walk, so the total falls short and the caller counts the run as a failure.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        int n;
        while ((n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0)
            total += size_t(n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return total;
}

size_t DecodeLzh(const std::string& path)
{
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    LHAInputStream* stream = lha_input_stream_from(name.data());
    if (!stream)
        return 0;
    LHAReader* reader = lha_reader_new(stream);
    std::vector<uint8_t> buffer(256 * 1024);
    size_t total = 0;
    // Each member's data is read to its end before the next member; the caller compares the total
    // with 20 MiB.
    while (lha_reader_next_file(reader) != nullptr) {
        size_t n;
        while ((n = lha_reader_read(reader, buffer.data(), buffer.size())) > 0)
            total += n;
    }
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    return total;
}

struct Library {
    HMODULE module;
    ArchiverEntry entry;
};

Library Load(const char* dll, const char* entry)
{
    HMODULE m = LoadLibraryA(dll);
    // The entry is null when either the library or its export is missing, and main checks for that
    // before any timing. The cast goes through void* to turn the exported address into the entry's
    // function type.
    return {m, m ? reinterpret_cast<ArchiverEntry>(reinterpret_cast<void*>(GetProcAddress(m, entry))) : nullptr};
}

int counter = 0;

// One extraction into a fresh folder; seconds, or -1 on failure.
double Extract(const Library& lib, const std::string& switches, const std::string& archive)
{
    // Each extraction gets a new folder from the counter, so a folder that could not be removed
    // cannot make a later run overwrite files.
    const std::string dest = Folder() + "out" + std::to_string(counter++) + "\\";
    const std::string line = switches + "\"" + archive + "\" \"" + dest + "\"";
    // It is zero-filled and offered as 1023 bytes, so the last byte stays zero for the failure
    // message as long as the library keeps to that size.
    char output[1024] = {};
    const auto start = Clock::now();
    // Only the archiver call is timed; removing the folder afterwards is left out of the figure,
    // and its errors are ignored.
    const int result = lib.entry(nullptr, line.c_str(), output, 1023);
    const double s = Seconds(start);
    std::error_code ec;
    std::filesystem::remove_all(dest, ec);
    if (result != 0)
        std::printf("extraction failed (%d): %s\n", result, output);
    return result == 0 ? s : -1;
}

template <class F>
double Best(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double s = f();
        // One failed run makes the whole measurement -1 rather than the best of the other runs.
        if (s < 0)
            return -1;
        best = s < best ? s : best;
    }
    return best;
}

}  // namespace

int main()
{
    const std::string dir = Folder();
    // The stamp file is checked so that a missing archive set gives one clear message instead of a
    // row of failed runs.
    if (GetFileAttributesA((dir + "stamp").c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("no benchmark archives in %s: build the target bench_archives first\n", dir.c_str());
        return 1;
    }
    const Library unzip = Load("UnZip32.dll", "UnZip");
    const Library unlha = Load("unlha32.dll", "Unlha");
    if (!unzip.entry || !unlha.entry) {
        std::printf("archiver libraries not found\n");
        return 1;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf("one thread; the machine has %lu cores\n", info.dwNumberOfProcessors);

    // The best of five: file writes on a busy machine vary more than decoding does.
    const int runs = 5;
    const double zip_memory = Best(runs, [&] {
        const auto start = Clock::now();
        // 20u << 20 is 20,971,520 bytes (20 MiB); a decode that returns any other total counts as
        // a failure.
        return DecodeZip(dir + "big.zip") == 20u << 20 ? Seconds(start) : -1;
    });
    const double zip_files = Best(runs, [&] { return Extract(unzip, "-x --i -o ", dir + "big.zip"); });
    const double lzh_memory = Best(runs, [&] {
        const auto start = Clock::now();
        return DecodeLzh(dir + "big.lzh") == 20u << 20 ? Seconds(start) : -1;
    });
    const double lzh_files = Best(runs, [&] { return Extract(unlha, "x -n -u0 ", dir + "big.lzh"); });
    std::printf("20 MiB deflate: zlib into memory %.3f s, UnZip32.dll to files %.3f s\n", zip_memory, zip_files);
    std::printf("20 MiB -lh5-: lhasa into memory %.3f s, unlha32.dll to files %.3f s\n", lzh_memory, lzh_files);
    std::printf("figure: unzip32_extract_vs_zlib_memory %.2f (target at most 2)\n", zip_files / zip_memory);
    std::printf("figure: unlha32_extract_vs_lhasa_memory %.2f (target at most 2)\n", lzh_files / lzh_memory);

    // Dividing by 10 and 2,000, the member counts named in the printed line, turns each run into a
    // time per member, so a flat cost per member gives a ratio near 1.
    const double few = Best(runs, [&] { return Extract(unzip, "-x --i -o ", dir + "few.zip"); }) / 10;
    const double many = Best(runs, [&] { return Extract(unzip, "-x --i -o ", dir + "many.zip"); }) / 2000;
    std::printf("time per member: 10 members %.3f ms, 2,000 members %.3f ms\n", few * 1e3, many * 1e3);
    std::printf("figure: unzip32_per_member_2000_vs_10 %.2f (target flat: at most 2)\n", many / few);
    std::fflush(stdout);
    return 0;
}
