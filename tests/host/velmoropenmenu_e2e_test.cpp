// velmor.exe with its menu open, opened as a user opens it (Esc on the character, by SendInput),
// while a second act arrives: the session's end, the ghost's own goodbye or ghost change, the
// minimise hot key; and the dialogs the menu opens, closed by their own Esc. What a user meets
// next is checked from outside: the process, its settings file, its windows and where the keys go.
#include "tests/host/velmorsuite.h"
#include "tests/host/velmormenuinput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace velmorhosting;

void Press(WORD key)
{
    Keys({{key, true}, {key, false}});
}

// Esc on the character that has the keys: the menu opens and its loop runs.
bool MenuOpensByEsc()
{
    Press(VK_ESCAPE);
    return WaitFor([] { return MenusShown() > 0; }, 10000);
}

// Each key of a menu walk, the next once the last has opened a submenu or closed the menu.
void Walk(const std::vector<WORD>& keys)
{
    for (WORD key : keys) {
        const int menus = MenusShown();
        Press(key);
        WaitFor([&] { return MenusShown() != menus; }, 5000);
        Sleep(100);
    }
}

bool SendTo(const thost& host, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(host.window, message, wparam, lparam, SMTO_BLOCK, 30000, &answer) != 0;
}

class VelmorOpenMenuTest : public thostsuite {};

// A quit that comes while the menu is open ends the process as a quit does (exit 0, the crash
// marker cleared), and the next start of the folder comes up: no hidden host is left holding the
// program's lock. Each row's host is kept until the next start has come up, as a stuck one would be.
TEST_F(VelmorOpenMenuTest, AQuitUnderTheOpenMenuEndsTheProgramAndTheNextStartComesUp)
{
    tprogramfolder program("velmor-menuquit");
    program.module->SetTable(std::string(kTable) + "[OnByeNow]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]bye now\\w9\\-\n");
    const struct {
        const char* what;
        std::function<void(thost&)> act;
    } rows[] = {
        {"the session's query (log-off)", [](thost& host) { SendTo(host, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF); }},
        {"the session's end the process outlives",
         [](thost& host) { SendTo(host, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); }},
        {"the ghost's own goodbye", [](thost& host) { EXPECT_TRUE(RaiseThroughSlots(host, "OnByeNow")); }},
        {"hot key 0 (Ctrl+Shift+Enter), then the session's query",
         [](thost& host) {
             Keys({{VK_CONTROL, true}, {VK_SHIFT, true}, {VK_RETURN, true}, {VK_RETURN, false}, {VK_SHIFT, false},
                   {VK_CONTROL, false}});
             EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(host.window); }, 10000)) << "the characters stay";
             EXPECT_TRUE(WaitFor([] { return MenusShown() == 0; }, 10000)) << "the menu stands over the hidden host";
             SendTo(host, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
         }},
    };
    std::unique_ptr<thost> previous;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto host = std::make_unique<thost>(program.Exe());
        ASSERT_TRUE(Ready(*host, program)) << "the start after the last quit did not come up";
        previous.reset();
        ASSERT_TRUE(TakeKeys(host->window));
        ASSERT_TRUE(MenuOpensByEsc());
        row.act(*host);
        EXPECT_EQ(host->ExitCode(20000), 0u) << "the host did not end";
        EXPECT_NE(program.Settings().find("lastletter,0\r\n"), std::string::npos) << program.Settings();
        EXPECT_EQ(MenusShown(), 0);
        previous = std::move(host);
    }
    thost last(program.Exe());
    EXPECT_TRUE(Ready(last, program)) << "the start after the last quit did not come up";
}

// The session's log-off, then the user opens the menu while the goodbye plays: the goodbye's end
// ("\-"), or the limit of the wait for it when the goodbye never says it, ends the menu; the
// log-off hears yes, the process ends as a quit does (exit 0, the crash marker cleared) and the
// next start comes up.
TEST_F(VelmorOpenMenuTest, AMenuOpenedDuringTheLogOffsGoodbyeDoesNotHoldTheEnd)
{
    std::string pause;  // about three seconds
    for (int i = 0; i < 6; ++i)
        pause += "\\w9";
    const struct {
        const char* what;
        std::string goodbye;
    } rows[] = {
        {"a goodbye that ends the host", "\\h\\s[0]bye now" + pause + "\\-"},
        {"a goodbye without its end", "\\h\\s[0]bye now" + pause + "\\e"},
    };
    tprogramfolder program("velmor-logoffmenu");
    std::unique_ptr<thost> previous;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        program.module->SetTable("!version SHIORI/2.5\n[OnBoot]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]hello\\e\n"
                                 "[OnClose]\nSHIORI/2.5 200 OK\nSentence: " +
                                 row.goodbye + "\n");
        auto host = std::make_unique<thost>(program.Exe());
        ASSERT_TRUE(Ready(*host, program)) << "the start after the last quit did not come up";
        previous.reset();
        program.module->ClearLogs();

        const HWND window = host->window;
        std::future<DWORD_PTR> logoff = std::async(std::launch::async, [window] {
            DWORD_PTR answer = 0;
            if (!SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 40000, &answer))
                return static_cast<DWORD_PTR>(12345);
            return answer;
        });
        ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: OnClose\r\n") != std::string::npos; }, 10000));
        ASSERT_TRUE(TakeKeys(host->window));
        ASSERT_TRUE(MenuOpensByEsc()) << "Esc during the goodbye opened no menu";

        EXPECT_EQ(host->ExitCode(30000), 0u) << "the host did not end under the menu";
        ASSERT_EQ(logoff.wait_for(std::chrono::seconds(40)), std::future_status::ready);
        EXPECT_EQ(logoff.get(), 1u);
        EXPECT_NE(program.Settings().find("lastletter,0\r\n"), std::string::npos) << program.Settings();
        EXPECT_TRUE(WaitFor([] { return MenusShown() == 0; }, 5000));
        previous = std::move(host);
    }
    thost last(program.Exe());
    EXPECT_TRUE(Ready(last, program)) << "the start after the last quit did not come up";
}

// The ghost's own "\+" while the user has the menu open: the menu goes, the new ghost comes, and
// the menu is the user's again: a right click opens it and Esc closes it.
TEST_F(VelmorOpenMenuTest, AGhostChangeUnderTheOpenMenuLeavesNoMenuAndTheMenuOpensAgain)
{
    tprogramfolder program("velmor-menuchange");
    AddGhost(program, "zeta", "Zeta", "Pop");
    // The new ghost greets, so that its characters show.
    TestModule::WriteAll(program.folder.File("ghost\\zeta\\ghost\\master\\shiori.table"),
                         std::string(kTable) + "[OnGhostChanged]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]here\\e\n");
    program.module->SetTable(std::string(kTable) + "[OnGoElsewhere]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]going\\+\n");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    ASSERT_TRUE(TakeKeys(host.window));
    ASSERT_TRUE(MenuOpensByEsc());

    ASSERT_TRUE(RaiseThroughSlots(host, "OnGoElsewhere"));
    EXPECT_TRUE(WaitFor([&] { return TableValue(host.id + ".name") == "Zeta"; }, 30000)) << TableValue(host.id + ".name");
    EXPECT_TRUE(WaitFor([] { return MenusShown() == 0; }, 10000)) << "a menu stands after the change";
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) && host.Ask(140, 0) == 0; }, 30000));

    ASSERT_TRUE(TakeKeys(host.window));
    POINT at{};
    ASSERT_TRUE(PointOn(host.window, at)) << "no point of the character is hit";
    RightClickAt(at);
    EXPECT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "the right click opened no menu";
    Press(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([] { return MenusShown() == 0; }, 10000)) << "Esc left the menu open";
    EXPECT_TRUE(host.Running());
}

// A dialog chosen in the menu and closed by its Esc gives the keys back to the character: the next
// Esc typed opens the menu again, with no click first. So does the usage-rate window, which is not
// modal.
TEST_F(VelmorOpenMenuTest, ADialogFromTheMenuGivesTheKeysBackWhenItCloses)
{
    tprogramfolder program("velmor-menudialogs");
    // The update item would share the usage-rate item's key U.
    program.module->SetTable(std::string(kTable) + "[sakura.updatebuttoncaption]\nSHIORI/2.5 200 OK\nString: update(&N)\n");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const DWORD process = host.info.dwProcessId;
    const struct {
        const char* what;
        std::vector<WORD> keys;
    } rows[] = {
        {"the settings dialog", {'P', 'P'}},
        {"the file settings dialog", {'P', 'U'}},
        {"the about box", {'V'}},
        {"the usage-rate window of this ghost", {'U', 'S'}},
    };
    ASSERT_TRUE(TakeKeys(host.window));
    ASSERT_TRUE(MenuOpensByEsc());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::set<HWND> before = VisibleWindowsOf(process);
        Walk(row.keys);
        HWND opened = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (HWND window : VisibleWindowsOf(process)) {
                    char name[64] = {};
                    GetClassNameA(window, name, sizeof name);
                    if (!before.count(window) && std::string(name) != "#32768")
                        opened = window;
                }
                return opened != nullptr && MenusShown() == 0 && GetForegroundWindow() == opened;
            },
            10000))
            << "the keys opened no dialog in front";
        // The about box takes no key until its picture is revealed (2 s), the usage-rate window none
        // until its bars have grown (1 s): Esc again until it closes.
        ASSERT_TRUE(WaitFor(
            [&] {
                if (!IsWindow(opened) || !IsWindowVisible(opened))
                    return true;
                Press(VK_ESCAPE);
                return WaitFor([&] { return !IsWindow(opened) || !IsWindowVisible(opened); }, 500);
            },
            10000))
            << "Esc left it open";
        EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == host.window; }, 5000))
            << "the foreground window is " << GetForegroundWindow();
        // No click, no TakeKeys: the key goes where the dialog left the keys.
        ASSERT_TRUE(MenuOpensByEsc()) << "the typed Esc reached no character";
    }
    Press(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([] { return MenusShown() == 0; }, 10000));
    EXPECT_TRUE(host.Running());
}

}  // namespace
