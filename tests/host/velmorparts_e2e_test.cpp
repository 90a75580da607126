// velmor.exe for real, where its windows and parts meet: the PIRO module told both characters'
// windows, a choice picked during an SSTP SEND, the second balloon scrolled
// over the second character, "%lastghostname" after a ghost change. Checked from outside: the
// test modules' logs, SSTP replies, window state, "talk.log" and the screen's pixels.
#include "tests/net/sstppeer.h"

#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

// The screen's pixels where the window stands.
std::vector<COLORREF> ScreenPixels(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return velmorhosting::ScreenPixels(r);
}

// The window handles the PIRO module's load was told, one a line after the folder.
std::vector<std::string> PiroLoadLines(const TestModule& piro)
{
    std::vector<std::string> lines;
    const std::string text = piro.Received();
    for (size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
        lines.push_back(text.substr(p, q - p));
    return lines;
}

HWND WindowOf(const std::string& number)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(number.c_str(), nullptr, 10)));
}

std::string Describe(const std::vector<twindowseen>& windows)
{
    std::string text;
    for (const twindowseen& w : windows)
        text += w.classname + " \"" + w.title + "\" visible=" + std::to_string(w.visible) + "\n";
    return text;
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

class VelmorPartsTest : public thostsuite {};

// The PIRO module's load hears the folder, the main window and the second character's window,
// one line each.
TEST_F(VelmorPartsTest, PiroModuleIsToldBothCharactersWindows)
{
    tprogramfolder program("velmor-piro");
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(host.WaitListed());
    ASSERT_TRUE(WaitFor([&] { return PiroLoadLines(piro).size() == 3; }, 30000)) << piro.Received();
    const std::vector<std::string> lines = PiroLoadLines(piro);
    const std::string text = piro.Received();
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[1], std::to_string(reinterpret_cast<uintptr_t>(host.window)));
    HWND second = WindowOf(lines[2]);
    ASSERT_NE(second, nullptr) << text;
    bool found = false;
    for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
        if (w.window == second && w.window != host.window && w.title == "Pip")
            found = true;
    EXPECT_TRUE(found) << "the second window named is no window of the second character: " << lines[2];
}

// A SEND whose script offers a choice waits for it; the user picks it in the balloon: the sender
// gets the caption and the answer the ghost gives to the choice plays (its surface change is heard).
TEST_F(VelmorPartsTest, ChoicePickedDuringASendPlaysItsAnswer)
{
    tprogramfolder program("velmor-choiceanswer");
    program.module->SetTable(std::string(kTable) + "[OnChoiceSelect]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[7]picked\\e\n");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    program.module->ClearLogs();
    std::future<std::string> reply = sstppeer::ExchangeAsync(kLocal, kPort, Send("\\0\\q0[a][Yes]\\e"));
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
            if (w.classname == "TForm" && w.title == "Tovani" && w.visible)
                balloon = w.window;
        return balloon && host.Ask(140, 0) == 2;
    }, 20000));
    // The user's click on the choice: its place is searched down the balloon's first lines.
    for (int y = 4; y < 80 && host.Ask(140, 0) == 2; y += 3)
        for (int x : {12, 20, 28, 36}) {
            DWORD_PTR result = 0;
            SendMessageTimeoutA(balloon, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_BLOCK, 10000, &result);
        }
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reply.get(), "SSTP/1.1 200 OK\r\nYes\r\n\r\n");
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos; }, 20000))
        << program.Received();
    EXPECT_NE(program.Received().find("Event: OnChoiceSelect\r\nReference0: a\r\n"), std::string::npos);
}

// The second balloon holds more text than it shows and stands scrolled to its end; Page Up and
// the wheel given to the second character's window scroll it (its picture on the screen changes),
// as they would given to the balloon itself.
TEST_F(VelmorPartsTest, SecondBalloonScrollsByKeysAndWheelGivenOverTheSecondCharacter)
{
    tprogramfolder program("velmor-secondscroll");
    program.folder.Write("profile\\mainform.txt", "autoclose,0\r\n");
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    ASSERT_EQ(PiroLoadLines(piro).size(), 3u) << piro.Received();
    HWND character = WindowOf(PiroLoadLines(piro)[2]);
    ASSERT_TRUE(IsWindow(character));
    std::string script = "\\1\\_q";
    for (int i = 1; i <= 30; ++i)
        script += "line" + std::to_string(i) + "\\n";
    script += "\\_q\\e";
    ASSERT_EQ(Exchange(kLocal, kPort, Send(script)), "SSTP/1.1 200 OK\r\n\r\n");
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
            if (w.classname == "TForm" && w.title == "Pip" && w.visible && w.window != character)
                balloon = w.window;
        return balloon && host.Ask(140, 0) == 0;
    }, 20000)) << Describe(WindowsOf(host.info.dwProcessId));
    Settle(host);
    const std::vector<COLORREF> shown = ScreenPixels(balloon);
    Settle(host);
    ASSERT_EQ(ScreenPixels(balloon), shown) << "the balloon's picture does not hold still";

    DWORD_PTR result = 0;
    SendMessageTimeoutA(character, WM_KEYDOWN, VK_PRIOR, 0, SMTO_BLOCK, 10000, &result);
    Settle(host);
    const std::vector<COLORREF> paged = ScreenPixels(balloon);
    EXPECT_NE(paged, shown) << "Page Up over the second character left the balloon as it was";

    RECT r{};
    GetWindowRect(character, &r);
    SendMessageTimeoutA(character, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(r.left + 5, r.top + 5), SMTO_BLOCK, 10000,
                        &result);
    Settle(host);
    EXPECT_NE(ScreenPixels(balloon), paged) << "the wheel over the second character left the balloon as it was";
}

// After a ghost change "%lastghostname" is the first character's name of the ghost that was left:
// the new ghost's greeting names it (seen in the talk log).
TEST_F(VelmorPartsTest, LastGhostNameIsTheGhostThatWasLeft)
{
    tprogramfolder program("velmor-lastghost");
    AddGhost(program, "zeta", "Zeta", "Pop");
    TestModule::WriteAll(program.folder.File("ghost\\zeta\\ghost\\master\\shiori.table"),
                         std::string(kTable) + "[OnGhostChanged]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]left (%lastghostname)\\e\n");
    program.module->SetTable(std::string(kTable) + "[OnGoElsewhere]\nSHIORI/2.5 200 OK\nSentence: \\+\n");
    thost host(program.Exe(), "-log");
    ASSERT_TRUE(host.WaitListed());
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) != FALSE && host.Ask(140, 0) == 0; }, 30000));
    ASSERT_TRUE(RaiseThroughSlots(host, "OnGoElsewhere"));
    EXPECT_TRUE(WaitFor([&] { return program.folder.Read("talk.log").find("left (") != std::string::npos; }, 30000))
        << program.folder.Read("talk.log");
    EXPECT_NE(program.folder.Read("talk.log").find("left (Tovani)"), std::string::npos) << program.folder.Read("talk.log");
}

}  // namespace
