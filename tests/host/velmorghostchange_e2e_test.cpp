// velmor.exe for real, where a ghost or shell change could leave the user without a host: a change
// chosen in the menu whose answer shows nothing, and starts whose settings file names no ghost
// that is there while the default ghost is gone.
#include "tests/host/velmorsuite.h"
#include "tests/host/velmormenuinput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace velmorhosting;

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

// What the middle of the window hits now, for a failure to tell what stands over the character.
std::string HitAtMiddle(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    const HWND hit = WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    if (hit == window)
        return "the character";
    char classname[256] = {}, title[256] = {};
    GetClassNameA(hit, classname, sizeof classname);
    GetWindowTextA(hit, title, sizeof title);
    return std::string(classname) + " \"" + title + "\"";
}

class VelmorGhostChangeTest : public thostsuite {};

// The current ghost chosen again in the ghost submenu, and the current shell in the shell submenu,
// by a right click and keys, with a module that answers neither "OnGhostChanged" nor
// "OnShellChanged" (as many do): both characters come back, and the next SEND is played.
TEST_F(VelmorGhostChangeTest, AChangeWhoseAnswerShowsNothingLeavesBothCharactersShown)
{
    tprogramfolder program("velmor-silentchange");
    // Both characters stand before the change; the module knows no answer to either change.
    program.module->SetTable("!version SHIORI/2.5\n"
                             "[OnBoot]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]hello\\u\\s[10]\\e\n");
    thost host(program.Exe());
    // The first start of a session may find wine cold: a generous wait.
    ASSERT_TRUE(host.WaitListed(120000));
    ASSERT_TRUE(Ready(host, program));
    const DWORD process = host.info.dwProcessId;
    const HWND second = SecondCharacter(process, "Pip");
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(second) != FALSE; }, 10000));

    const struct {
        const char* what;
        std::vector<WORD> keys;
        const char* event;
    } cases[] = {
        {"the ghost submenu's only ghost", {'G', VK_RETURN}, "Event: OnGhostChanged\r\n"},
        {"the shell submenu's only shell", {'S', VK_RETURN}, "Event: OnShellChanged\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last row's SEND (a surface, no balloon) has played: the character takes the keys.
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 20000));
        program.module->ClearLogs();
        ASSERT_TRUE(TakeKeys(host.window));
        // The last row's SEND changed the surface while the characters still faded in: the old
        // surface's shadow fades out at the character's place, and may stand over it until then.
        POINT at{};
        ASSERT_TRUE(WaitFor([&] { return PointOn(host.window, at); }, 10000))
            << "no point of the character is hit: its middle hits " << HitAtMiddle(host.window) << ", the character visible "
            << IsWindowVisible(host.window) << " at opacity " << Opacity(host.window);
        RightClickAt(at);
        ASSERT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "the right click opened no menu";
        PressInTurn(c.keys);
        ASSERT_TRUE(WaitFor([&] { return program.Received().find(c.event) != std::string::npos; }, 30000))
            << program.Received();
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) && IsWindowVisible(second); }, 10000))
            << "first visible " << IsWindowVisible(host.window) << ", second visible " << IsWindowVisible(second);
        EXPECT_EQ(sstppeer::Exchange(kLocal, kPort, Send("\\h\\s[5]\\e")).substr(0, 17), "SSTP/1.1 200 OK\r\n");
        EXPECT_EQ(MenusShown(), 0);
        ASSERT_TRUE(host.Running());
    }
}

// The first character shows a surface the next ghost's shell lacks, and the next ghost answers
// nothing to the change: the change itself shows the first character (its width is the new
// shell's surface 0), and the second character must come back with it.
TEST_F(VelmorGhostChangeTest, AChangeToAShellWithoutTheShownSurfaceShowsBothCharacters)
{
    tprogramfolder program("velmor-lackingsurface");
    program.module->SetTable("!version SHIORI/2.5\n"
                             "[OnBoot]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]hello\\u\\s[10]\\e\n"
                             "[OnGoElsewhere]\nSHIORI/2.5 200 OK\nSentence: \\+\n");
    AddGhost(program, "other", "Other", "Otherpip");
    std::filesystem::remove(program.folder.File("ghost\\other\\shell\\master\\surface5.png"));
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed(120000));
    ASSERT_TRUE(Ready(host, program));
    const HWND second = SecondCharacter(host.info.dwProcessId, "Pip");
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(second) != FALSE; }, 10000));
    ASSERT_EQ(sstppeer::Exchange(kLocal, kPort, Send("\\h\\s[5]\\e")).substr(0, 17), "SSTP/1.1 200 OK\r\n");
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 20000));

    ASSERT_TRUE(RaiseThroughSlots(host, "OnGoElsewhere"));
    ASSERT_TRUE(WaitFor([&] { return TableValue(host.id + ".name") == "Other"; }, 30000)) << TableValue(host.id + ".name");
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) && IsWindowVisible(second); }, 10000))
        << "first visible " << IsWindowVisible(host.window) << ", second visible " << IsWindowVisible(second);
    // Still both a while later: nothing hides the second again.
    Sleep(500);
    EXPECT_TRUE(IsWindowVisible(host.window) && IsWindowVisible(second));
}

// The host has the keys, then its ghost or shell changes: chosen in the ghost submenu, in the shell
// submenu (both opened by a typed Esc), or asked for by the ghost's own "\+". The change hides
// every window; once the characters are back the keys are the character's again: the foreground
// window is the first character, and the next typed Esc, with no click, opens the menu.
TEST_F(VelmorGhostChangeTest, TheKeysComeBackToTheCharacterAfterAChange)
{
    tprogramfolder program("velmor-changekeys");
    program.module->SetTable(std::string(kTable) + "[OnGoElsewhere]\nSHIORI/2.5 200 OK\nSentence: \\+\n");
    AddGhost(program, "other", "Other", "Otherpip");
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed(120000));
    ASSERT_TRUE(Ready(host, program));
    auto press = [](WORD key) { Keys({{key, true}, {key, false}}); };
    const struct {
        const char* what;
        std::vector<WORD> keys;  // none: the ghost's "\+"
        const char* after;       // the ghost's folder after the change
        const char* event;       // what it hears of the change
    } rows[] = {
        {"a ghost chosen in the ghost submenu", {'G', VK_RETURN}, "other", "Event: OnGhostChanged\r\n"},
        {"the shell chosen in the shell submenu", {'S', VK_RETURN}, "other", "Event: OnShellChanged\r\n"},
        {"the ghost's own change", {}, "tovani", "Event: OnGhostChanged\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0 && IsWindowVisible(host.window); }, 20000));
        ASSERT_TRUE(TakeKeys(host.window));
        const std::string log = "ghost\\" + std::string(row.after) + "\\ghost\\master\\shiori.log";
        const int heard = CountOf(program.folder.Read(log), row.event);
        if (row.keys.empty()) {
            ASSERT_TRUE(RaiseThroughSlots(host, "OnGoElsewhere"));
        } else {
            press(VK_ESCAPE);
            ASSERT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "the typed Esc opened no menu";
            PressInTurn(row.keys);
        }
        ASSERT_TRUE(WaitFor([&] { return CountOf(program.folder.Read(log), row.event) > heard; }, 30000))
            << program.folder.Read(log);
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0 && IsWindowVisible(host.window) && MenusShown() == 0; }, 30000));
        EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == host.window; }, 10000))
            << "the foreground window is " << GetForegroundWindow() << ", the first character " << host.window;
        // No click, no TakeKeys: the key goes where the change left the keys.
        press(VK_ESCAPE);
        EXPECT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "the typed Esc reached no character";
        press(VK_ESCAPE);
        ASSERT_TRUE(WaitFor([] { return MenusShown() == 0; }, 10000));
    }
    EXPECT_TRUE(host.Running());
}

// The default ghost is gone and the settings file names no ghost that is there: the file is binary,
// cut short inside its ghost's name, or missing with its folder. The host comes up with the user's
// ghost, the only one the ghost menu lists, and no box waits for the user.
TEST_F(VelmorGhostChangeTest, ADamagedSettingsFileWithoutTheDefaultGhostStartsTheUsersGhost)
{
    const struct {
        const char* what;
        std::string settings;  // empty: no profile folder at all
    } cases[] = {
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x83", 19)},
        {"cut short", "messagespeed,40\r\nghostname,ghost\\tov"},
        {"missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tprogramfolder program(std::string("velmor-damaged-") + (c.what[0] == 'b' ? "binary" : c.what[0] == 'c' ? "cut" : "none"));
        AddGhost(program, "other", "Other", "Otherpip");
        std::filesystem::remove_all(program.folder.File("ghost\\tovani"));
        if (c.settings.empty())
            std::filesystem::remove_all(program.folder.File("profile"));
        else
            program.folder.Write("profile\\mainform.txt", c.settings);
        const std::string log = "ghost\\other\\ghost\\master\\shiori.log";

        thost host(program.Exe());
        const bool up = host.WaitListed(120000);
        bool box = false;
        for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
            box = box || (w.visible && w.classname == "#32770");
        EXPECT_FALSE(box) << "a box is shown";
        ASSERT_TRUE(up) << "not up";
        EXPECT_EQ(TableValue(host.id + ".name"), "Other");
        EXPECT_TRUE(WaitFor([&] { return program.folder.Read(log).find("Event: OnBoot\r\n") != std::string::npos; }, 30000))
            << program.folder.Read(log);
    }
}

// The same damaged file and missing default ghost, with a ghost that cannot start first in the
// menu ("AAA"): one whose module file is missing, one whose module is no library, one that is only
// a description at the top of its folder. The fallback passes over it to the user's ghost, and
// the settings never name it: a second start comes up with the user's ghost as well.
TEST_F(VelmorGhostChangeTest, AFallbackPassesOverAGhostThatCannotStartAndNeverKeepsIt)
{
    const char* const rows[] = {"nomodule", "garbagemodule", "topdescript"};
    for (const std::string row : rows) {
        SCOPED_TRACE(row);
        tprogramfolder program("velmor-fallback-" + row);
        AddGhost(program, "other", "Other", "Otherpip");
        if (row == "topdescript") {
            std::filesystem::create_directories(program.folder.File("ghost\\aaa"));
            program.folder.Write("ghost\\aaa\\descript.txt", "charset,Shift_JIS\r\ntype,ghost\r\nname,AAA\r\nsakura.name,AAA\r\n");
        } else {
            AddGhost(program, "aaa", "AAA", "Aaapip");
            const std::string module = program.folder.File("ghost\\aaa\\ghost\\master\\shiori.dll");
            std::filesystem::remove(module);
            if (row == "garbagemodule") {
                std::string bytes(30000, '\0');
                uint32_t seed = 12345;
                for (char& b : bytes) {
                    seed = seed * 1103515245u + 12345u;
                    b = static_cast<char>(seed >> 24);
                }
                program.folder.Write("ghost\\aaa\\ghost\\master\\shiori.dll", bytes);
            }
        }
        std::filesystem::remove_all(program.folder.File("ghost\\tovani"));
        program.folder.Write("profile\\mainform.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x83", 19));
        const std::string log = "ghost\\other\\ghost\\master\\shiori.log";

        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            thost host(program.Exe());
            ASSERT_TRUE(host.WaitListed(120000)) << "not up; settings:\n" << program.Settings();
            EXPECT_EQ(TableValue(host.id + ".name"), "Other");
            EXPECT_TRUE(WaitFor([&] { return CountOf(program.folder.Read(log), "Event: OnBoot\r\n") == start; }, 30000))
                << program.folder.Read(log);
            // Even the crash marker of a running start names no ghost that could not start.
            EXPECT_EQ(program.Settings().find("ghost\\aaa"), std::string::npos) << program.Settings();
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(host.window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 30000, &answer);
            EXPECT_EQ(host.ExitCode(), 0u);
            EXPECT_NE(program.Settings().find("ghostname,ghost\\other\r\n"), std::string::npos) << program.Settings();
        }
    }
}

}  // namespace
