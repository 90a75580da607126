// velmor.exe for real: started from a program folder made from the staged one, whose ghost runs
// the logging test module; found through the shared memory "Sakura", driven by the window message
// "Sakura", hot keys and WM_QUERYENDSESSION, its files and the module's log checked after.
#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

namespace {

using namespace velmorhosting;

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool HasKeysOf(const std::string& id)
{
    for (const std::string& line : TableLines())
        if (line.rfind(id + ".", 0) == 0)
            return true;
    return false;
}

std::vector<std::string> InstanceLines()
{
    std::vector<std::string> lines;
    const std::string text = testmodule::ReadBytes(TempFolder() + "hwnd");
    size_t p = 0;
    while (p < text.size()) {
        size_t q = text.find("\r\n", p);
        if (q == std::string::npos)
            q = text.size();
        if (q > p)
            lines.push_back(text.substr(p, q - p));
        p = q + 2;
    }
    return lines;
}

class VelmorTest : public thostsuite {};

// One whole run: listed with its four keys and the crash marker, the boot event, the message's
// answers, the slots raised byte-exact, then the log-off: keys gone, the marker cleared, exit 0.
TEST_F(VelmorTest, RunsListsItselfAnswersTheMessageAndEndsCleanlyAtLogOff)
{
    tprogramfolder program("velmor-run");
    thost host(program.Exe());
    ASSERT_TRUE(host.started);
    ASSERT_TRUE(host.WaitListed()) << "not listed";
    EXPECT_EQ(ClassOf(host.window), "TVelmorHost");
    EXPECT_EQ(host.id, Md5Text(std::to_string(reinterpret_cast<intptr_t>(host.window))));
    EXPECT_EQ(TableValue(host.id + ".name"), "Tovani");
    EXPECT_EQ(TableValue(host.id + ".keroname"), "Pip");
    {
        tprofilerfmo table("Sakura");
        EXPECT_EQ(table.Size(), 65536);  // a block found without its size gets it
    }
    const std::string settings = program.Settings();
    EXPECT_NE(settings.find("ghostname,ghost\\tovani\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("lastletter,1\r\n"), std::string::npos) << settings;
    ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: OnBoot\r\n") != std::string::npos; }, 20000));
    EXPECT_EQ(program.Received().find("Reference0: lastletter"), std::string::npos);

    // 138 the process, 139 the slots, 140 the state; hostile arguments answer 0.
    EXPECT_EQ(static_cast<DWORD>(host.Ask(138, 0)), host.info.dwProcessId);
    std::vector<uintptr_t> slots;
    for (LPARAM slot = -1; slot <= 7; ++slot) {
        slots.push_back(static_cast<uintptr_t>(host.Ask(139, slot)));
        EXPECT_NE(slots.back(), 0u) << slot;
    }
    EXPECT_EQ(slots[1] - slots[0], 8196u);
    EXPECT_EQ(host.Ask(139, 8), 0);
    EXPECT_EQ(host.Ask(139, -2), 0);
    EXPECT_EQ(host.Ask(139, 0x7FFFFFFF), 0);
    const LRESULT state = host.Ask(140, 0);
    EXPECT_TRUE(state == 0 || state == 1 || state == 2) << state;
    EXPECT_EQ(host.Ask(9999, 0), 0);

    // An event through the slots: a reference with a line break cannot add a header; an
    // unterminated slot is read to its size; afterwards every slot is zero. The boot talk plays
    // out first, so that its own requests (a surface change) come before the log is cleared.
    WaitFor([&] { return host.Ask(140, 0) == 0; }, 20000);
    program.module->ClearLogs();
    const tkernelhandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, host.info.dwProcessId));
    ASSERT_TRUE(process.get());
    auto write = [&](int slot, const std::string& bytes) {
        SIZE_T written = 0;
        ASSERT_TRUE(WriteProcessMemory(process.get(), reinterpret_cast<void*>(slots[static_cast<size_t>(slot + 1)]), bytes.data(), bytes.size(), &written));
    };
    write(-1, std::string("OnSlotTest") + '\0');
    write(1, std::string("abc\r\nSender: evil\r\n\r\nX") + '\0');
    write(3, std::string(8193, 'z'));  // no ending zero inside the slot
    host.Ask(256, 0);
    const std::string expected = "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: OnSlotTest\r\nReference1: abcSender: evilX\r\nReference3: " +
                                 std::string(8193, 'z') + "\r\nCharset: Shift_JIS\r\n\r\n";
    EXPECT_EQ(program.Received(), expected);
    std::string back(9 * 8196, 'x');
    SIZE_T read = 0;
    ASSERT_TRUE(ReadProcessMemory(process.get(), reinterpret_cast<void*>(slots[0]), &back[0], back.size() - 3, &read));
    EXPECT_EQ(back.find_first_not_of('\0'), back.size() - 3);
    // An empty Event slot raises nothing.
    write(2, std::string("kept") + '\0');
    host.Ask(256, 0);
    EXPECT_EQ(program.Received(), expected);

    // The log-off: the goodbye plays, then the host closes (a hidden host would close without it).
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) != FALSE; }, 10000));
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(host.window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 30000, &answer);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(host.ExitCode(), 0u);
    EXPECT_NE(program.Received().find("Event: OnClose\r\n"), std::string::npos);
    EXPECT_FALSE(HasKeysOf(host.id));
    EXPECT_NE(program.Settings().find("lastletter,0\r\n"), std::string::npos);
}

// The same program file a second time ends at once with 0 and no window; a copy of the program
// in another folder runs beside it without the hot keys, listed in "hwnd", and follows the hot
// keys the first forwards.
TEST_F(VelmorTest, SecondCopySameFileEndsCopyElsewhereRunsAndFollowsHotKeys)
{
    tprogramfolder first("velmor-first");
    tprogramfolder second("velmor-second");
    thost a(first.Exe());
    ASSERT_TRUE(a.WaitListed());
    {
        thost again(first.Exe());
        EXPECT_EQ(again.ExitCode(), 0u);
    }
    EXPECT_TRUE(a.Running());

    thost b(second.Exe());
    ASSERT_TRUE(b.WaitListed());
    const std::string bline = std::to_string(reinterpret_cast<intptr_t>(b.window));
    const std::vector<std::string> listed = InstanceLines();
    EXPECT_NE(std::find(listed.begin(), listed.end(), bline), listed.end()) << "the copy is not in hwnd";
    EXPECT_EQ(std::find(listed.begin(), listed.end(), std::to_string(reinterpret_cast<intptr_t>(a.window))), listed.end());

    // Each sees the other as its peer: wParam 4 sends the names to the module.
    second.module->ClearLogs();
    b.Ask(4, 0);
    EXPECT_NE(second.Received().find("NOTIFY OtherGhostName SHIORI/2.3\r\nSender: velmor\r\nGhost: Tovani\r\n"), std::string::npos)
        << second.Received();

    // Ctrl+Shift+Enter at the holder: both hosts minimise.
    first.module->ClearLogs();
    second.module->ClearLogs();
    SendMessageA(a.window, WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_RETURN));
    EXPECT_NE(first.Received().find("Event: OnWindowStateMinimize"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return second.Received().find("Event: OnWindowStateMinimize") != std::string::npos; }, 5000));
    // The copy acts on a hot key it is handed but does not hand it on.
    first.module->ClearLogs();
    SendMessageA(b.window, WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_RETURN));
    EXPECT_NE(second.Received().find("Event: OnWindowStateRestore"), std::string::npos);
    EXPECT_EQ(first.Received().find("OnWindowState"), std::string::npos);
}

// A host killed while running: its keys stay until the next host starts, which drops them and
// tells the ghost of the unclean end.
TEST_F(VelmorTest, KilledHostLeavesTheCrashMarkerAndStaleKeysTheNextStartMends)
{
    tprogramfolder program("velmor-killed");
    std::string oldid;
    {
        thost host(program.Exe());
        ASSERT_TRUE(host.WaitListed());
        oldid = host.id;
        TerminateProcess(host.info.hProcess, 9);
        WaitForSingleObject(host.info.hProcess, 5000);
    }
    EXPECT_TRUE(HasKeysOf(oldid));
    // Keys no host wrote: a handle that is no window, and a live window that is no host's.
    {
        tprofilerfmo table("Sakura");
        table.SetString("nowindow.hwnd", "987654321");
        table.SetString("nowindow.name", "Ghost");
        table.SetString("nohost.hwnd", std::to_string(reinterpret_cast<intptr_t>(GetDesktopWindow())));
        table.SetString("nohost.path", "c:\\");
    }
    program.module->ClearLogs();
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed());
    EXPECT_FALSE(HasKeysOf("nowindow"));
    EXPECT_FALSE(HasKeysOf("nohost"));
    // The system may give the new window the killed one's handle; then its keys are the new ones.
    if (host.id != oldid) {
        EXPECT_FALSE(HasKeysOf(oldid));
    }
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnBoot\r\nReference0: lastletter\r\n") != std::string::npos; }, 20000))
        << program.Received();
}

// wParam 1 writes the host's ".hwnd" and ".name" again, whatever another program made of its
// ".hwnd"; the host's ".path" and ".keroname" stay as they were.
TEST_F(VelmorTest, MessageOneMendsTheOwnHandleAndKeepsTheOtherKeys)
{
    tprogramfolder program("velmor-rewrite");
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed());
    const std::string handle = std::to_string(reinterpret_cast<intptr_t>(host.window));
    const std::string path = TableValue(host.id + ".path");
    ASSERT_FALSE(path.empty());
    // What another program may leave in the key: a handle that is no window, a window that is
    // no host's, no number at all.
    const std::string damages[] = {"987654321", std::to_string(reinterpret_cast<intptr_t>(GetDesktopWindow())), "x"};
    for (const std::string& damage : damages) {
        {
            tprofilerfmo table("Sakura");
            table.SetString(host.id + ".hwnd", damage);
            table.SetString(host.id + ".name", "Other");
        }
        host.Ask(1, 0);
        EXPECT_EQ(TableValue(host.id + ".hwnd"), handle) << damage;
        EXPECT_EQ(TableValue(host.id + ".name"), "Tovani") << damage;
        EXPECT_EQ(TableValue(host.id + ".path"), path) << damage;
        EXPECT_EQ(TableValue(host.id + ".keroname"), "Pip") << damage;
    }
}

// A ghost change (here asked for by the ghost's own script) lists the host under its new name and
// tells the other running ghosts wParam 4, whose modules hear the names again.
TEST_F(VelmorTest, GhostChangeRewritesTheKeysAndTellsThePeers)
{
    tprogramfolder first("velmor-change");
    AddGhost(first, "zeta", "Zeta", "Pop");
    first.module->SetTable(std::string(kTable) + "[OnGoElsewhere]\nSHIORI/2.5 200 OK\nSentence: \\+\n");
    tprogramfolder second("velmor-peer");
    thost a(first.Exe());
    ASSERT_TRUE(a.WaitListed());
    thost b(second.Exe());
    ASSERT_TRUE(b.WaitListed());
    second.module->ClearLogs();

    const tkernelhandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, a.info.dwProcessId));
    ASSERT_TRUE(process.get());
    const std::string event = std::string("OnGoElsewhere") + '\0';
    SIZE_T written = 0;
    ASSERT_TRUE(WriteProcessMemory(process.get(), reinterpret_cast<void*>(a.Ask(139, -1)), event.data(), event.size(), &written));
    a.Ask(256, 0);
    EXPECT_TRUE(WaitFor([&] { return TableValue(a.id + ".name") == "Zeta"; }, 30000)) << TableValue(a.id + ".name");
    EXPECT_EQ(TableValue(a.id + ".keroname"), "Pop");
    EXPECT_TRUE(WaitFor([&] { return second.Received().find("NOTIFY OtherGhostName SHIORI/2.3\r\nSender: velmor\r\nGhost: Zeta\r\n") != std::string::npos; }, 30000))
        << second.Received();
}

// Hot keys as the holder gets them: Ctrl+Shift+F12 brings the characters back to their default
// place; Ctrl+Shift+Delete is a click on the balloon, so a script waiting for a click goes on.
TEST_F(VelmorTest, HotKeysBringTheCharactersBackAndClickTheBalloon)
{
    tprogramfolder program("velmor-hotkeys");
    program.module->SetTable(std::string(kTable) +
                             "[OnWaitForClick]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]first\\x\\s[5]second\\e\n");
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed());
    // The boot talk ends first (wParam 140: 0 idle, 1 playing, 2 waiting).
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 20000));

    RECT before{};
    ASSERT_TRUE(GetWindowRect(host.window, &before));
    SetWindowPos(host.window, nullptr, 40, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(host.window, WM_HOTKEY, 3, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F12));
    RECT after{};
    ASSERT_TRUE(GetWindowRect(host.window, &after));
    EXPECT_EQ(after.left, GetSystemMetrics(SM_CXSCREEN) - 305);
    EXPECT_EQ(after.top, before.top);

    ASSERT_TRUE(RaiseThroughSlots(host, "OnWaitForClick"));
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2; }, 20000)) << "the script never waited for its click";
    // Still waiting a while later: only a click goes on.
    Sleep(300);
    ASSERT_EQ(host.Ask(140, 0), 2);
    SendMessageA(host.window, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_DELETE));
    EXPECT_TRUE(WaitFor([&] { return host.Ask(140, 0) != 2; }, 10000)) << "hot key 1 left the script in its click wait";
}

struct twindowsearch {
    DWORD process;
    std::string text;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM data)
{
    auto& s = *reinterpret_cast<twindowsearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[128] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (owner == s.process && IsWindowVisible(window) && s.text == caption) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window of the process with that text, or null.
HWND WindowOfProcess(DWORD process, const std::string& text)
{
    twindowsearch search{process, text, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Keys as the keyboard gives them to the active window: Ctrl+I on the first character opens the
// inspector, which takes the keys, so Esc closes it; Ctrl+Q quits.
TEST_F(VelmorTest, CtrlIOpensTheInspectorEscClosesItAndCtrlQQuits)
{
    tprogramfolder program("velmor-keys");
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed());
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0 && IsWindowVisible(host.window); }, 20000));
    const DWORD process = host.info.dwProcessId;

    ASSERT_TRUE(TakeKeys(host.window));
    Keys({{VK_CONTROL, true}, {'I', true}, {'I', false}, {VK_CONTROL, false}});
    HWND inspector = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (inspector = WindowOfProcess(process, "inspector")) != nullptr; }, 10000))
        << "Ctrl+I opened no inspector";
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == inspector; }, 5000)) << "the inspector is not active";
    Keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
    EXPECT_TRUE(WaitFor([&] { return WindowOfProcess(process, "inspector") == nullptr; }, 10000)) << "Esc left the inspector open";
    // The main window's Esc opens its menu: none is open.
    const HWND menu = FindWindowA("#32768", nullptr);
    EXPECT_FALSE(menu && IsWindowVisible(menu)) << "a menu opened";

    ASSERT_TRUE(TakeKeys(host.window));
    Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
    EXPECT_EQ(host.ExitCode(30000), 0u) << "Ctrl+Q did not end the host";
    EXPECT_NE(program.Received().find("Event: OnClose\r\n"), std::string::npos);
}

// pavit attaches to the running host: a typed line arrives as "ShioriEcho".
TEST_F(VelmorTest, PavitAttachesAndALineArrivesAsShioriEcho)
{
    tprogramfolder program("velmor-pavit");
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed());
    program.module->ClearLogs();

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readend = nullptr, writeend = nullptr;
    ASSERT_TRUE(CreatePipe(&readend, &writeend, &inherit, 0));
    SetHandleInformation(writeend, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = readend;
    si.hStdOutput = nul;
    si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + program.folder.File("pavit.exe") + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, program.folder.Path().c_str(), &si, &pi));
    CloseHandle(readend);
    CloseHandle(nul);
    // Only live host windows are listed; this host is the one running.
    const std::string typed = "1\r\nhello host\r\n";
    DWORD written = 0;
    WriteFile(writeend, typed.data(), static_cast<DWORD>(typed.size()), &written, nullptr);
    CloseHandle(writeend);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: ShioriEcho\r\nReference0: hello host\r\n") != std::string::npos; }, 10000))
        << program.Received();
}

}  // namespace
