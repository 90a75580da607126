// Speed of the rebuild of the main window's folder submenus (remakemenubutton) with 30, 300 and
// 3,000 ghost folders (each with a description) and 50 balloons, against listing the same folders
// and reading every description's bytes in the same run. The rebuild should cost a small multiple
// of that, and the same per folder whatever the count. Run under wine.
//
// The floor of the growth per folder also looks up each ghost's thumbnail as the rebuild does: the
// ghost's item names the picture of its master folder as its hint, which neither the listing of the
// ghost folders nor the description tells, so the rebuild must look in each master folder once.
// Ghosts cost that look-up more than balloons, and there are 30 ghosts of 80 folders at 30 but
// 3,000 of 3,050 at 3,000: without it the floor would leave out a call the menu cannot do without.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "classlib/application.h"
#include "foundation/filesystem.h"
#include "foundation/tstringlistex.h"
#include "bench/host/benchfiles.h"
#include "host/mainform/_mainform.h"
#include "host/windows/advancedform.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::WriteBytes;

size_t ReadBytes(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    char buffer[4096];
    DWORD got = 0;
    size_t total = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        total += got;
    CloseHandle(h);
    return total;
}

const std::string kDescription =
    "charset,Shift_JIS\r\ntype,ghost\r\nname,Bench ghost\r\nsakura.name,Sakura\r\nkero.name,Kero\r\n"
    "craftman,someone\r\ncraftmanw,someone\r\nhomeurl,http://example.test/\r\n";

// Listing the ghost and balloon folders and reading each description once.
size_t Baseline(const std::string& program)
{
    size_t bytes = 0;
    tstringlistex ghosts, balloons;
    ListVisibleSubdirectories(program + "ghost", ghosts);
    for (int32_t i = 0; i < ghosts.Count(); ++i)
        bytes += ReadBytes(ghosts[i] + "\\ghost\\master\\descript.txt");
    ListVisibleSubdirectories(program + "balloon", balloons);
    for (int32_t i = 0; i < balloons.Count(); ++i)
        bytes += ReadBytes(balloons[i] + "\\descript.txt");
    return bytes;
}

// The look-up the rebuild makes for each ghost's thumbnail: one listing of "thumbnail.*" in its
// master folder. Returns the thumbnails found.
size_t LookUpThumbnails(const std::string& program)
{
    size_t found = 0;
    tstringlistex ghosts;
    ListVisibleSubdirectories(program + "ghost", ghosts);
    for (int32_t i = 0; i < ghosts.Count(); ++i) {
        WIN32_FIND_DATAA entry;
        HANDLE h = FindFirstFileA((ghosts[i] + "\\ghost\\master\\thumbnail.*").c_str(), &entry);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ++found;
        } while (FindNextFileA(h, &entry));
        FindClose(h);
    }
    return found;
}

}  // namespace

int main()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf("cores: %lu\n", static_cast<unsigned long>(info.dwNumberOfProcessors));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string program = std::string(temp) + "menu_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    for (int b = 0; b < 50; ++b)
        WriteBytes(program + "balloon\\b" + std::to_string(b) + "\\descript.txt", "name,Balloon " + std::to_string(b) + "\r\n");
    WriteBytes(program + "ghost\\g0000\\shell\\master\\descript.txt", "name,Master\r\n");
    WriteBytes(program + "profile\\mainform.txt", "ghostname,ghost\\g0000\r\n");
    SetWindowProfileFolder(program + "profile\\");

    double perfolder[3] = {0, 0, 0}, floorperfolder[3] = {0, 0, 0};
    const int sizes[3] = {30, 300, 3000};
    int made = 0;
    {
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        tcurrentghost inuse = m.ghost();
        inuse.mastername = "master";
        inuse.shellname = "master";
        m.SetGhost(inuse);
        for (int s = 0; s < 3; ++s) {
            for (; made < sizes[s]; ++made) {
                char name[16];
                std::snprintf(name, sizeof name, "g%04d", made);
                // Names in reverse order of their folders, so the sort has work to do.
                WriteBytes(program + "ghost\\" + name + "\\ghost\\master\\descript.txt",
                           "name,Ghost " + std::to_string(100000 - made) + "\r\n" + kDescription);
            }
            const int rounds = sizes[s] >= 3000 ? 3 : 7;
            double remake = 1e9, baseline = 1e9, thumbnails = 1e9;
            size_t bytes = 0;
            for (int r = 0; r < rounds; ++r) {
                auto start = Clock::now();
                bytes += Baseline(program);
                baseline = std::min(baseline, Seconds(start));
                start = Clock::now();
                LookUpThumbnails(program);
                thumbnails = std::min(thumbnails, Seconds(start));
                start = Clock::now();
                m.remakemenubuttonClick();
                remake = std::min(remake, Seconds(start));
            }
            perfolder[s] = remake / (sizes[s] + 50);  // the balloons are folders too
            floorperfolder[s] = (baseline + thumbnails) / (sizes[s] + 50);
            std::printf("%d ghosts, 50 balloons: rebuild %.2f ms, listing and reading %.2f ms (%zu bytes read), "
                        "thumbnail look-ups %.2f ms, %.1f us per folder\n",
                        sizes[s], remake * 1e3, baseline * 1e3, bytes / size_t(rounds), thumbnails * 1e3, perfolder[s] * 1e6);
            std::printf("figure: remakemenu_vs_listing_%d %.2f (target 4)\n", sizes[s], remake / baseline);
        }
        Application().DestroyForms();
    }
    std::printf("figure: remakemenu_per_folder_3000_vs_30 %.2f (target 1)\n", perfolder[2] / perfolder[0]);
    // The file system's own growth per folder: what listing and reading the folders and looking up
    // each ghost's thumbnail alone cost more per folder at 3000 than at 30, the floor of the figure
    // above (the calls the rebuild cannot do without; see the top of this file).
    std::printf("figure: remakemenu_per_folder_3000_vs_30_platform_floor %.2f "
                "(listing and reading the folders and looking up the ghosts' thumbnails alone)\n",
                floorperfolder[2] / floorperfolder[0]);
    std::error_code ec;
    std::filesystem::remove_all(program, ec);
    return 0;
}
