// velmor.exe for real: where its balloons stand after the user picks another balloon in the menu
// while both balloons show, and beside a balloon whose "windowposition" keys hold the ends of 32
// bits. The menu is walked with real keys after a real right click; the windows' rectangles are
// read from outside.
#include "tests/net/sstppeer.h"

#include "tests/host/velmorsuite.h"
#include "tests/host/velmorballoonwatch.h"
#include "tests/host/velmormenuinput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

// Where a balloon stands from its character's top-left corner.
std::pair<int, int> From(HWND character, HWND balloon)
{
    const RECT c = RectOf(character), b = RectOf(balloon);
    return {b.left - c.left, b.top - c.top};
}

// A balloon folder of plain 240 x 120 pictures for both balloons, with the lines given for
// "descript.txt" and for the layout files of both balloons' image 0.
void AddBalloon(const tprogramfolder& program, const std::string& name, const std::string& descript,
                const std::string& first = std::string(), const std::string& second = std::string())
{
    const std::string pictures = BinaryPath("tests/host/balloonpictures") + "\\";
    const std::string folder = "balloon\\" + name + "\\";
    std::filesystem::create_directories(program.folder.File(folder));
    for (const char* leaf : {"balloons0.png", "balloonk0.png"})
        CopyFileA((pictures + "plain240.png").c_str(), program.folder.File(folder + leaf).c_str(), FALSE);
    program.folder.Write(folder + "descript.txt", "zeropoint.x,10\r\nzeropoint.y,10\r\n" + descript);
    if (!first.empty())
        program.folder.Write(folder + "balloons0s.txt", first);
    if (!second.empty())
        program.folder.Write(folder + "balloonk0s.txt", second);
}

class VelmorBalloonPlaceTest : public thostsuite {};

// Both balloons show when the user picks another balloon in the menu: the new balloons, of their
// own size and with their own offsets, stand beside their characters at once, where the move to
// the default place (hot key 3) puts them, not at the old balloons' corners.
TEST_F(VelmorBalloonPlaceTest, ABalloonChangeFromTheMenuPutsBothBalloonsBesideTheirCharacters)
{
    tprogramfolder program("velmor-balloonchange");
    program.folder.Write("profile\\mainform.txt", "autoclose,0\r\n");
    AddBalloon(program, "wide", "name,wide(&W)\r\nwindowposition.x,-40\r\nwindowposition.y,-30\r\n");
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const HWND second = SecondCharacter(piro);
    ASSERT_TRUE(IsWindow(second)) << piro.Received();

    ASSERT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[0]one\\1\\s[10]two\\e")), "SSTP/1.1 200 OK\r\n\r\n");
    ASSERT_TRUE(WaitFor([&] { return Balloon(host, "Tovani", nullptr) && Balloon(host, "Pip", second) && host.Ask(140, 0) == 0; },
                        20000));
    Settle(host);
    const RECT oldfirst = RectOf(Balloon(host, "Tovani", nullptr));

    // The menu as a user works it: a right click on the character, B the balloon submenu, W the
    // new balloon.
    ASSERT_TRUE(TakeKeys(host.window));
    POINT at{};
    ASSERT_TRUE(PointOn(host.window, at)) << "no point of the character is hit";
    RightClickAt(at);
    ASSERT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "the right click opened no menu";
    PressInTurn({'B', 'W'});
    ASSERT_TRUE(WaitFor(
        [&] {
            const HWND first = Balloon(host, "Tovani", nullptr);
            return MenusShown() == 0 && first && RectOf(first).right - RectOf(first).left == 240 && host.Ask(140, 0) == 0;
        },
        20000))
        << "the new balloon did not come; the first balloon at " << Text(oldfirst);
    Settle(host);
    const HWND first = Balloon(host, "Tovani", nullptr), kero = Balloon(host, "Pip", second);
    ASSERT_TRUE(first && kero) << "a balloon went out of sight with the change";
    const std::pair<int, int> firstafter = From(host.window, first), keroafter = From(second, kero);
    const RECT firstrect = RectOf(first), kerorect = RectOf(kero);

    // Hot key 3: the characters stay where they stand (their default place), the balloons are put
    // beside them from scratch.
    SendMessageA(host.window, WM_HOTKEY, 3, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F12));
    Settle(host);
    EXPECT_EQ(firstafter, From(host.window, first))
        << "first balloon at " << Text(firstrect) << " after the change, " << Text(RectOf(first)) << " after hot key 3";
    EXPECT_EQ(keroafter, From(second, kero))
        << "second balloon at " << Text(kerorect) << " after the change, " << Text(RectOf(kero)) << " after hot key 3";
}

// "windowposition.x" and "windowposition.y" at the ends of 32 bits, the first balloon's one way and
// the second's the other: both balloons show on the screen, inside the monitor across and the work
// area down, and the host goes on answering.
TEST_F(VelmorBalloonPlaceTest, FarWindowPositionsKeepTheBalloonsOnTheScreen)
{
    tprogramfolder program("velmor-farballoon");
    program.folder.Write("profile\\mainform.txt", "autoclose,0\r\n");
    AddBalloon(program, "far", "", "windowposition.x,2147483647\r\nwindowposition.y,-2147483648\r\n",
               "windowposition.x,-2147483648\r\nwindowposition.y,2147483647\r\n");
    program.folder.Write("ghost\\tovani\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\nballoonname,far\r\n");
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const HWND second = SecondCharacter(piro);
    ASSERT_TRUE(IsWindow(second)) << piro.Received();

    ASSERT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[0]one\\1\\s[10]two\\e")), "SSTP/1.1 200 OK\r\n\r\n");
    ASSERT_TRUE(WaitFor([&] { return Balloon(host, "Tovani", nullptr) && Balloon(host, "Pip", second) && host.Ask(140, 0) == 0; },
                        20000));
    Settle(host);
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const int screenwidth = GetSystemMetrics(SM_CXSCREEN);
    for (const HWND balloon : {Balloon(host, "Tovani", nullptr), Balloon(host, "Pip", second)}) {
        const RECT r = RectOf(balloon);
        EXPECT_TRUE(r.left >= 0 && r.right <= screenwidth && r.top >= area.top && r.bottom <= area.bottom)
            << "balloon at " << Text(r) << ", work area " << Text(area);
    }
    EXPECT_EQ(Exchange(kLocal, kPort, kGetName).rfind("SSTP/1.1 200 OK\r\n", 0), 0u);
}

}  // namespace
