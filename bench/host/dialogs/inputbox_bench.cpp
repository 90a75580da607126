// Speed of the input box, each against a baseline measured in the same run:
// - opening the box (skin, region, field, description) on skins of 425 x 63 and 1700 x 252
//   pixels, against loading the same picture and making its region; and the cost per pixel of
//   the opening at both sizes;
// - 1,000 characters typed into the transparent field, each shown, against a plain edit field.
// Run under wine with a display (the windows are real). Pictures: made by the build beside the
// program; the balloon folder is written in a fresh folder.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "classlib/application.h"
#include "classlib/canvas.h"
#include "classlib/controls.h"
#include "classlib/editex.h"
#include "foundation/drawhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "host/dialogs/sstpclientform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class BenchSite : public tinputboxsite {
public:
    explicit BenchSite(std::string dir) : dir_(std::move(dir)) {}
    std::string BalloonDir() override { return dir_; }
    std::string DefaultBalloonDir() override { return dir_; }
    void DebugLine(const std::string&) override {}
    void SendScript(const std::string&) override {}
    void Communicate(const std::string&) override {}
    std::string Teach(const std::string&) override { return std::string(); }

private:
    std::string dir_;
};

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// One opening of the box on the folder's skin: `full` the whole of it (window made, prepared,
// shown and painted), else the skin's part only (skin, shape, size, field) on a box made before.
double OpenBox(const std::string& dir, bool full)
{
    Clock::time_point start = Clock::now();
    Tsstpclientform& box = Application().CreateForm<Tsstpclientform>(std::make_unique<BenchSite>(dir));
    box.mode = inputsend;
    if (!full)
        start = Clock::now();
    box.Prepare();
    double took = Seconds(start);
    if (full) {
        box.Show();
        UpdateWindow(box.Handle());
        took = Seconds(start);
    }
    Application().FreeForm(&box);
    Pump();
    return took;
}

double LoadAndRegion(const std::string& path)
{
    const Clock::time_point start = Clock::now();
    TBitmap picture;
    std::string used;
    LoadImageFile(picture, path, used);
    tregion region = RegionFromBitmap(picture, 0);
    const double took = Seconds(start);
    if (!region)
        std::printf("no region for %s\n", path.c_str());
    return took;
}

// The floor of an opening: the platform calls it makes, alone, on a hidden window and field made
// before. The picture loaded and its region made (the baseline), the window sized and given a copy
// of the region, the skin's description looked for, the field moved and given its font, its
// background made and copied from the picture, and both marked for painting.
double PlatformFloor(const std::string& dir, HWND window, HWND field)
{
    const Clock::time_point start = Clock::now();
    TBitmap picture;
    std::string used;
    LoadImageFile(picture, dir + "balloonc0.png", used);
    tregion region = RegionFromBitmap(picture, 0);
    SetWindowPos(window, nullptr, 0, 0, picture.GetWidth(), picture.GetHeight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region.get(), nullptr, RGN_COPY);
    if (!SetWindowRgn(window, copy, FALSE))
        DeleteObject(copy);
    HANDLE file = CreateFileA((dir + "descript.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    SetWindowPos(field, nullptr, 8, 8, 409, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    TFont record;
    record.name = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    record.height = 12;
    HFONT font = CreateFontOf(record);
    const HFONT old = reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0));
    SendMessageA(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    TBitmap background;
    background.SetSize(409, 20);
    BitBlt(background.Canvas().Handle(), 0, 0, 409, 20, picture.Canvas().Handle(), 8, 8, SRCCOPY);
    InvalidateRect(field, nullptr, TRUE);
    InvalidateRect(window, nullptr, TRUE);
    const double took = Seconds(start);
    SendMessageA(field, WM_SETFONT, reinterpret_cast<WPARAM>(old), FALSE);
    DeleteObject(font);
    return took;
}

template <class Fn>
double Best(int runs, Fn&& fn)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, fn());
    return best;
}

// A form holding one plain edit field of the box field's size.
class PlainForm : public TForm {
public:
    PlainForm() : TForm("plainedit") {}
    TEdit* edit = nullptr;

protected:
    void Layout() override
    {
        layout.style = WS_POPUP;
        layout.clientwidth = 425;
        layout.clientheight = 63;
        layout.left = 0;
        layout.top = 100;
        edit = &Own<TEdit>("edit", 8, 8, 409, 20);
    }
};

// Types `count` characters into the field, each shown before the next.
double TypeInto(HWND field, int count)
{
    SetWindowTextA(field, "");
    Pump();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        SendMessageA(field, WM_CHAR, static_cast<WPARAM>('a' + i % 26), 1);
        UpdateWindow(field);
    }
    return Seconds(start);
}

}  // namespace

int main()
{
    const std::string bin = AppFolder();
    BindPendraLibrary(bin);
    BindRuloLibrary(bin);
    const std::string root =
        (std::filesystem::temp_directory_path() / ("inputbox_bench_" + std::to_string(GetCurrentProcessId()))).string() +
        "\\";
    std::printf("cores: %u\n", std::thread::hardware_concurrency());

    // The window and field the floor works on, hidden as the box is while it opens.
    PlainForm& floorForm = Application().CreateForm<PlainForm>();

    double perpixel[2] = {0, 0};
    const char* const sizes[2] = {"425x63", "1700x252"};
    const int pixels[2] = {425 * 63, 1700 * 252};
    for (int k = 0; k < 2; ++k) {
        const std::string dir = root + sizes[k] + "\\";
        std::filesystem::create_directories(dir);
        const std::string skin = dir + "balloonc0.png";
        CopyFileA((bin + "inputbox_bench_" + sizes[k] + ".png").c_str(), skin.c_str(), FALSE);
        OpenBox(dir, true);  // the first opening registers the window class and warms the caches
        // The small skin takes milliseconds: more runs, so that the best of them is not a loaded moment.
        const int runs = k == 0 ? 25 : 9;
        const double open = Best(runs, [&] { return OpenBox(dir, false); });
        const double whole = Best(7, [&] { return OpenBox(dir, true); });
        const double base = Best(runs, [&] { return LoadAndRegion(skin); });
        const double floor =
            Best(runs, [&] { return PlatformFloor(dir, floorForm.Handle(), floorForm.edit->Handle()); });
        perpixel[k] = open / pixels[k];
        std::printf("open %s: skin, shape and field %.2f ms (%.1f ns per pixel); with the window made, shown and "
                    "painted %.2f ms; picture and region %.2f ms\n",
                    sizes[k], open * 1000, perpixel[k] * 1e9, whole * 1000, base * 1000);
        std::printf("figure: inputbox_open_%s %.2f (target 1.5)\n", sizes[k], open / base);
        std::printf("figure: inputbox_open_%s_platform_floor %.2f (its platform calls alone, %.2f ms, same scale)\n",
                    sizes[k], floor / base, floor * 1000);
        std::printf("figure: inputbox_open_%s_vs_floor %.2f (target 1.5)\n", sizes[k], open / floor);
        std::printf("figure: inputbox_open_with_window_%s %.2f (no target: the window's making and mapping)\n",
                    sizes[k], whole / base);
    }
    std::printf("figure: inputbox_open_cost_per_pixel_growth %.2f (target about 1, 1700x252 against 425x63)\n",
                perpixel[1] / perpixel[0]);

    // Typing: the box's transparent field against a plain edit field.
    const std::string dir = root + "425x63\\";
    Tsstpclientform& box = Application().CreateForm<Tsstpclientform>(std::make_unique<BenchSite>(dir));
    box.mode = inputsend;
    box.Prepare();
    box.Show();
    PlainForm& plain = Application().CreateForm<PlainForm>();
    plain.Show();
    Pump();
    const int count = 1000;
    TypeInto(box.edit->Handle(), 50);
    TypeInto(plain.edit->Handle(), 50);
    const double transparent = Best(3, [&] { return TypeInto(box.edit->Handle(), count); });
    const double edit = Best(3, [&] { return TypeInto(plain.edit->Handle(), count); });
    std::printf("1000 characters: transparent field %.1f ms, plain edit %.1f ms\n", transparent * 1000, edit * 1000);
    std::printf("figure: inputbox_typing %.2f (target 3)\n", transparent / edit);
    Application().DestroyForms();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
