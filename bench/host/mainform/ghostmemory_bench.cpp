// Memory kept by ghost changes: the host's windows made as the program makes them, then 50 changes
// between two ghosts (each with a conversation module and a PIRO module, loaded and freed at every
// change) through the ghost menu's handler. The figure is the growth of the live heap
// blocks (all heaps of the process, walked) per change, beside a baseline in the same run: the
// growth per load of the same ghost again (the start-up alone, without a change, a fifth as often).
// Beside it, the kernel handles and TLS indices the changes keep (the runtime inside each module DLL
// keeps some unless the DLL gives them back when it is freed).
// "--steps" repeats each stage of a change alone and prints what each keeps, to find a leak;
// "--changes <n>" sets the number of changes (and of each stage's runs).
// Run under wine with a display, in a session of its own (the host's server takes TCP 9801).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/benchcores.h"
#include "bench/host/benchfiles.h"
#include "classlib/application.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformghostsite.h"
#include "host/windows/stateform.h"
#include "tests/common/kernelobjects.h"

namespace {

using bench::WriteBytes;

struct theapuse {
    long long bytes = 0;
    long long blocks = 0;
};

// The live blocks of every heap of the process.
theapuse HeapUse()
{
    std::vector<HANDLE> heaps(256);
    DWORD count = GetProcessHeaps(DWORD(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count + 16);
        count = GetProcessHeaps(DWORD(heaps.size()), heaps.data());
    }
    theapuse use;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                use.bytes += entry.cbData;
                ++use.blocks;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return use;
}

// Live GDI objects of the process: the system's count, or where that is not kept (wine answers 0)
// the used entries of the process's GDI handle table, which the process environment block names.
long long GdiObjects()
{
    if (const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS))
        return n;
    using tcurrentpeb = void*(WINAPI*)();
    const auto currentpeb = reinterpret_cast<tcurrentpeb>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetCurrentPeb")));
    const BYTE* peb = currentpeb ? static_cast<const BYTE*>(currentpeb()) : nullptr;
    if (!peb)
        return -1;
    const BYTE* table = *reinterpret_cast<const BYTE* const*>(peb + (sizeof(void*) == 8 ? 0xF8 : 0x94));
    if (!table)
        return -1;
    // Entries of 24 bytes: the object's address (8), owner (4), unique (2), type (1), flags (1),
    // user pointer (8).
    long long used = 0;
    for (size_t i = 0; i < 0x10000; ++i)
        if (table[i * 24 + 14] != 0)
            ++used;
    return used;
}

BOOL CALLBACK CountWindow(HWND, LPARAM data)
{
    ++*reinterpret_cast<long long*>(data);
    return TRUE;
}

BOOL CALLBACK CountWindowAndChildren(HWND window, LPARAM data)
{
    ++*reinterpret_cast<long long*>(data);
    EnumChildWindows(window, CountWindow, data);
    return TRUE;
}

// Windows of this thread, the top-level ones and all their children.
long long ThreadWindows()
{
    long long count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindowAndChildren, reinterpret_cast<LPARAM>(&count));
    return count;
}

void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        Application().ProcessMessages();
        Sleep(1);
    } while (GetTickCount() - start < ms);
}

void MakeGhost(const std::string& program, const std::string& name, const std::string& picture,
               const std::string& picture2, const std::string& module)
{
    const std::string ghost = program + "ghost\\" + name + "\\";
    WriteBytes(ghost + "ghost\\master\\descript.txt",
               "name," + name + "\r\nsakura.name," + name + "\r\nkeroname,K" + name + "\r\n");
    // Not a first start: the change sends "OnGhostChanged".
    WriteBytes(ghost + "ghost\\master\\profile\\mainform.txt", "firstboot,0\r\n");
    CopyFileA(module.c_str(), (ghost + "ghost\\master\\shiori.dll").c_str(), FALSE);
    CopyFileA((AppFolder() + "testpiro.dll").c_str(), (ghost + "ghost\\master\\piro.dll").c_str(), FALSE);
    const std::string shell = ghost + "shell\\master\\";
    WriteBytes(shell + "descript.txt", "name,master\r\n");
    for (int n : {0, 1, 2, 10, 11}) {
        const std::string base = shell + "surface" + std::to_string(n);
        CopyFileA((n % 2 ? picture2 : picture).c_str(), (base + ".png").c_str(), FALSE);
        WriteBytes(base + "s.txt", "collision0,10,10,100,100,Face\r\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool steps = false;
    int changes = 50;
    for (int a = 1; a < argc; ++a) {
        steps = steps || std::string(argv[a]) == "--steps";
        if (std::string(argv[a]) == "--changes" && a + 1 < argc)
            changes = std::max(2, std::atoi(argv[a + 1]));
    }
    PrintBenchCores();
    BindPendraLibrary(AppFolder());
    BindRuloLibrary(AppFolder());
    const std::string picture = AppFolder() + "surface_bench_body.png";
    const std::string picture2 = AppFolder() + "surface_bench_body2.png";
    const std::string module = AppFolder() + "testshiori.dll";
    if (!IsExistingFile(picture) || !IsExistingFile(module)) {
        std::printf("missing: %s or %s\n", picture.c_str(), module.c_str());
        return 1;
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string program = std::string(temp) + "ghostmemory_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    MakeGhost(program, "one", picture, picture2, module);
    MakeGhost(program, "two", picture2, picture, module);
    // Both ghosts talk through the tests' module, which answers nothing at once ("--package":
    // through the default ghost's conversation module and dictionary as staged beside the
    // programs, whose talk makes each change take seconds).
    const std::string package = AppFolder() + "..\\stage\\ghost\\tovani\\ghost\\master\\";
    bool testmodule = true;
    for (int a = 1; a < argc; ++a)
        if (std::string(argv[a]) == "--package" && IsExistingFile(package + "shiori.dll"))
            testmodule = false;
    if (!testmodule)
        for (const char* name : {"one", "two"})
            for (const char* file : {"shiori.dll", "tovani.txt", "vaneth.ini", "alias.txt"})
                CopyFileA((package + file).c_str(), (program + "ghost\\" + name + "\\ghost\\master\\" + file).c_str(),
                          FALSE);
    WriteBytes(program + "profile\\mainform.txt", "ghostname,ghost\\one\r\nfademethod,0\r\nstatevisible,1\r\n");
    SetWindowProfileFolder(program + "profile\\");

    {
        TApplication& app = Application();
        Tmainform& m = app.CreateForm<Tmainform>(program);
        m.CreateCharacterWindows();
        Tmessageform& balloon = app.CreateForm<Tmessageform>(m.balloontext());
        Tmessageformu& second = app.CreateForm<Tmessageformu>(m.balloontext(), balloon);
        balloon.SetSecond(&second);
        m.AttachBalloons(&balloon, &second);
        balloon.ProfileLoaded();
        m.OwnGhostSite().BalloonLoadedFromProfile();
        Tstateform& state = app.CreateForm<Tstateform>();
        m.AttachStateForm(&state);
        m.ProfileLoaded();
        if (m.keroform)
            m.keroform->ProfileLoaded();
        m.fademethod = 0;
        const tghostmenuitem one{"ghost\\one", "one"}, two{"ghost\\two", "two"};

        // Caches that fill once (fonts, the first pictures, the modules' first load) fill here.
        for (int i = 0; i < 4; ++i) {
            m.GhostMenuClick(i % 2 ? one : two);
            Pump(50);
        }
        if (steps) {
            struct tstage {
                const char* name;
                std::function<void()> work;
            };
            const std::vector<tstage> stages = {
                {"ghost change", [&] { m.GhostMenuClick(m.ghostname == "ghost\\one" ? two : one); }},
                {"start-up", [&] { m.StartUp(); }},
                {"LoadGhost", [&] { m.LoadGhost(); }},
                {"LoadShiori", [&] { m.LoadShiori(); }},
                {"LoadPiro", [&] { m.LoadPiro(); }},
                {"translator", [&] { m.reloadtranslatorbuttonClick(); }},
                {"shell load", [&] { m.reloadsurfacebuttonClick(); }},
                {"remake menu", [&] { m.ClickMenuItem("remakemenubutton"); }},
                {"remake dress-up", [&] { m.ClickMenuItem("remakekisekaetreebutton"); }},
                {"HideAll", [&] { m.fades().HideAll(); m.fades().WaitAllHidden(); }},
                {"SaveGhostProfile", [&] { m.SaveGhostProfile(); }},
                {"pump 50 ms", [&] { Pump(50); }},
            };
            for (const tstage& stage : stages) {
                stage.work();
                Pump(20);
                const theapuse before = HeapUse();
                const long long gdi = GdiObjects(), windows = ThreadWindows();
                const long handles = testing_support::KernelHandles();
                for (int i = 0; i < changes; ++i) {
                    stage.work();
                    Pump(20);
                }
                const theapuse after = HeapUse();
                std::printf("%-18s heap %+8.2f kB (%+6.1f blocks) per run; over %d runs GDI objects %+lld, windows %+lld, "
                            "kernel handles %+ld\n",
                            stage.name, double(after.bytes - before.bytes) / 1024 / changes,
                            double(after.blocks - before.blocks) / changes, changes, GdiObjects() - gdi,
                            ThreadWindows() - windows, testing_support::KernelHandles() - handles);
                std::fflush(stdout);
            }
        } else {
            // The baseline: the same ghost started again, as a change does without the change.
            const int loads = std::max(2, changes / 5);
            const theapuse base0 = HeapUse();
            for (int i = 0; i < loads; ++i) {
                m.StartUp();
                Pump(20);
            }
            const theapuse base1 = HeapUse();
            const long long gdi0 = GdiObjects(), windows0 = ThreadWindows();
            const long handles0 = testing_support::KernelHandles();
            const DWORD index0 = testing_support::FirstFreeTlsIndex();
            for (int i = 0; i < changes; ++i) {
                m.GhostMenuClick(m.ghostname == "ghost\\one" ? two : one);
                Pump(20);
            }
            const theapuse after = HeapUse();
            const long handles1 = testing_support::KernelHandles();
            const DWORD index1 = testing_support::FirstFreeTlsIndex();
            const double perchange = double(after.bytes - base1.bytes) / 1024 / changes;
            const double perload = double(base1.bytes - base0.bytes) / 1024 / loads;
            std::printf("%d changes between two ghosts, conversation module: %s\n", changes,
                        testmodule ? "the tests' module" : "the default ghost's");
            std::printf("heap %.1f kB in %lld blocks before the changes\n", double(base1.bytes) / 1024, base1.blocks);
            std::printf("per ghost change: heap %+.2f kB (%+.1f blocks)\n", perchange,
                        double(after.blocks - base1.blocks) / changes);
            std::printf("over the %d changes: GDI objects %lld -> %lld, windows %lld -> %lld\n", changes, gdi0,
                        GdiObjects(), windows0, ThreadWindows());
            std::printf("over the %d changes: kernel handles %ld -> %ld, first free TLS index %lu -> %lu\n", changes,
                        handles0, handles1, static_cast<unsigned long>(index0), static_cast<unsigned long>(index1));
            std::printf("per start-up of the same ghost, %d start-ups (baseline): heap %+.2f kB (%+.1f blocks)\n", loads,
                        perload, double(base1.blocks - base0.blocks) / loads);
            std::printf("figure: ghost_change_heap_growth_kb %.2f (target 10)\n", perchange);
            std::printf("figure: ghost_change_kernel_handles %.2f (target 0)\n", double(handles1 - handles0) / changes);
        }
        app.DestroyForms();
    }
    std::error_code ec;
    std::filesystem::remove_all(program, ec);
    return 0;
}
