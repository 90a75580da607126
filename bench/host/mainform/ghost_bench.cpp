// Speed of a shell change: the user's choice of another shell of 100 surfaces ("fademethod" 0, a
// conversation module that answers at once), against loading that shell alone in the same run.
// What the change adds (the events, the saves, the description, balloon, icon and profiles) should
// cost less than the shell itself. Run under wine with a display (the windows are real).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "classlib/application.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "bench/host/benchfiles.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/keroform.h"
#include "host/characters/surfacehost.h"
#include "host/windows/advancedform.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::WriteBytes;

void MakeShell(const std::string& folder, const std::string& picture, int count)
{
    WriteBytes(folder + "descript.txt", "name," + folder + "\r\nkero.bindgroup1.name,hat,Cap\r\n");
    for (int n = 0; n < count; ++n) {
        const std::string base = folder + "surface" + std::to_string(n);
        CopyFileA(picture.c_str(), (base + ".png").c_str(), FALSE);
        WriteBytes(base + "s.txt", "collision0,10,10,100,100,Face\r\n");
    }
}

}  // namespace

// "--show <ghost folder>": shows that ghost's two characters (a copy of it) with the default
// surfaces for a few seconds, to look at.
int Show(const std::string& source)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string program = std::string(temp) + "ghost_show_" + std::to_string(GetCurrentProcessId()) + "\\";
    std::filesystem::create_directories(program + "ghost");
    std::filesystem::copy(source, program + "ghost\\shown", std::filesystem::copy_options::recursive);
    WriteBytes(program + "profile\\mainform.txt", "ghostname,ghost\\shown\r\n");
    SetWindowProfileFolder(program + "profile\\");
    {
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.CreateCharacterWindows();
        m.LoadGhost();
        m.reloadsurfacebuttonClick();
        m.surfaces().ChangeSurface(0, 0, 4, -1);
        m.surfaces().ChangeSurface(10, 1, 4, -1);
        m.keroform->PlaceWindow();
        m.fades().ShowWithFade(m);
        m.fades().ShowWithFade(*m.keroform);
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 20000) {
            Application().ProcessMessages();
            Sleep(10);
        }
        Application().DestroyForms();
    }
    std::error_code ec;
    std::filesystem::remove_all(program, ec);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--show") {
        BindPendraLibrary(AppFolder());
        return Show(argv[2]);
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf("cores: %lu\n", static_cast<unsigned long>(info.dwNumberOfProcessors));
    BindPendraLibrary(AppFolder());
    const std::string picture = AppFolder() + "surface_bench_body.png";
    if (!IsExistingFile(picture)) {
        std::printf("picture missing: %s\n", picture.c_str());
        return 1;
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string program = std::string(temp) + "ghost_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    const std::string ghost = program + "ghost\\g\\";
    WriteBytes(ghost + "ghost\\master\\descript.txt", "name,Bench\r\nkeroname,Kero\r\nicon,none.ico\r\n");
    MakeShell(ghost + "shell\\a\\", picture, 100);
    MakeShell(ghost + "shell\\b\\", picture, 100);
    WriteBytes(program + "profile\\mainform.txt", "ghostname,ghost\\g\r\nfademethod,0\r\n");
    // The conversation module of the tests answers every request at once.
    const bool module = CopyFileA((AppFolder() + "testshiori.dll").c_str(), (ghost + "ghost\\master\\shiori.dll").c_str(), FALSE);
    SetWindowProfileFolder(program + "profile\\");

    double change = 1e9, load = 1e9;
    {
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.fademethod = 0;
        m.CreateCharacterWindows();
        m.LoadGhost();
        if (module)
            m.LoadShiori();
        m.reloadsurfacebuttonClick();
        for (int r = 0; r < 6; ++r) {
            tghostmenuitem item;
            item.folder = r % 2 ? "a" : "b";
            item.caption = item.folder;
            auto start = Clock::now();
            m.ShellMenuClick(item);
            change = std::min(change, Seconds(start));
            start = Clock::now();
            m.reloadsurfacebuttonClick();
            load = std::min(load, Seconds(start));
        }
        Application().DestroyForms();
    }
    std::printf("shell change, 100 surfaces: %.2f ms; the shell load alone %.2f ms (module %s)\n", change * 1e3,
                load * 1e3, module ? "answering" : "missing");
    std::printf("figure: shell_change_vs_load %.2f (target 2)\n", change / load);
    std::error_code ec;
    std::filesystem::remove_all(program, ec);
    return 0;
}
