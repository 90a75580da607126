// velmor.exe for real: where its balloons and characters stand on the desktop. Another program
// moves the characters (SetWindowPos), the hot key brings them back, SENDs on TCP 9801 make them
// talk; the window rectangles and the screen's pixels are checked from outside.
#include "tests/net/sstppeer.h"

#include "tests/host/velmorsuite.h"
#include "tests/host/velmorballoonwatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

RECT WorkArea()
{
    RECT r{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// Where a balloon stands from its character's top-left corner.
std::pair<int, int> From(const RECT& character, const RECT& balloon)
{
    return {balloon.left - character.left, balloon.top - character.top};
}

// Another program moves a window sideways (the host keeps it on its bottom line).
void MoveTo(HWND window, int left)
{
    const RECT r = RectOf(window);
    SetWindowPos(window, nullptr, left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Both characters talk; true once both balloons show and the script has ended.
bool Talk(const thost& host, HWND second)
{
    if (Exchange(kLocal, kPort, Send("\\0\\s[0]one\\1\\s[10]two\\e")) != "SSTP/1.1 200 OK\r\n\r\n")
        return false;
    const bool shown = WaitFor([&] {
        return Balloon(host, "Tovani", nullptr) && Balloon(host, "Pip", second) && host.Ask(140, 0) == 0;
    }, 20000);
    Settle(host);
    return shown;
}

// The screen's pixel at a window's point.
uint32_t ScreenPixel(HWND window, int x, int y)
{
    const RECT r = RectOf(window);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, r.left + x, r.top + y);
    ReleaseDC(nullptr, screen);
    return static_cast<uint32_t>(c) & 0xFFFFFF;
}

class VelmorBalloonTest : public thostsuite {};

// Each balloon follows its character: a move by another program, also one to the screen's left
// edge (x 0), keeps it where it stood beside the character, for the talks after it as well; the
// hot key that brings both characters back to their default place brings their balloons along.
TEST_F(VelmorBalloonTest, BalloonsFollowTheirCharactersToTheLeftEdgeAndBackToTheDefaultPlace)
{
    tprogramfolder program("velmor-balloonsfollow");
    program.folder.Write("profile\\mainform.txt", "autoclose,0\r\n");
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const HWND second = SecondCharacter(piro);
    ASSERT_TRUE(IsWindow(second)) << piro.Received();

    // At the start both stand right of the screen's middle: their balloons left of them.
    ASSERT_TRUE(Talk(host, second));
    const std::pair<int, int> firstleft = From(RectOf(host.window), RectOf(Balloon(host, "Tovani", nullptr)));
    const std::pair<int, int> secondleft = From(RectOf(second), RectOf(Balloon(host, "Pip", second)));

    // Left of the middle their balloons go right of them.
    MoveTo(host.window, 300);
    MoveTo(second, 150);
    ASSERT_TRUE(Talk(host, second));
    ASSERT_EQ(RectOf(host.window).left, 300);
    const std::pair<int, int> firstright = From(RectOf(host.window), RectOf(Balloon(host, "Tovani", nullptr)));
    const std::pair<int, int> secondright = From(RectOf(second), RectOf(Balloon(host, "Pip", second)));

    // Dragged to the left edge: the balloons come along, and stay beside them at the next talk.
    MoveTo(host.window, 0);
    MoveTo(second, 0);
    Settle(host);
    ASSERT_EQ(RectOf(host.window).left, 0);
    ASSERT_EQ(RectOf(second).left, 0);
    EXPECT_EQ(From(RectOf(host.window), RectOf(Balloon(host, "Tovani", nullptr))), firstright) << "first balloon after the move to x 0";
    EXPECT_EQ(From(RectOf(second), RectOf(Balloon(host, "Pip", second))), secondright) << "second balloon after the move to x 0";
    ASSERT_TRUE(Talk(host, second));
    EXPECT_EQ(From(RectOf(host.window), RectOf(Balloon(host, "Tovani", nullptr))), firstright) << "first balloon at the talk at x 0";
    EXPECT_EQ(From(RectOf(second), RectOf(Balloon(host, "Pip", second))), secondright) << "second balloon at the talk at x 0";

    // Hot key 3 (Ctrl+Shift+F12): both characters at their default place, right of the middle,
    // and their balloons beside them there.
    SendMessageA(host.window, WM_HOTKEY, 3, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F12));
    Settle(host);
    ASSERT_EQ(RectOf(host.window).left, GetSystemMetrics(SM_CXSCREEN) - 305);
    EXPECT_EQ(From(RectOf(host.window), RectOf(Balloon(host, "Tovani", nullptr))), firstleft)
        << "first balloon at " << Text(RectOf(Balloon(host, "Tovani", nullptr))) << ", its character at " << Text(RectOf(host.window));
    EXPECT_EQ(From(RectOf(second), RectOf(Balloon(host, "Pip", second))), secondleft)
        << "second balloon at " << Text(RectOf(Balloon(host, "Pip", second))) << ", its character at " << Text(RectOf(second));
}

// A balloon folder without the first or the second balloon's image 0: that balloon can show
// nothing and is never shown (no empty window at the screen's corner to take clicks); the other
// balloon talks as before.
TEST_F(VelmorBalloonTest, ABalloonWithoutItsImageZeroIsNeverShown)
{
    struct tcase {
        const char* missing;
        const char* silent;
        const char* talking;
    };
    for (const tcase& c : {tcase{"balloons", "Tovani", "Pip"}, tcase{"balloonk", "Pip", "Tovani"}}) {
        SCOPED_TRACE(c.missing);
        tprogramfolder program(std::string("velmor-noimage-") + c.missing);
        namespace fs = std::filesystem;
        fs::copy(program.folder.File("balloon\\default"), program.folder.File("balloon\\half"), fs::copy_options::recursive);
        for (const fs::directory_entry& entry : fs::directory_iterator(program.folder.File("balloon\\half"))) {
            const std::string leaf = entry.path().filename().string();
            if (leaf.rfind(c.missing, 0) == 0 && entry.path().extension() == ".png")
                fs::remove(entry.path());
        }
        program.folder.Write("ghost\\tovani\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\nballoonname,half\r\n");
        program.folder.Write("profile\\mainform.txt", "autoclose,0\r\n");
        TestModule piro("testpiro", program.master, "piro.dll");
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        const HWND second = SecondCharacter(piro);
        ASSERT_TRUE(IsWindow(second)) << piro.Received();
        ASSERT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[0]one\\1\\s[10]two\\e")), "SSTP/1.1 200 OK\r\n\r\n");
        ASSERT_TRUE(WaitFor([&] { return Balloon(host, c.talking, second) && host.Ask(140, 0) == 0; }, 20000));
        Settle(host);
        const HWND shown = Balloon(host, c.silent, second);
        EXPECT_EQ(shown, nullptr) << "shown at " << Text(RectOf(shown));
    }
}

// A first balloon lower than its scrolling's fixed limit: scrolled to its end, its up arrow shows
// and its down arrow is gone (nothing more below), as with the second balloon.
TEST_F(VelmorBalloonTest, TheFirstBalloonsDownArrowGoesWhereItsScrollingEnds)
{
    tprogramfolder program("velmor-lowballoon");
    const std::string pictures = BinaryPath("tests/host/balloonpictures") + "\\";
    std::filesystem::create_directories(program.folder.File("balloon\\low"));
    const std::pair<const char*, const char*> files[] = {
        {"low200.png", "balloons0.png"}, {"plain200.png", "balloonk0.png"}, {"arrow.png", "arrow0.png"}, {"arrow.png", "arrow1.png"}};
    for (const auto& file : files)
        ASSERT_TRUE(CopyFileA((pictures + file.first).c_str(), program.folder.File("balloon\\low\\" + std::string(file.second)).c_str(), FALSE))
            << file.first;
    // The arrows at (160,10) and (160,40), 10 x 10; the sender's mark out of the picture.
    program.folder.Write("balloon\\low\\descript.txt",
                         "zeropoint.x,10\r\nzeropoint.y,10\r\narrow0.x,150\r\narrow0.y,0\r\narrow1.x,150\r\narrow1.y,30\r\n"
                         "sstpmarker.y,--100\r\nsstpmessage.y,--100\r\n");
    program.folder.Write("ghost\\tovani\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\nballoonname,low\r\n");
    program.folder.Write("profile\\mainform.txt", "autoclose,0\r\n");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    std::string script = "\\0\\_q";
    for (int i = 1; i <= 40; ++i)
        script += "line" + std::to_string(i) + "\\n";
    ASSERT_EQ(Exchange(kLocal, kPort, Send(script + "\\_q\\e")), "SSTP/1.1 200 OK\r\n\r\n");
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (balloon = Balloon(host, "Tovani", nullptr)) != nullptr && host.Ask(140, 0) == 0; }, 20000));
    const RECT r = RectOf(balloon);
    ASSERT_EQ(r.bottom - r.top, 60) << Text(r);
    for (int i = 0; i < 8; ++i) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(balloon, WM_KEYDOWN, VK_NEXT, 0, SMTO_BLOCK, 10000, &result);
    }
    Settle(host);
    const uint32_t blue = RGB(0, 0, 255);
    EXPECT_EQ(ScreenPixel(balloon, 165, 15), blue) << "no up arrow: the balloon never scrolled";
    EXPECT_NE(ScreenPixel(balloon, 165, 45), blue) << "the down arrow stays at the end of the scrolling";
}

// A wider face on the first character: it stays inside the work area, also when it stood at the
// screen's right edge, and the second character, which stood just left of it, is not covered.
TEST_F(VelmorBalloonTest, AWiderFaceStaysInsideTheWorkAreaAndBesideTheSecondCharacter)
{
    tprogramfolder program("velmor-widerface");
    ASSERT_TRUE(CopyFileA(BinaryPath("tests/host/shellpictures/ragged.png").c_str(),
                          program.folder.File("ghost\\tovani\\shell\\master\\surface30.png").c_str(), FALSE));
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const HWND second = SecondCharacter(piro);
    ASSERT_TRUE(IsWindow(second)) << piro.Received();
    const RECT area = WorkArea();
    const int narrow = RectOf(host.window).right - RectOf(host.window).left;
    ASSERT_LT(narrow, 300);
    auto face = [&](int surface, int width) {
        return Exchange(kLocal, kPort, Send("\\0\\s[" + std::to_string(surface) + "]face\\e")) == "SSTP/1.1 200 OK\r\n\r\n" &&
               WaitFor([&] { return RectOf(host.window).right - RectOf(host.window).left == width && host.Ask(140, 0) == 0; }, 20000);
    };
    // Where it stood at the start, the second character just left of it; then at the right edge.
    for (const char* where : {"start", "right edge"}) {
        SCOPED_TRACE(where);
        if (std::string(where) == "right edge") {
            ASSERT_TRUE(face(0, narrow));
            MoveTo(host.window, area.right - narrow);
            Settle(host);
            ASSERT_EQ(RectOf(host.window).right, area.right);
        }
        ASSERT_TRUE(face(30, 300)) << Text(RectOf(host.window));
        Settle(host);
        const RECT first = RectOf(host.window), kero = RectOf(second);
        EXPECT_TRUE(first.left >= area.left && first.right <= area.right) << "first character at " << Text(first) << ", work area " << Text(area);
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &first, &kero)) << "first character at " << Text(first) << ", second at " << Text(kero);
    }
}

// With the second character's pictures missing its window has no size; its balloon still stands
// on the screen, inside the work area.
TEST_F(VelmorBalloonTest, TheSecondBalloonStaysOnTheScreenWithoutTheSecondCharactersPictures)
{
    tprogramfolder program("velmor-nosecondpictures");
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(program.folder.File("ghost\\tovani\\shell\\master"))) {
        const std::string leaf = entry.path().filename().string();
        for (const char* picture : {"surface10", "surface11", "surface19"})
            if (leaf.rfind(picture, 0) == 0 && (leaf[9] == '.' || leaf[9] == 's'))
                fs::remove(entry.path());
    }
    program.folder.Write("profile\\mainform.txt", "autoclose,0\r\n");
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const HWND second = SecondCharacter(piro);
    ASSERT_TRUE(IsWindow(second)) << piro.Received();
    ASSERT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[0]one\\1\\s[10]two\\e")), "SSTP/1.1 200 OK\r\n\r\n");
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (balloon = Balloon(host, "Pip", second)) != nullptr && host.Ask(140, 0) == 0; }, 20000));
    Settle(host);
    const RECT r = RectOf(balloon), area = WorkArea();
    EXPECT_TRUE(r.top >= area.top && r.bottom <= area.bottom && r.left >= area.left && r.right <= area.right)
        << "second balloon at " << Text(r) << ", its character at " << Text(RectOf(second)) << ", work area " << Text(area);
}

}  // namespace
