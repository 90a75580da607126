// velmor.exe's menu as a user works it: a right click on the first character opens it (SendInput),
// keys walk it, and what the chosen item opens is checked from outside, by the foreground window
// and the windows of the process.
#include "tests/host/velmorsuite.h"
#include "tests/host/velmormenuinput.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace velmorhosting;

bool MenuShown()
{
    return MenusShown() > 0;
}

class VelmorMenuTest : public thostsuite {};

// The inspector (developer submenu), the AI-state window and the usage-rate window, each chosen in
// the menu with keys: the window is the foreground window once the menu has closed, and stays it,
// so the Esc a user presses next reaches it and closes it.
TEST_F(VelmorMenuTest, AToolWindowChosenInTheMenuTakesTheKeys)
{
    tprogramfolder program("velmor-menukeys");
    program.module->SetTable(std::string(kTable) +
                             "[GET Status SHIORI/2.0]\nSHIORI/2.0 200 OK\nStatus: 30,20,10,15,25,5,60,40,20,30,50,10\n"
                             // The update item would share the usage-rate item's key U.
                             "[sakura.updatebuttoncaption]\nSHIORI/2.5 200 OK\nString: update(&N)\n");
    program.folder.Write("profile\\mainform.txt", "developui,1\r\n");
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed());
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0 && IsWindowVisible(host.window); }, 60000));
    const DWORD process = host.info.dwProcessId;

    const struct {
        const char* what;
        std::vector<WORD> keys;
    } cases[] = {
        {"the inspector: the developer submenu, its first item", {'D', VK_RETURN}},
        {"the AI-state window", {'A'}},
        {"the usage-rate window of this ghost", {'U', 'S'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<HWND> before = VisibleWindowsOf(process);
        // The keys go where the desktop's focus is: on the character, as after the user's own click
        // on it (a window another test left behind must not take them).
        ASSERT_TRUE(TakeKeys(host.window));
        POINT at{};
        ASSERT_TRUE(PointOn(host.window, at)) << "no point of the character is hit";
        RightClickAt(at);
        ASSERT_TRUE(WaitFor(MenuShown, 10000)) << "the right click opened no menu";
        PressInTurn(c.keys);
        HWND opened = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (HWND window : VisibleWindowsOf(process))
                    if (!before.count(window)) {
                        char name[64] = {};
                        GetClassNameA(window, name, sizeof name);
                        if (std::string(name) != "#32768")
                            opened = window;
                    }
                return opened != nullptr && !MenuShown();
            },
            10000))
            << "the keys opened no window";
        // Its growth ends, the menu's end is long past: it is still the foreground window.
        Sleep(2500);
        char seen[128] = {};
        GetClassNameA(GetForegroundWindow(), seen, sizeof seen);
        EXPECT_EQ(GetForegroundWindow(), opened) << "the foreground window is of class " << seen;
        Keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(opened) || !IsWindowVisible(opened); }, 10000)) << "Esc left it open";
        if (IsWindow(opened) && IsWindowVisible(opened)) {
            PostMessageA(opened, WM_CLOSE, 0, 0);
            WaitFor([&] { return !IsWindow(opened) || !IsWindowVisible(opened); }, 10000);
        }
        EXPECT_FALSE(MenuShown()) << "a menu is open";
        ASSERT_TRUE(host.Running());
    }
}

}  // namespace
