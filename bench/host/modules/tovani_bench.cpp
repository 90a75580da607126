// Speed of the default ghost's conversation module "shiori.dll" as the host drives it, under wine:
// - 10,000 "OnSecondChange" round trips through the module host `tai` into the module, with the
//   talk interval set to 1 so that every tick runs the talk entry, against running the same
//   entry directly with TVanethEngine::RunEntry on the same dictionary in the same run;
// - the module host's load of the module with the package's dictionary, against the same with a
//   dictionary ten times as large.
// Run: tools/wine-run.sh build/win64/bin/tovani_bench.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/vanethani.h"
#include "foundation/filehelpers.h"
#include "engine/vanethengine.h"
#include "foundation/globalblock.h"
#include "host/modules/modulecall.h"
#include "host/modules/modulelibrary.h"
#include "host/modules/modulesite.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/shioriresponse.h"
#include "host/modules/tai.h"
#include "package/shiori/tovanishiori.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Platform(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path[0] == '\\' ? "Z:" + path : path;
}

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// A module folder "<root>\<name>\ghost\master\" with the staged module, ini and the dictionary.
std::string MakeGhost(const std::string& root, const std::string& name, const std::string& dictionary)
{
    const std::string stage = Platform(std::string(VELMOR_STAGE_DIR) + "/ghost/tovani/ghost/master/");
    std::string folder = root + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\ghost").c_str(), nullptr);
    folder += "\\ghost\\master\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* file : {"shiori.dll", "descript.txt", "alias.txt", "vaneth.ini"})
        CopyFileA((stage + file).c_str(), (folder + file).c_str(), FALSE);
    WriteAll(folder + "tovani.txt", dictionary);
    return folder;
}

// The dictionary ten times: each copy with its own entry names and words.
std::string TenTimes(const std::string& dictionary)
{
    std::string out;
    for (int k = 0; k < 10; ++k) {
        size_t p = 0;
        while (p < dictionary.size()) {
            size_t q = dictionary.find('\n', p);
            q = q == std::string::npos ? dictionary.size() : q + 1;
            std::string line = dictionary.substr(p, q - p);
            p = q;
            const size_t colon = line.find(" : ");
            if (k > 0 && colon != std::string::npos && line[0] != '#') {
                std::string words = line.substr(colon + 3);
                for (size_t at = 0; (at = words.find(", ", at)) != std::string::npos; at += 4)
                    words.insert(at, std::to_string(k));
                line = line.substr(0, colon) + ".copy" + std::to_string(k) + " : " + words;
            }
            out += line;
        }
    }
    return out;
}

class QuietSite : public ModuleHostSite {
public:
    void AddStatusLine(const std::string&) override {}
    void ReplaceStatusLine(const std::string&) override {}
    void DebugLine(const std::string&) override {}
    unsigned CodePage() const override { return 932; }
    int BitsPerPixel() const override { return 32; }
    int ScreenWidth() const override { return 1024; }
    int ScreenHeight() const override { return 768; }
    std::string ProgramFolder() const override { return AppFolder(); }
    double WorkingSetBytes() const override { return 0; }
};

double LoadSeconds(const std::string& folder, int rounds)
{
    QuietSite site;
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        tai host(folder, "Tovani", site);
        const double s = Seconds(start);
        if (s < best)
            best = s;
    }
    return best;
}

}  // namespace

int main()
{
    const std::string root = Platform(std::string(VELMOR_BINARY_DIR) + "/testtmp/tovani_bench");
    CreateDirectoryA(Platform(std::string(VELMOR_BINARY_DIR) + "/testtmp").c_str(), nullptr);
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string stage_dictionary =
        ReadAll(Platform(std::string(VELMOR_STAGE_DIR) + "/ghost/tovani/ghost/master/tovani.txt"));
    if (stage_dictionary.empty()) {
        std::printf("the staged dictionary is missing\n");
        return 1;
    }
    std::printf("cores: %u\n", std::thread::hardware_concurrency());

    // Every tick talks.
    std::string ticking = stage_dictionary;
    const size_t at = ticking.find("config.talkinterval : ");
    ticking.replace(at, ticking.find('\r', at) - at, "config.talkinterval : 1");
    const std::string folder = MakeGhost(root, "ticking", ticking);

    // A second copy of the module, called directly: a file of its own is a module of its own, with
    // its own dictionary, beside the one the module host holds.
    const std::string folder2 = MakeGhost(root, "ticking2", ticking);
    const int rounds = 2000, turns = 5;
    const std::string tick =
        "GET Sentence SHIORI/2.2\r\nEvent: OnSecondChange\r\nReference0: 0\r\nReference1: 0\r\nReference2: 0\r\n\r\n";
    double through_host = 1e9, through_entry = 1e9, bad_request = 1e9, direct = 1e9, handover = 1e9;
    // Where the module host's own share goes: the request completed, the guarded call with its
    // blocks, the answer read.
    double completing = 1e9, guarded = 1e9, reading = 1e9;
    // The parts without the platform: the module's answer made in this process (no blocks, no
    // guard), the host's own work (the request completed into pieces, the answer read with the
    // kept fields); and the platform's parts the floor leaves out: the answer's block read back
    // into a kept text (its size, lock, copy, unlock) and the new text of the answer's value.
    double module_only = 1e9, host_only = 1e9, answer_block = 1e9, value_text = 1e9;
    size_t answered = 0, bytes = 0;
    {
        QuietSite site;
        tai host(folder, "Tovani", site);
        HMODULE module = LoadLibraryA((folder2 + "shiori.dll").c_str());
        auto load = reinterpret_cast<ModuleLoadEntry>(reinterpret_cast<void*>(GetProcAddress(module, "load")));
        auto request = reinterpret_cast<ModuleTextEntry>(reinterpret_cast<void*>(GetProcAddress(module, "request")));
        auto unload = reinterpret_cast<ModuleUnloadEntry>(reinterpret_cast<void*>(GetProcAddress(module, "unload")));
        HGLOBAL path = GlobalAlloc(GMEM_FIXED, folder2.size());
        CopyMemory(path, folder2.data(), folder2.size());
        load(path, static_cast<long>(folder2.size()));
        const std::string full = CompleteRequest(tick);
        TVanethEngine engine;
        TNS_VanethANI loader;
        loader.engine = &engine;
        loader.Load(folder, folder + "vaneth.ini");
        TovaniShiori in_process;
        in_process.Load(folder);
        ShioriAnswerFields kept_fields;
        std::string kept_answer, last_answer;
        for (int i = 0; i < 100; ++i) {
            host.SendRequest(tick);
            loader.RunEntry("talk.random");
            last_answer = in_process.Respond(full);
        }
        const std::string value = ShioriAnswerText(ReadShioriAnswer(last_answer, kept_fields), 932);
        // The turns: the round trip through the module host, the module's request entry alone
        // (the module's own share), a request the entry refuses at once (the two block hand-overs
        // and the module's guard: the platform's part of every call), the host's side of a
        // hand-over alone (a block made, filled and freed) and the talk entry run directly.
        for (int turn = 0; turn < turns; ++turn) {
            Clock::time_point start = Clock::now();
            for (int i = 0; i < rounds; ++i)
                answered += host.SendRequest(tick).empty() ? 0 : 1;
            through_host = std::min(through_host, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                HGLOBAL block = GlobalAlloc(GMEM_FIXED, full.size());
                CopyMemory(block, full.data(), full.size());
                long length = static_cast<long>(full.size());
                GlobalFree(request(block, &length));
            }
            through_entry = std::min(through_entry, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
                CopyMemory(block, "FOO", 4);
                long length = 3;
                GlobalFree(request(block, &length));
            }
            bad_request = std::min(bad_request, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                HGLOBAL block = GlobalAlloc(GMEM_FIXED, full.size());
                CopyMemory(block, full.data(), full.size());
                GlobalFree(block);
            }
            handover = std::min(handover, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i)
                bytes += loader.RunEntry("talk.random").size();
            direct = std::min(direct, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i)
                bytes += CompleteRequest(tick).size();
            completing = std::min(completing, Seconds(start));
            std::string answer;
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                CallModuleText(request, full, answer);
                bytes += answer.size();
            }
            guarded = std::min(guarded, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                ShioriAnswerFields fields;
                bytes += ShioriAnswerText(ReadShioriAnswer(answer, fields), 932).size();
            }
            reading = std::min(reading, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i)
                bytes += in_process.Respond(full).size();
            module_only = std::min(module_only, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                const CompletedRequestPieces pieces = CompleteRequestPieces(tick);
                bytes += pieces.Size() + static_cast<size_t>(pieces.required_version);
                bytes += ShioriAnswerText(ReadShioriAnswer(last_answer, kept_fields), 932).size();
            }
            host_only = std::min(host_only, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                HGLOBAL block = GlobalAlloc(GMEM_FIXED, last_answer.size());
                CopyMemory(block, last_answer.data(), last_answer.size());
                GlobalBlockToString(tglobalblock(block), static_cast<long>(last_answer.size()), kept_answer);
                bytes += kept_answer.size();
            }
            answer_block = std::min(answer_block, Seconds(start));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                const std::string copy(value.data(), value.size());
                bytes += copy.size();
            }
            value_text = std::min(value_text, Seconds(start));
        }
        loader.Unload();
        unload();
        FreeLibrary(module);
    }
    std::printf("%d ticks, best of %d turns: through tai %.1f ms (%zu answered); through the request entry alone "
                "%.1f ms; RunEntry %.1f ms (%zu bytes)\n",
                rounds, turns, through_host * 1000, answered, through_entry * 1000, direct * 1000, bytes);
    std::printf("%d refused requests through the request entry: %.1f ms; %d blocks made, filled and freed: %.1f ms\n",
                rounds, bad_request * 1000, rounds, handover * 1000);
    std::printf("per tick: through tai %.2f us = completing the request %.2f us + the guarded call with its blocks "
                "%.2f us (the request entry alone %.2f us) + reading the answer %.2f us; RunEntry %.2f us\n",
                through_host * 1e6 / rounds, completing * 1e6 / rounds, guarded * 1e6 / rounds,
                through_entry * 1e6 / rounds, reading * 1e6 / rounds, direct * 1e6 / rounds);
    std::printf("per tick without the platform: the module's answer made in this process %.2f us; the host's own "
                "work (request completed, answer read) %.2f us\n",
                module_only * 1e6 / rounds, host_only * 1e6 / rounds);
    std::printf("per tick, the platform beyond the floor: an answer block made, filled, read back into a kept text "
                "and freed %.2f us (made, filled and freed alone %.2f us); the answer's value as a new text %.2f us\n",
                answer_block * 1e6 / rounds, handover * 1e6 / rounds, value_text * 1e6 / rounds);
    std::printf("figure: tovani_secondchange_roundtrip %.2f (target 3)\n", through_host / direct);
    std::printf("figure: tovani_secondchange_roundtrip_platform_floor %.2f (RunEntry and a refused request: the "
                "block hand-overs and the guard)\n",
                (direct + bad_request) / direct);

    const std::string small = MakeGhost(root, "small", stage_dictionary);
    const std::string large = MakeGhost(root, "large", TenTimes(stage_dictionary));
    const double small_load = LoadSeconds(small, 5);
    const double large_load = LoadSeconds(large, 5);
    std::printf("module load: %.2f ms with the package's dictionary, %.2f ms with ten times (%zu bytes)\n",
                small_load * 1000, large_load * 1000, TenTimes(stage_dictionary).size());
    std::printf("figure: tovani_load_10x_dictionary %.2f (target 12)\n", large_load / small_load);
    return 0;
}
