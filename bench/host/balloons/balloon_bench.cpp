// Speed of the balloons, each against a baseline measured in the same run:
// - the layout of a quick section of 16, 32 and 64 KB (Japanese and ASCII, a shadow, wraps)
//   played through the script player, against one TextOut per character into a bitmap of the
//   layer's size; and the cost per KB at the three sizes;
// - one paint of a 317 x 168 balloon, against one BitBlt of that size to the window;
// - cold (no region cache) and warm loads of a balloon of 16 + 16 images.
// Run under wine with a display (the windows are real). Pictures: made by the build beside the
// program; the balloon folders are written in a fresh folder.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "classlib/application.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "balloonscript/scriptplayer.h"
#include "tests/balloonscript/recordingstage.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class BenchHost : public tballoonhost {
public:
    std::string root;
    std::string ProgramFolder() override { return root; }
    std::string MasterDir() override { return root; }
    tlanguagefonts LanguageFonts() override
    {
        tlanguagefonts fonts;
        fonts.balloonfontname = "IPAGothic";
        return fonts;
    }
    std::string LanguageName() override { return "japan"; }
    HWND CharacterWindow(int) override { return nullptr; }
    std::string CharacterName(int) override { return "bench"; }
    void StartTalk(int, int32_t) override {}
    void BalloonShadowFadeOut(int) override {}
};

void Write(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// A script of about `bytes` bytes: Japanese words, ASCII words and line feeds, in one quick
// section.
std::string Script(size_t bytes)
{
    const char* const parts[] = {"\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", "hello ", "\x90\xa2\x8a\x45",
                                 "world, ", "\x81\x41", "balloon text ", "\x81\x42", "\\n"};
    // A clear now and then keeps the text inside the layer, as a long talk does.
    std::string s = "\\_q";
    for (size_t i = 0; s.size() < bytes; ++i) {
        s += parts[i % 8];
        if (i % 160 == 159)
            s += "\\c";
    }
    return s + "\\_q";
}

int CountCharacters(const std::string& script)
{
    int n = 0;
    for (size_t i = 0; i < script.size(); ++i, ++n)
        if (static_cast<unsigned char>(script[i]) >= 0x81)
            ++i;
    return n;
}

}  // namespace

int main()
{
    const std::string bin = AppFolder();
    BindPendraLibrary(bin);
    BindRuloLibrary(bin);
    const std::string root = (std::filesystem::temp_directory_path() / ("balloon_bench_" + std::to_string(GetCurrentProcessId()))).string() + "\\";
    const std::string dir = root + "balloon\\bench\\";
    std::filesystem::create_directories(dir);
    Write(dir + "descript.txt",
          "font.name,IPAGothic\r\nzeropoint.x,12\r\nzeropoint.y,12\r\nshadowcolor.r,128\r\nshadowcolor.g,128\r\n"
          "shadowcolor.b,128\r\nvalidrect.bottom,-20\r\n");
    for (int n = 0; n < 16; ++n) {
        CopyFileA((bin + "balloon_bench_paper.png").c_str(), (dir + "balloons" + std::to_string(n) + ".png").c_str(), FALSE);
        CopyFileA((bin + "balloon_bench_paper.png").c_str(), (dir + "balloonk" + std::to_string(n) + ".png").c_str(), FALSE);
    }
    CopyFileA((bin + "balloon_bench_arrow.png").c_str(), (dir + "arrow0.png").c_str(), FALSE);
    CopyFileA((bin + "balloon_bench_arrow.png").c_str(), (dir + "arrow1.png").c_str(), FALSE);

    BenchHost host;
    host.root = root;
    trecordingstage rec;
    std::array<TBitmap, 4> layers;
    tballoontext text(host, layers);
    tscriptplayer player(tscriptstage{rec, text, rec, rec, rec, rec, rec, rec});
    text.AttachPlayer(&player);
    Tmessageform& first = Application().CreateForm<Tmessageform>(text);
    Tmessageformu& second = Application().CreateForm<Tmessageformu>(text, first);
    first.SetSecond(&second);
    text.AttachForms(&first, &second);
    first.balloonname = "bench";

    std::printf("cores: %u\n", std::thread::hardware_concurrency());

    // Loads: cold without the region cache, then warm with it; every image loaded.
    auto load = [&] {
        const Clock::time_point start = Clock::now();
        first.LoadBalloon();
        for (int n = 0; n < 16; ++n) {
            first.Image(n)->Region();
            second.Image(n)->Region();
        }
        return Seconds(start);
    };
    std::filesystem::remove_all(dir + "region");
    const double cold = load();
    double warm = 1e9;
    for (int i = 0; i < 3; ++i)
        warm = std::min(warm, load());
    std::printf("load of 16+16 images (%dx%d): cold %.1f ms, warm %.1f ms\n", first.Image0Width(),
                first.Image0Height(), cold * 1000, warm * 1000);
    std::printf("figure: balloon_warm_load %.2f (target below 1, against the cold load)\n", warm / cold);

    // Layout of quick sections, against one TextOut per character into a bitmap of the layer's size.
    first.ShowBalloon();
    double perkb[3] = {0, 0, 0};
    const size_t sizes[3] = {16 * 1024, 32 * 1024, 64 * 1024};
    const std::string scripts[3] = {Script(sizes[0]), Script(sizes[1]), Script(sizes[2])};
    const std::string& script = scripts[2];
    TBitmap baseline(text.ColourLayer(0).GetWidth(), text.ColourLayer(0).GetHeight());
    TFont& font = baseline.Canvas().Font();
    font.name = "IPAGothic";
    font.height = 12;
    baseline.Canvas().Prepare();
    HDC dc = baseline.Canvas().Handle();
    SetBkMode(dc, TRANSPARENT);
    const int characters = CountCharacters(script);
    // The three sizes and the baseline take turns, so that a busy spell of the machine falls on
    // all of them alike; the least of each counts.
    double layout[3] = {1e9, 1e9, 1e9}, base = 1e9;
    for (int r = 0; r < 5; ++r) {
        for (int k = 0; k < 3; ++k) {
            const Clock::time_point start = Clock::now();
            RunScript(player, rec, scripts[k]);
            layout[k] = std::min(layout[k], Seconds(start));
        }
        const Clock::time_point start = Clock::now();
        int x = 0, y = 0;
        for (size_t i = 0; i < script.size(); ++i) {
            const int n = static_cast<unsigned char>(script[i]) >= 0x81 ? 2 : 1;
            TextOutA(dc, x, y, script.data() + i, n);
            i += size_t(n - 1);
            x = (x + 12) % 300;
            y = (y + 1) % 800;
        }
        base = std::min(base, Seconds(start));
    }
    for (int k = 0; k < 3; ++k)
        perkb[k] = layout[k] / (sizes[k] / 1024.0);
    // The player and interpreter alone (the balloons' role recorded, nothing drawn).
    trecordingstage bare;
    tscriptplayer alone(tscriptstage{bare, bare, bare, bare, bare, bare, bare, bare});
    double interpreter = 1e9;
    for (int r = 0; r < 3; ++r) {
        bare.effects.clear();
        bare.effects.shrink_to_fit();
        const Clock::time_point start = Clock::now();
        RunScript(alone, bare, script);
        interpreter = std::min(interpreter, Seconds(start));
    }
    std::printf("64 KB quick section through the player with nothing drawn: %.1f ms\n", interpreter * 1000);
    // The drawing calls of the layers alone: shadow and text into the colour and mask layers.
    {
        HDC c = text.ColourLayer(0).Canvas().Handle(), m = text.MaskLayer(0).Canvas().Handle();
        const Clock::time_point start = Clock::now();
        int x = 0, y = 0;
        for (size_t i = 0; i < script.size(); ++i) {
            const int n = static_cast<unsigned char>(script[i]) >= 0x81 ? 2 : 1;
            SetBkMode(c, TRANSPARENT);
            SetBkMode(m, TRANSPARENT);
            SetTextColor(m, 0);
            SetTextColor(c, 0x808080);
            TextOutA(c, x + 1, y + 1, script.data() + i, n);
            TextOutA(m, x + 1, y + 1, script.data() + i, n);
            SetTextColor(c, 0);
            TextOutA(c, x, y, script.data() + i, n);
            TextOutA(m, x, y, script.data() + i, n);
            i += size_t(n - 1);
            x = (x + 12) % 300;
            y = (y + 1) % 800;
        }
        std::printf("64 KB of the layers' drawing calls alone: %.1f ms\n", Seconds(start) * 1000);
    }
    const double ratio64 = layout[2] / base;
    std::printf("64 KB quick section: %.1f ms, %d TextOut calls: %.1f ms\n", layout[2] * 1000, characters, base * 1000);
    std::printf("figure: balloon_quick_layout_64k %.2f (target 6)\n", ratio64);
    const double lo = std::min({perkb[0], perkb[1], perkb[2]}), hi = std::max({perkb[0], perkb[1], perkb[2]});
    std::printf("cost per KB: 16 KB %.3f ms, 32 KB %.3f ms, 64 KB %.3f ms\n", perkb[0] * 1000, perkb[1] * 1000,
                perkb[2] * 1000);
    std::printf("figure: balloon_layout_per_kb_spread %.2f (target 1.5)\n", hi / lo);

    // One paint against one BitBlt of the same size to the window.
    first.SelectBalloonImage(0);
    const int w = first.ClientWidth(), h = first.ClientHeight();
    // Each time the best of five batches: the machine may be shared.
    const int rounds = 100;
    auto best = [&](const std::function<void()>& once) {
        double fastest = 1e9;
        for (int batch = 0; batch < 5; ++batch) {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < rounds; ++i)
                once();
            GdiFlush();
            fastest = std::min(fastest, Seconds(start) / rounds);
        }
        return fastest;
    };
    const double paint = best([&] { first.Repaint(); });
    // The baseline: one BitBlt of the balloon's size between two bitmaps (the kind of copy the
    // paint is made of); the copy to the window is printed beside it.
    TBitmap target(w, h);
    const double blit =
        best([&] { BitBlt(target.Canvas().Handle(), 0, 0, w, h, first.WorkBitmap().Canvas().Handle(), 0, 0, SRCCOPY); });
    HDC window = GetDC(first.Handle());
    const double windowblit = best([&] { BitBlt(window, 0, 0, w, h, first.WorkBitmap().Canvas().Handle(), 0, 0, SRCCOPY); });
    ReleaseDC(first.Handle(), window);
    std::printf("paint of a %dx%d balloon: %.3f ms, one BitBlt between bitmaps: %.3f ms, to the window: %.3f ms\n", w,
                h, paint * 1000, blit * 1000, windowblit * 1000);
    std::printf("figure: balloon_paint %.2f (target 10)\n", paint / blit);
    std::fflush(stdout);

    Application().Reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
