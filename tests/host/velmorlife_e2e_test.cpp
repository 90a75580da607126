// velmor.exe for real, at the edges of its life: what a normal end and the end of the session save
// (read back from the files and from a second start), a close the host refuses, the notification-
// area icon (its picture on the screen and its double click), and the balloons' shapes after a
// change of the system's settings.
#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

namespace {

using namespace velmorhosting;

HWND FindWindowOf(DWORD process, const std::string& classname, const std::string& title = std::string())
{
    for (const twindowseen& w : WindowsOf(process))
        if (w.classname == classname && (title.empty() || w.title == title))
            return w.window;
    return nullptr;
}

int LeftOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r.left;
}

void MoveTo(HWND window, int left)
{
    RECT r{};
    GetWindowRect(window, &r);
    DWORD_PTR ignored = 0;
    // Sent as the window system would move it, so that the host sees the move as it happens.
    SetWindowPos(window, nullptr, left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
}

// Started, listed, the boot talk over and the first character shown.
void StartAndSettle(thost& host)
{
    ASSERT_TRUE(host.started);
    ASSERT_TRUE(host.WaitListed()) << "not listed";
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) != FALSE; }, 20000));
    WaitFor([&] { return host.Ask(140, 0) == 0; }, 20000);
}

class VelmorLifeTest : public thostsuite {};

// The ghost's own files, each with a line the end must have written (none exists before the run).
struct tsaved {
    const char* file;
    const char* line;
    const char* why;
};
const tsaved kGhostFiles[] = {
    {"ghost\\tovani\\shell\\master\\profile\\mainform.txt", "left,300\r\n", "the first character's place"},
    {"ghost\\tovani\\ghost\\master\\profile\\mainform.txt", "username,", "the user's name"},
    {"ghost\\tovani\\ghost\\master\\profile\\mainform.txt", "lastphase,67\r\n", "the program's phase"},
    {"ghost\\tovani\\shell\\master\\profile\\bind.txt", "sakura.bindgroup0.valid,", "the first character's dress-up"},
    {"ghost\\tovani\\shell\\master\\profile\\bind.txt", "sakura.bindgroup127.valid,", "the first character's dress-up"},
    {"ghost\\tovani\\profile.txt", "lastshell,master\r\n", "the last shell"},
};

void ExpectGhostFilesSaved(const tprogramfolder& program)
{
    for (const tsaved& s : kGhostFiles) {
        const std::string text = program.folder.Read(s.file);
        EXPECT_NE(text.find(s.line), std::string::npos) << s.why << ": " << s.file << " holds\n" << text;
    }
}

// Moved, quit through the log-off, started again: the ghost's files hold the end's state and
// the first character stands where it was left.
TEST_F(VelmorLifeTest, ANormalEndSavesTheGhostsFilesAndTheNextStartStandsWhereItWasLeft)
{
    tprogramfolder program("velmor-profiles");
    {
        thost host(program.Exe());
        StartAndSettle(host);
        MoveTo(host.window, 300);
        ASSERT_EQ(LeftOf(host.window), 300);
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(host.window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 30000, &answer);
        EXPECT_EQ(host.ExitCode(), 0u);
    }
    ExpectGhostFilesSaved(program);

    thost again(program.Exe());
    StartAndSettle(again);
    EXPECT_EQ(LeftOf(again.window), 300);
}

// The end of the session arrives without a query first (a forced log-off) and the system ends the
// process as soon as the message is answered: what the end saves is on disk by then.
TEST_F(VelmorLifeTest, TheEndOfTheSessionSavesBeforeTheProcessIsEnded)
{
    tprogramfolder program("velmor-endsession");
    thost host(program.Exe());
    StartAndSettle(host);
    MoveTo(host.window, 300);
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(host.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 30000, &answer);
    TerminateProcess(host.info.hProcess, 1);
    WaitForSingleObject(host.info.hProcess, 5000);
    EXPECT_NE(program.Settings().find("lastletter,0\r\n"), std::string::npos) << program.Settings();
    ExpectGhostFilesSaved(program);
    EXPECT_TRUE(host.id.empty() || TableValue(host.id + ".hwnd").empty()) << "still listed";
}

// WM_CLOSE from another program and Alt+F4 on the character are refused, and the clock goes on.
TEST_F(VelmorLifeTest, ARefusedCloseLeavesTheClockRunning)
{
    tprogramfolder program("velmor-refused");
    thost host(program.Exe());
    StartAndSettle(host);
    ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSecondChange\r\n") != std::string::npos; }, 10000));
    struct tclose {
        UINT message;
        WPARAM wparam;
        const char* what;
    };
    const tclose closes[] = {{WM_CLOSE, 0, "WM_CLOSE"}, {WM_SYSCOMMAND, SC_CLOSE, "Alt+F4"}};
    for (const tclose& c : closes) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(host.window, c.message, c.wparam, 0, SMTO_BLOCK, 10000, &answer);
        EXPECT_TRUE(IsWindow(host.window)) << c.what;
        program.module->ClearLogs();
        EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSecondChange\r\n") != std::string::npos; }, 6000))
            << "no clock after " << c.what;
    }
    EXPECT_TRUE(host.Running());
}

// A pixel of the icon's rose tile, as the screen shows it.
bool IsTileColour(COLORREF c)
{
    return std::abs(GetRValue(c) - 230) <= 24 && std::abs(GetGValue(c) - 90) <= 24 && std::abs(GetBValue(c) - 140) <= 24;
}

// How many pixels of the window on the screen have the icon's tile colour.
int TilePixels(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    const HDC screen = GetDC(nullptr);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (IsTileColour(GetPixel(screen, x, y)))
                ++count;
    ReleaseDC(nullptr, screen);
    return count;
}

// Minimised: the notification area shows the program's own icon; its double click restores the
// host as the restore does, and the characters come back with the ghost's answer.
TEST_F(VelmorLifeTest, TheTrayIconShowsTheProgramsIconAndItsDoubleClickRestores)
{
    tprogramfolder program("velmor-tray");
    program.module->SetTable(std::string(kTable) + "[OnWindowStateRestore]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]\\1\\s[10]back\\e\n");
    thost host(program.Exe());
    StartAndSettle(host);
    const HWND second = FindWindowOf(host.info.dwProcessId, "TForm", "Pip");
    ASSERT_TRUE(second);
    SendMessageA(host.window, WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_RETURN));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(host.window); }, 10000));

    HWND icon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (icon = FindWindowOf(host.info.dwProcessId, "ttrayiconwindow")) != nullptr; }, 5000));
    // The tray draws the icon in a window of its own; the program's icon is the only rose there.
    int shown = 0;
    WaitFor([&] {
        shown = 0;
        for (const twindowseen& w : WindowsOf(0))
            if (w.classname.find("tray") != std::string::npos && IsWindowVisible(w.window))
                shown += TilePixels(w.window);
        return shown > 20;
    }, 5000);
    EXPECT_GT(shown, 20) << "the icon is not drawn";

    program.module->ClearLogs();
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(icon, WM_USER, 0, WM_LBUTTONDBLCLK, SMTO_BLOCK, 10000, &answer);
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnWindowStateRestore\r\n") != std::string::npos; }, 5000))
        << program.Received();
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) && IsWindowVisible(second); }, 10000));
}

// A change of the system's settings gives both balloons their shapes again.
TEST_F(VelmorLifeTest, ASettingChangeGivesTheBalloonItsShapeAgain)
{
    tprogramfolder program("velmor-settingchange");
    thost host(program.Exe());
    StartAndSettle(host);
    const HWND balloon = FindWindowOf(host.info.dwProcessId, "TForm", "Tovani");
    ASSERT_TRUE(balloon);
    auto shaped = [&] {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const int kind = GetWindowRgn(balloon, region);
        DeleteObject(region);
        return kind != ERROR;
    };
    ASSERT_TRUE(WaitFor(shaped, 10000)) << "the balloon has no shape to lose";
    SetWindowRgn(balloon, nullptr, TRUE);
    ASSERT_FALSE(shaped());
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(host.window, WM_SETTINGCHANGE, 0, 0, SMTO_BLOCK, 10000, &answer);
    EXPECT_TRUE(shaped());
}

}  // namespace
