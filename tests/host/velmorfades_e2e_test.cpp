// velmor.exe for real: the characters and balloons seen from outside while they hide and show
// (visibility, place and layered opacity of every window of the host), driven by SENDs on TCP
// 9801 and by clicks posted to a balloon.
#include "tests/net/sstppeer.h"

#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Looks at the host's windows again and again on a thread of its own until stopped, and hands each
// look to `keep` there (read what it kept once stopped).
class twatcher {
public:
    twatcher(DWORD process, std::function<void(const std::vector<twindowseen>&)> keep)
        : process_(process), keep_(std::move(keep)), thread_([this] {
              while (!stop_) {
                  keep_(WindowsOf(process_));
                  Sleep(1);
              }
          })
    {
    }
    ~twatcher() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    DWORD process_;
    std::function<void(const std::vector<twindowseen>&)> keep_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class VelmorFadeTest : public thostsuite {
protected:
    // Plays a script and waits until it has ended and every fade of the host is over.
    static void Play(thost& host, const std::string& script)
    {
        const std::string reply = Exchange(kLocal, kPort, Send(script));
        ASSERT_EQ(reply.rfind("SSTP/1.1 200 OK\r\n", 0), 0u) << script << " answered " << reply;
        EXPECT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0 && Settled(host); }, 10000)) << script;
    }

    // No shadow shows and every shown window stands at its full opacity.
    static bool Settled(const thost& host)
    {
        for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
            if (w.visible && (w.title == "shadow" || w.opacity != 255))
                return false;
        return true;
    }

};

// Both balloons shown, then the user clicks the first while the host is idle: each balloon hides,
// and a shadow window at the balloon's very place fades out after it; then every shadow is gone.
TEST_F(VelmorFadeTest, ClickedAwayBalloonsFadeOutThroughTheirShadows)
{
    tprogramfolder program("velmor-balloonfade");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    Play(host, "\\0\\s[0]first balloon\\1\\s[10]second balloon\\e");

    const std::vector<twindowseen> before = WindowsOf(host.info.dwProcessId);
    HWND first = nullptr;
    for (const twindowseen& w : before)
        if (w.visible && w.classname == "TForm" && w.title == "Tovani")
            first = w.window;
    ASSERT_NE(first, nullptr) << "the first balloon is not shown";

    struct tshadowseen {
        RECT rect;
        int opacity;
    };
    std::vector<tshadowseen> shadows;
    {
        twatcher watcher(host.info.dwProcessId, [&](const std::vector<twindowseen>& now) {
            for (const twindowseen& w : now)
                if (w.visible && w.title == "shadow")
                    shadows.push_back({w.rect, w.opacity});
        });
        RECT client{};
        GetClientRect(first, &client);
        const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
        PostMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        PostMessageA(first, WM_LBUTTONUP, 0, middle);
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(first) && Settled(host); }, 10000));
        // A little longer, so that a fade that starts late is seen as well.
        Sleep(300);
        watcher.Stop();
    }

    // The windows the click hid are the two balloons; the characters stay.
    std::vector<RECT> hidden;
    const std::vector<twindowseen> after = WindowsOf(host.info.dwProcessId);
    for (const twindowseen& w : before) {
        if (!w.visible || w.title == "shadow")
            continue;
        for (const twindowseen& a : after)
            if (a.window == w.window && !a.visible)
                hidden.push_back(w.rect);
    }
    ASSERT_EQ(hidden.size(), 2u) << "both balloons hide, nothing else";
    EXPECT_TRUE(IsWindowVisible(host.window));
    for (const RECT& balloon : hidden) {
        bool faded = false;
        for (const tshadowseen& s : shadows)
            faded = faded || (SameRect(s.rect, balloon) && s.opacity > 0 && s.opacity <= 255);
        EXPECT_TRUE(faded) << "no shadow faded at the balloon's place " << Describe(balloon) << " (" << shadows.size()
                           << " looks at a shown shadow)";
    }
    for (const twindowseen& w : after)
        EXPECT_FALSE(w.visible && w.title == "shadow") << "a shadow still shows at " << Describe(w.rect);
}

// A hidden character that a script shows again ("\s", also a "\_b" whose file is missing) comes
// back through its fade: seen shown at less than full opacity, then at full. A hide that comes
// while the character still fades in ("a\s[-1]": the text shows it, the tag hides it a step
// later) leaves it at its full opacity, so that it never stands shown but see-through. The
// scripts are the ghost's own answers (the SSTP server turns SENDs away while the first
// character is hidden).
TEST_F(VelmorFadeTest, HiddenCharactersComeBackThroughTheirFadeAndAreNeverLeftTranslucent)
{
    struct tcase {
        std::string scope;
        std::string surface;
    };
    const tcase cases[] = {{"\\0", "\\s[0]"}, {"\\1", "\\s[10]"}};
    // Each script the ghost answers to an event of its own.
    std::vector<std::string> scripts;
    auto event = [&](const std::string& script) {
        const auto found = std::find(scripts.begin(), scripts.end(), script);
        if (found == scripts.end()) {
            scripts.push_back(script);
            return "OnFadeScript" + std::to_string(scripts.size() - 1);
        }
        return "OnFadeScript" + std::to_string(found - scripts.begin());
    };
    for (const tcase& c : cases) {
        for (const std::string& script : {c.scope + c.surface + "\\e", c.scope + "\\_b[missing.png,0,0]\\e",
                                          c.scope + "\\s[-1]\\e", c.scope + "a\\s[-1]\\e"})
            event(script);
    }
    std::string table = kTable;
    for (size_t i = 0; i < scripts.size(); ++i)
        table += "[OnFadeScript" + std::to_string(i) + "]\nSHIORI/2.5 200 OK\nSentence: " + scripts[i] + "\n";

    tprogramfolder program("velmor-characterfade");
    program.module->SetTable(table);
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    auto play = [&](const std::string& script) {
        ASSERT_TRUE(RaiseThroughSlots(host, event(script))) << script;
        EXPECT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0 && Settled(host); }, 10000)) << script;
    };
    // The boot talk shows the first character only.
    play("\\1\\s[10]\\e");
    HWND kero = nullptr;
    for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
        if (w.visible && w.classname == "TForm" && w.title == "Pip")
            kero = w.window;
    ASSERT_NE(kero, nullptr) << "the second character is not shown";

    for (const tcase& c : cases) {
        HWND window = c.scope == "\\0" ? host.window : kero;
        for (const std::string& show : {c.scope + c.surface + "\\e", c.scope + "\\_b[missing.png,0,0]\\e"}) {
            play(c.scope + "\\s[-1]\\e");
            ASSERT_FALSE(IsWindowVisible(window)) << c.scope;
            int lowest = 256;
            {
                twatcher watcher(host.info.dwProcessId, [&](const std::vector<twindowseen>& now) {
                    for (const twindowseen& w : now)
                        if (w.window == window && w.visible)
                            lowest = std::min(lowest, w.opacity);
                });
                play(show);
                watcher.Stop();
            }
            EXPECT_TRUE(IsWindowVisible(window)) << show;
            EXPECT_EQ(Opacity(window), 255) << show;
            EXPECT_LT(lowest, 255) << show << ": shown at once, without its fade";
        }

        // Hidden during its fade-in: hidden at full opacity, and shown again at full opacity.
        play(c.scope + "\\s[-1]\\e");
        play(c.scope + "a\\s[-1]\\e");
        EXPECT_FALSE(IsWindowVisible(window)) << c.scope;
        EXPECT_EQ(Opacity(window), 255) << c.scope << ": hidden during its fade-in";
        play(c.scope + c.surface + "\\e");
        EXPECT_TRUE(IsWindowVisible(window)) << c.scope;
        EXPECT_EQ(Opacity(window), 255) << c.scope << ": shown again after a hide during its fade-in";
    }
}

int ColourDistance(COLORREF a, COLORREF b)
{
    return std::abs(int(a & 0xff) - int(b & 0xff)) + std::abs(int((a >> 8) & 0xff) - int((b >> 8) & 0xff)) +
           std::abs(int((a >> 16) & 0xff) - int((b >> 16) & 0xff));
}

COLORREF ScreenPixel(POINT at)
{
    const RECT r{at.x, at.y, at.x + 1, at.y + 1};
    return ScreenPixels(r)[0];
}

// A shadow window stands shown at the window's very place.
bool ShadowShownAt(DWORD process, HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    for (const twindowseen& w : WindowsOf(process))
        if (w.visible && w.title == "shadow" && SameRect(w.rect, r))
            return true;
    return false;
}

// A surface change of the first character on a host nobody has clicked yet (after the start the
// first character stands above the second): the old picture's shadow fades out behind the
// character. A pixel where the two pictures differ, seen while the shadow fades, ends as the new
// picture and never turns back to the old one; and a real click made 50-150 ms after the change
// reaches the character (the ghost hears "OnMouseClick").
TEST_F(VelmorFadeTest, ASurfaceChangesShadowFadesBehindItsCharacterAndLetsClicksThrough)
{
    tprogramfolder program("velmor-shadowplace");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const DWORD process = host.info.dwProcessId;
    // Surfaces 1 and 3 have no animation: a pixel that differs between them differs for the change only.
    RECT r{};
    Play(host, "\\0\\s[1]\\e");
    GetWindowRect(host.window, &r);
    const std::vector<COLORREF> one = ScreenPixels(r);
    Play(host, "\\0\\s[3]\\e");
    const std::vector<COLORREF> three = ScreenPixels(r);
    POINT at{};
    int best = 0;
    const int width = r.right - r.left;
    for (size_t i = 0; i < one.size(); ++i) {
        const POINT p{r.left + int(i % size_t(width)), r.top + int(i / size_t(width))};
        const int d = ColourDistance(one[i], three[i]);
        if (d > best && WindowFromPoint(p) == host.window) {
            best = d;
            at = p;
        }
    }
    ASSERT_GT(best, 120) << "surfaces 1 and 3 show alike everywhere";
    const COLORREF oldpixel = ScreenPixel(at);
    SetCursorPos(at.x, at.y);

    // To surface 1, looking at the pixel the whole time.
    struct tsample {
        bool shadow;
        COLORREF pixel;
    };
    std::vector<tsample> samples;
    {
        std::atomic<bool> stop{false};
        std::thread looker([&] {
            while (!stop) {
                const bool shadow = ShadowShownAt(process, host.window);
                samples.push_back({shadow, ScreenPixel(at)});
            }
        });
        Play(host, "\\0\\s[1]\\e");
        stop = true;
        looker.join();
    }
    const COLORREF newpixel = ScreenPixel(at);
    ASSERT_GT(ColourDistance(oldpixel, newpixel), 120);
    size_t shadowed = 0, lastshadowed = samples.size();
    bool backtoold = false, seennew = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        const bool isnew = ColourDistance(samples[i].pixel, newpixel) <= 24;
        backtoold = backtoold || (seennew && !isnew);
        seennew = seennew || isnew;
        if (samples[i].shadow) {
            ++shadowed;
            lastshadowed = i;
        }
    }
    ASSERT_GT(shadowed, 0u) << "no shadow was seen during the change (" << samples.size() << " looks)";
    EXPECT_LE(ColourDistance(samples[lastshadowed].pixel, newpixel), 24)
        << "the last look while the shadow faded saw " << std::hex << samples[lastshadowed].pixel << ", the old picture is "
        << oldpixel << ", the new " << newpixel;
    EXPECT_FALSE(backtoold) << "the old picture came back over the new one";

    // To surface 3 again, and a real left click on that pixel 50-150 ms after the shadow shows.
    program.module->ClearLogs();
    std::thread player([&] { Exchange(kLocal, kPort, Send("\\0\\s[3]\\e")); });
    const bool seen = WaitFor([&] { return ShadowShownAt(process, host.window); }, 10000);
    Sleep(60);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &input, sizeof(INPUT));
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof(INPUT));
    const bool shadowthen = ShadowShownAt(process, host.window);
    player.join();
    ASSERT_TRUE(seen) << "no shadow showed for the change";
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnMouseClick\r\n") != std::string::npos; }, 10000))
        << "the click was lost (the shadow " << (shadowthen ? "still showed" : "had gone") << " when it was made)";
}

}  // namespace
