// Speed of the characters' surfaces, each against a baseline measured in the same run:
// - a warm shell load of 100 surfaces (300 x 400, "a.txt" with 16 animations of 8 steps) against
//   reading those pictures' bytes; the cold load beside it; the time per surface at 400;
// - a script's surface change (compile, region, resize, paint with 4 worn parts) and an
//   overlay-fast paint, against one 300 x 400 BitBlt to the window; beside each, the window
//   system's own calls such a change cannot do without, measured alike;
// - an idle animation tick.
// Run under wine with a display (the window is real). Pictures: the build makes one with
// imagemagick; the shells are written in a fresh folder.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/bitmap.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "tests/host/characters/surfacesitestandin.h"
#include "host/characters/surfacehost.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class BenchSite : public testing_support::tsurfacesitestandin {
public:
    HWND window = nullptr;
    HWND CharacterWindow(int c) override { return c == 0 ? window : nullptr; }
    int ScreenArea() override { return 1280 * 1024; }
    int RandomBelow(int) override { return 1; }  // no chance start: the tick stays idle
};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    bytes.resize(size_t(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(h, &bytes[0], DWORD(bytes.size()), &read, nullptr);
    CloseHandle(h);
    return bytes;
}

// A ghost whose shell has `count` surfaces: copies of the picture, each with an "a.txt" of 16
// animations of 8 steps (overlays of the parts 9000 + k, "bind" groups on surfaces 0 and 1).
tshellfolders MakeShell(const std::string& root, const std::string& picture, const std::string& part, int count)
{
    tshellfolders f{root + "ghost\\g\\", root + "ghost\\g\\ghost\\master\\", root + "ghost\\g\\shell\\master\\"};
    std::filesystem::create_directories(f.master + "profile");
    std::filesystem::create_directories(f.shell + "profile");
    std::string anim;
    for (int i = 0; i < 16; ++i) {
        const std::string n = std::to_string(i);
        anim += n + "interval," + (i < 4 ? "bind" : i % 3 ? "sometimes" : "never") + "\r\n";
        for (int j = 0; j < 8; ++j)
            anim += n + "pattern" + std::to_string(j) + "," + std::to_string(100 + i) + "," + std::to_string(5 + j) + "," +
                    (i < 4 ? "add" : "overlay") + "," + std::to_string(10 * j) + "," + std::to_string(20 + i) + "\r\n";
    }
    std::string descript;
    for (int i = 0; i < 4; ++i)
        descript += "sakura.bindgroup" + std::to_string(i) + ".default,1\r\n";
    WriteBytes(f.shell + "descript.txt", descript);
    for (int n = 0; n < count; ++n) {
        const std::string base = f.shell + "surface" + std::to_string(n);
        CopyFileA(picture.c_str(), (base + ".png").c_str(), FALSE);
        WriteBytes(base + "a.txt", anim);
        WriteBytes(base + "s.txt", "collision0,10,10,100,100,Face\r\npoint.centerx,150\r\n");
    }
    for (int i = 0; i < 16; ++i)
        CopyFileA(part.c_str(), (f.shell + "surface" + std::to_string(100 + i) + ".png").c_str(), FALSE);
    return f;
}

double ReadPictures(const tshellfolders& f, int count)
{
    const auto start = Clock::now();
    size_t total = 0;
    for (int n = 0; n < count; ++n)
        total += ReadAll(f.shell + "surface" + std::to_string(n) + ".png").size();
    const double s = Seconds(start);
    if (total == 0)
        std::printf("no picture read\n");
    return s;
}

double Load(tsurfacehost& host)
{
    const auto start = Clock::now();
    host.ReloadShell();
    return Seconds(start);
}

// The least of `runs` timings of `what`, each over `reps` calls, per call.
template <class F>
double Best(int runs, int reps, F what)
{
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < reps; ++i)
            what(i);
        GdiFlush();
        best = std::min(best, Seconds(start) / reps);
    }
    return best;
}

// What the walk over the desktop's windows asks of each.
BOOL CALLBACK LookAtWindow(HWND w, LPARAM)
{
    RECT r;
    if (IsWindowVisible(w))
        GetWindowRect(w, &r);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf("cores: %lu\n", static_cast<unsigned long>(info.dwNumberOfProcessors));
    BindPendraLibrary(AppFolder());
    const std::string picture = AppFolder() + "surface_bench_body.png";
    const std::string part = AppFolder() + "surface_bench_part.png";
    if (!IsExistingFile(picture) || !IsExistingFile(part)) {
        std::printf("pictures missing: %s %s\n", picture.c_str(), part.c_str());
        return 1;
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string root = std::string(temp) + "surface_bench_" + std::to_string(GetCurrentProcessId()) + "\\";

    // "--show": only shows the character with its worn parts for ten seconds (to look at it).
    const bool show = argc > 1 && std::string(argv[1]) == "--show";
    BenchSite site;
    // Shell loads.
    if (!show) {
        tshellfolders f100 = MakeShell(root + "s100\\", picture, part, 100);
        tshellfolders f400 = MakeShell(root + "s400\\", picture, part, 400);
        tsurfacehost host(site);
        host.folders = f100;
        const double cold = Load(host);
        tsurfacehost host400(site);
        host400.folders = f400;
        Load(host400);
        // The runs take turns, so that a busy spell of the machine falls on all three alike; the
        // least of each counts.
        double warm = 1e9, read = 1e9, warm400 = 1e9;
        for (int r = 0; r < 7; ++r) {
            warm = std::min(warm, Load(host));
            read = std::min(read, ReadPictures(f100, 100));
            warm400 = std::min(warm400, Load(host400));
        }
        std::printf("shell load, 100 surfaces: cold %.2f ms, warm %.2f ms; reading the 100 pictures %.2f ms\n",
                    cold * 1e3, warm * 1e3, read * 1e3);
        std::printf("shell load, 400 surfaces: warm %.2f ms (%.1f us a surface against %.1f at 100)\n", warm400 * 1e3,
                    warm400 / 400 * 1e6, warm / 100 * 1e6);
        std::printf("figure: shell_load_cold %.2f (target none)\n", cold / read);
        std::printf("figure: shell_load_warm %.2f (target 8)\n", warm / read);
        std::printf("figure: shell_load_per_surface_400_vs_100 %.2f (target 1.5)\n", (warm400 / 400) / (warm / 100));
    }

    // Changes and paints on a real window.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "surfacebench";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "surfacebench", "bench", WS_POPUP, 100, 100, 300, 400, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    for (int i = 0; i < 50; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(2);
    }
    site.window = window;
    {
        tshellfolders f = MakeShell(root + "paint\\", picture, part, 3);
        // The change goes between two different outlines (0 and 1), so the window's region changes
        // too; 2 has the outline of 0.
        CopyFileA((AppFolder() + "surface_bench_body2.png").c_str(), (f.shell + "surface1.png").c_str(), FALSE);
        tsurfacehost host(site);
        host.folders = f;
        host.ReloadShell();
        host.ChangeSurface(0, 0, 4, -1);
        for (int k = 100; k < 116; ++k)
            host.LoadSurfaceImage(k);
        if (show) {
            for (int i = 0; i < 1000; ++i) {
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&msg);
                Sleep(10);
            }
            DestroyWindow(window);
            return 0;
        }

        TBitmap source(300, 400);
        HDC dc = GetDC(window);
        const double blit = Best(5, 50, [&](int) { BitBlt(dc, 0, 0, 300, 400, source.Canvas().Handle(), 0, 0, SRCCOPY); });
        ReleaseDC(window, dc);
        TBitmap memory(300, 400);
        const double memoryblit = Best(5, 50, [&](int) {
            BitBlt(memory.Canvas().Handle(), 0, 0, 300, 400, source.Canvas().Handle(), 0, 0, SRCCOPY);
        });
        std::printf("one 300x400 BitBlt between memory pictures %.1f us\n", memoryblit * 1e6);
        const double change = Best(5, 20, [&](int i) { host.ChangeSurface(i % 2, 0, 3, -1); });
        const double fast = Best(5, 50, [&](int i) { host.ChangeSurface(104 + i % 4, 0, 1, 10); });
        std::printf("one 300x400 BitBlt to the window %.1f us; kind-3 change %.1f us; overlay-fast paint %.1f us\n",
                    blit * 1e6, change * 1e6, fast * 1e6);
        // Where a change's time goes: the same change without a window (compile, placement, the
        // composed region), and the window-system call that gives the window its new outline.
        site.window = nullptr;
        const double nowindow = Best(5, 20, [&](int i) { host.ChangeSurface(i % 2, 0, 3, -1); });
        site.window = window;
        tregion outlines[2] = {host.ComposedRegion(0), nullptr};
        host.ChangeSurface(1, 0, 3, -1);
        outlines[1] = host.ComposedRegion(0);
        // Gives the window a copy of one of the outlines.
        auto setoutline = [&](int i) {
            tregion copy(CreateRectRgn(0, 0, 0, 0));
            CombineRgn(copy.get(), outlines[i % 2].get(), nullptr, RGN_COPY);
            if (SetWindowRgn(window, copy.get(), FALSE))
                copy.release();
        };
        const double setregion = Best(5, 20, setoutline);
        std::printf("kind-3 change without a window %.1f us; SetWindowRgn alone %.1f us\n", nowindow * 1e6,
                    setregion * 1e6);
        // The window system's own part of such a change, which no code of ours can go below: the
        // new outline set (SetWindowRgn) and the first paint after it, which waits for the window's
        // new visible area; the walk over the desktop's windows for those the change uncovered;
        // the window's current outline asked for.
        TBitmap picture300(300, 400);
        const double regionpaint = Best(5, 20, [&](int i) {
            setoutline(i);
            const twindowdc wdc(window);
            BitBlt(wdc.get(), 0, 0, 300, 400, picture300.Canvas().Handle(), 0, 0, SRCCOPY);
        });
        const double walk = Best(5, 20, [&](int) { EnumWindows(LookAtWindow, 0); });
        const tregion current(CreateRectRgn(0, 0, 0, 0));
        const double askregion = Best(5, 50, [&](int) { GetWindowRgn(window, current.get()); });
        const double floor = regionpaint + walk + askregion;
        std::printf("the window system's part of a kind-3 change: SetWindowRgn and the paint after it %.1f us, the "
                    "walk over the desktop's windows %.1f us, GetWindowRgn %.1f us: %.1f us\n",
                    regionpaint * 1e6, walk * 1e6, askregion * 1e6, floor * 1e6);
        // A change between two surfaces of one outline: no new outline, nothing uncovered.
        const double sameoutline = Best(5, 20, [&](int i) { host.ChangeSurface(i % 2 ? 2 : 0, 0, 3, -1); });
        site.window = nullptr;
        const double samenowindow = Best(5, 20, [&](int i) { host.ChangeSurface(i % 2 ? 2 : 0, 0, 3, -1); });
        site.window = window;
        host.ChangeSurface(0, 0, 4, -1);
        std::printf("kind-3 change between two surfaces of one outline %.1f us (without a window %.1f us)\n",
                    sameoutline * 1e6, samenowindow * 1e6);
        std::printf("figure: surface_change_kind3 %.2f (target 10)\n", change / blit);
        std::printf("figure: surface_change_kind3_window_system_floor %.2f (the calls above alone)\n", floor / blit);
        // The window system's part of a change that keeps the outline: the outline the window has
        // (kept by the host, which alone sets it) compared with the new one (a copy of the
        // surface's), the new picture composed in memory and copied to the window through its
        // device context.
        TBitmap backbuffer(300, 400);
        const double samefloor = Best(5, 20, [&](int i) {
            CombineRgn(current.get(), outlines[0].get(), nullptr, RGN_COPY);
            tregion copy(CreateRectRgn(0, 0, 0, 0));
            CombineRgn(copy.get(), outlines[0].get(), nullptr, RGN_COPY);
            EqualRgn(current.get(), copy.get());
            BitBlt(backbuffer.Canvas().Handle(), 0, 0, 300, 400, (i % 2 ? picture300 : source).Canvas().Handle(), 0,
                   0, SRCCOPY);
            const twindowdc wdc(window);
            BitBlt(wdc.get(), 0, 0, 300, 400, backbuffer.Canvas().Handle(), 0, 0, SRCCOPY);
        });
        // Where the rest goes: the picture composed afresh with its four worn parts (32 masked
        // copies, drawn as the one layer they make) and copied to a memory picture, without any
        // window.
        TBitmap composed(300, 400);
        const double composing = Best(5, 20, [&](int) {
            host.Compose(0);
            host.Paint(0, composed.Canvas().Handle());
        });
        std::printf("the window system's part of a change keeping the outline %.1f us; the picture composed with "
                    "its worn parts and copied to memory %.1f us\n",
                    samefloor * 1e6, composing * 1e6);
        std::printf("figure: surface_change_kind3_same_outline %.2f (target 10)\n", sameoutline / blit);
        std::printf("figure: surface_change_kind3_same_outline_window_system_floor %.2f (the calls above alone)\n",
                    samefloor / blit);

        // Any paint of a window takes its device context and gives it back, which costs more
        // than the copy itself here.
        TBitmap small(40, 30);
        const double windowdc = Best(5, 50, [&](int) {
            HDC wdc = GetDC(window);
            BitBlt(wdc, 0, 0, 40, 30, small.Canvas().Handle(), 0, 0, SRCCOPY);
            ReleaseDC(window, wdc);
        });
        std::printf("GetDC, a 40x30 BitBlt and ReleaseDC on the window %.1f us\n", windowdc * 1e6);
        std::printf("figure: overlay_fast_paint %.2f (target 3)\n", fast / blit);
        std::printf("figure: overlay_fast_paint_window_system_floor %.2f (GetDC, a 40x30 copy, ReleaseDC)\n",
                    windowdc / blit);

        // Idle: the shown surface's animations all stopped; the chance starts are still tried.
        host.ChangeSurface(-2, 0, 0, 0);
        const double idle = Best(5, 20000, [&](int) { host.AnimationStep(); });
        std::printf("figure: idle_tick_us %.2f (target 100)\n", idle * 1e6);
    }
    DestroyWindow(window);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
