// velmor.exe for real: where its balloons and characters stand on the desktop. Another program
// moves the characters (SetWindowPos), the hot key brings them back, SENDs on TCP 9801 make them
// talk; the window rectangles and the screen's pixels are checked from outside.
#include "tests/net/sstppeer.h"

#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

// The second character's window, as the PIRO module's load was told it (its third line).
HWND SecondCharacter(const TestModule& piro)
{
    const std::string text = piro.Received();
    size_t p = 0;
    for (int line = 0; line < 2; ++line) {
        p = text.find("\r\n", p);
        if (p == std::string::npos)
            return nullptr;
        p += 2;
    }
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text.c_str() + p, nullptr, 10)));
}

// A balloon: the host's plain window with the character's name, other than the character's own.
HWND Balloon(const thost& host, const std::string& name, HWND character, bool visibleonly = true)
{
    for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
        if (w.classname == "TForm" && w.title == name && w.window != character && (w.visible || !visibleonly))
            return w.window;
    return nullptr;
}

RECT RectOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," + std::to_string(r.bottom) +
           ")";
}

// Where a balloon stands from its character's top-left corner.
std::pair<int, int> From(const RECT& character, const RECT& balloon)
{
    return {balloon.left - character.left, balloon.top - character.top};
}

// Lets the host's thread work through what was sent to it: a sent message is answered only once
// the messages before it are handled.
void Settle(const thost& host)
{
    for (int i = 0; i < 5; ++i) {
        host.Ask(140, 0);
        Sleep(100);
    }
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

}  // namespace
