// velmor.exe for real, where a user could be locked out or left without a host: a program folder
// whose default ghost is gone, the end that follows a start without any ghost, and the restore
// from the notification area when the ghost's answer shows no character.
#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace velmorhosting;

const char* const kGetVersion = "EXECUTE SSTP/1.1\r\nSender: e2e\r\nCommand: GetVersion\r\nCharset: Shift_JIS\r\n\r\n";

class VelmorStartTest : public thostsuite {};

// A visible window of the process with that class (and, when given, that title).
HWND VisibleWindowOf(DWORD process, const std::string& classname, const std::string& title = std::string())
{
    for (const twindowseen& w : WindowsOf(process))
        if (w.visible && w.classname == classname && (title.empty() || w.title == title))
            return w.window;
    return nullptr;
}

HWND WindowOf(DWORD process, const std::string& classname, const std::string& title = std::string())
{
    for (const twindowseen& w : WindowsOf(process))
        if (w.classname == classname && (title.empty() || w.title == title))
            return w.window;
    return nullptr;
}

// The second character's window: of the two windows with its name (it and its balloon), the one
// lower on the screen, as it stands on the desktop's bottom line and its balloon sits above it.
HWND SecondCharacter(DWORD process, const std::string& name)
{
    HWND found = nullptr;
    LONG bottom = -100000;
    for (const twindowseen& w : WindowsOf(process))
        if (w.classname == "TForm" && w.title == name && w.rect.bottom > bottom) {
            found = w.window;
            bottom = w.rect.bottom;
        }
    return found;
}

// The user's own ghost, "ghost\other", is the only one: the default ghost's folder is gone.
void LeaveOnlyTheUsersGhost(const tprogramfolder& program)
{
    AddGhost(program, "other", "Other", "Otherpip");
    std::filesystem::remove_all(program.folder.File("ghost\\tovani"));
    program.folder.Write("profile\\mainform.txt", "ghostname,ghost\\other\r\n");
}

// Killed while it runs (an unclean end), the host leaves a settings file the next start can use:
// that start runs the user's ghost and tells it of the unclean end.
TEST_F(VelmorStartTest, AnUncleanEndWithoutTheDefaultGhostDoesNotLockTheUserOut)
{
    tprogramfolder program("velmor-nodefault");
    LeaveOnlyTheUsersGhost(program);
    const std::string log = "ghost\\other\\ghost\\master\\shiori.log";
    {
        thost host(program.Exe());
        // The first start of a session may find wine cold: a generous wait.
        ASSERT_TRUE(host.WaitListed(120000)) << "the first start is not up";
        ASSERT_TRUE(WaitFor([&] { return program.folder.Read(log).find("Event: OnBoot\r\n") != std::string::npos; }, 30000));
        const std::string marker = program.Settings();
        EXPECT_NE(marker.find("ghostname,ghost\\other\r\n"), std::string::npos) << marker;
        EXPECT_NE(marker.find("lastletter,1\r\n"), std::string::npos) << marker;
        TerminateProcess(host.info.hProcess, 1);
        WaitForSingleObject(host.info.hProcess, 10000);
    }
    std::filesystem::remove(program.folder.File(log));

    thost again(program.Exe());
    const bool up = again.WaitListed(60000);
    // Before anything else, no box may wait for the user.
    EXPECT_FALSE(WindowOf(again.info.dwProcessId, "#32770")) << "a box is shown";
    ASSERT_TRUE(up) << "the start after the unclean end is not up; settings:\n" << program.Settings();
    ASSERT_TRUE(WaitFor([&] { return program.folder.Read(log).find("Event: OnBoot\r\n") != std::string::npos; }, 30000));
    EXPECT_NE(program.folder.Read(log).find("Event: OnBoot\r\nReference0: lastletter\r\n"), std::string::npos)
        << program.folder.Read(log);
}

// With no ghost at all the host shows its box and ends: while the box waits for the user (longer
// than the server's start would take), nothing answers on the SSTP port, and the end is clean.
TEST_F(VelmorStartTest, AHostThatEndsForWantOfAGhostServesNoPeer)
{
    tprogramfolder program("velmor-noghost");
    std::filesystem::remove_all(program.folder.File("ghost\\tovani"));
    program.folder.Write("profile\\mainform.txt", "ghostname,ghost\\gone\r\n");
    const std::string before = program.Settings();
    thost host(program.Exe());
    ASSERT_TRUE(host.started);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = VisibleWindowOf(host.info.dwProcessId, "#32770")) != nullptr; }, 60000))
        << "no box";
    // The server of a running host starts 4 s after its window; the box stays far longer.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    EXPECT_EQ(sstppeer::Exchange(kLocal, kPort, kGetVersion), "<no connection>");
    ASSERT_TRUE(host.Running());
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(host.ExitCode(), 0u);
    EXPECT_EQ(program.Settings(), before) << "the settings file was changed";
}

// Hot key 0 (Ctrl+Shift+Enter) as the system delivers it: minimise, and again restore.
void PressHideKey(const thost& host)
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(host.window, WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_RETURN), SMTO_BLOCK, 10000, &answer);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Restored while the ghost's answer shows neither character: both come back as they were (the
// same places and surfaces, so the same rectangles), the notification-area icon goes, and a SEND
// is served again.
TEST_F(VelmorStartTest, ARestoreWhoseAnswerShowsNoCharacterShowsBoth)
{
    tprogramfolder program("velmor-restore");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const DWORD process = host.info.dwProcessId;
    const HWND second = SecondCharacter(process, "Pip");
    ASSERT_TRUE(second);
    RECT first0{}, second0{};
    GetWindowRect(host.window, &first0);
    GetWindowRect(second, &second0);
    struct tcase {
        const char* table;
        const char* what;
    } cases[] = {
        {"", "no answer"},
        {"[OnWindowStateRestore]\nSHIORI/2.5 200 OK\nSentence: \\e\n", "an answer that ends at once"},
        {"[OnWindowStateRestore]\nSHIORI/2.5 200 OK\nSentence: \\_w[300]\\e\n", "an answer that only waits"},
    };
    for (const tcase& c : cases) {
        program.module->SetTable(std::string(kTable) + c.table);
        PressHideKey(host);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(host.window) && !IsWindowVisible(second); }, 10000)) << c.what;
        ASSERT_TRUE(WaitFor([&] { return WindowOf(process, "ttrayiconwindow") != nullptr; }, 5000)) << c.what;
        program.module->ClearLogs();
        PressHideKey(host);
        EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnWindowStateRestore\r\n") != std::string::npos; }, 5000))
            << c.what;
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) && IsWindowVisible(second); }, 10000))
            << c.what << ": first " << IsWindowVisible(host.window) << ", second " << IsWindowVisible(second);
        EXPECT_TRUE(WaitFor([&] { return WindowOf(process, "ttrayiconwindow") == nullptr; }, 5000)) << c.what;
        RECT first1{}, second1{};
        GetWindowRect(host.window, &first1);
        GetWindowRect(second, &second1);
        EXPECT_TRUE(SameRect(first0, first1)) << c.what;
        EXPECT_TRUE(SameRect(second0, second1)) << c.what;
        WaitFor([&] { return host.Ask(140, 0) == 0; }, 10000);
        EXPECT_EQ(sstppeer::Exchange(kLocal, kPort, Send("\\0\\s[0]back\\e")), "SSTP/1.1 200 OK\r\n\r\n") << c.what;
        WaitFor([&] { return host.Ask(140, 0) == 0; }, 10000);
    }
}

// The clock sends "OnSecondChange" once a second, also around restores whose answer is empty:
// no two of them come closer than half the clock's second.
TEST_F(VelmorStartTest, RestoresKeepOneSecondChangePerSecond)
{
    tprogramfolder program("velmor-restoreclock");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    program.module->ClearLogs();
    for (int round = 0; round < 3; ++round) {
        PressHideKey(host);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(host.window); }, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        PressHideKey(host);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    int restores = 0, seconds = 0;
    unsigned long long last = 0;
    std::string close;
    for (const TestModule::Stamp& stamp : program.module->Times()) {
        if (stamp.key == "OnWindowStateRestore")
            ++restores;
        if (stamp.key != "OnSecondChange")
            continue;
        if (seconds++ > 0 && stamp.ms - last < 500)
            close += " " + std::to_string(stamp.ms - last) + " ms after the last";
        last = stamp.ms;
    }
    EXPECT_EQ(restores, 3);
    EXPECT_GE(seconds, 3);
    EXPECT_EQ(close, "") << seconds << " OnSecondChange";
}

}  // namespace
