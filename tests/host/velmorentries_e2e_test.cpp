// velmor.exe for real where what a request or a script leaves behind meets a later act: a peer's
// entries played by the ghost's own choice and by a dropped update folder, a sent choice broken by
// a real double click and then another peer, the choices of an earlier script under a new one.
// The host's browser writes down every address it is asked to open; the module's log, the shared
// table and the peers' replies tell the rest.
#include "tests/host/velmorsuite.h"
#include "tests/host/velmorballoonwatch.h"
#include "tests/host/velmormenuinput.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

const char* const kRemote = "127.0.0.2";
const char* const kOk = "SSTP/1.1 200 OK\r\n\r\n";
const char* const kMenu = "[OnMenu]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]\\q0[unanswered][Pick]\\e\n";

// Clicks the balloon point after point, row by row from its top left, as the mouse would, until
// `done` holds (asked after each click, or after each row with `perrow`). False when it never did.
// Only the top `height` pixels when given: where a script's first lines stand.
bool ClickOver(HWND balloon, const std::function<bool()>& done, bool perrow = false, int height = 0)
{
    RECT client{};
    GetClientRect(balloon, &client);
    if (height > 0 && height < client.bottom)
        client.bottom = height;
    DWORD_PTR ignored = 0;
    for (int y = 2; y < client.bottom; y += 3) {
        for (int x = 2; x < client.right; x += 4) {
            const LPARAM at = MAKELPARAM(x, y);
            SendMessageTimeoutA(balloon, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_BLOCK, 5000, &ignored);
            SendMessageTimeoutA(balloon, WM_LBUTTONUP, 0, at, SMTO_BLOCK, 5000, &ignored);
            if (!perrow && done())
                return true;
        }
        if (perrow && done())
            return true;
    }
    return false;
}

// Clicks until the choice wait ends (the host's state leaves 2): the first live choice the
// clicks meet is chosen.
bool ClickUntilChosen(const thost& host, HWND balloon)
{
    return ClickOver(balloon, [&] { return host.Ask(140, 0) != 2; });
}

HWND FirstBalloon(const thost& host)
{
    return ShownWindowOf(host.info.dwProcessId, "TForm", "Tovani");
}

// The folder dropped on the host's main window as the shell drops it: a DROPFILES block (ANSI
// names) in the host's own memory, handed over by WM_DROPFILES.
bool DropOnHost(const thost& host, const std::string& folder)
{
    std::string block(sizeof(DROPFILES), '\0');
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    block.replace(0, sizeof header, reinterpret_cast<const char*>(&header), sizeof header);
    block += folder;
    block.append(2, '\0');
    const tkernelhandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, host.info.dwProcessId));
    if (!process.get())
        return false;
    void* remote = VirtualAllocEx(process.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    if (!remote || !WriteProcessMemory(process.get(), remote, block.data(), block.size(), &written) || written != block.size())
        return false;
    return PostMessageA(host.window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != FALSE;
}

class VelmorEntriesTest : public thostsuite {};

// A peer's SEND leaves entries; then the ghost's own choice whose id the ghost does not answer is
// clicked, so an entry of that name plays. It plays as what the peer sent, with the peer's
// rights: a remote peer's entry opens no address, changes no ghost and does not end the host,
// whatever the player's expansion builds; a local sender's entry still opens its file.
TEST_F(VelmorEntriesTest, TheGhostsChoicePlaysAPeersEntryWithThePeersRights)
{
    tprogramfolder program("velmor-entrychoice");
    AddGhost(program, "zeta", "Zeta", "Pop");
    ASSERT_TRUE(CopyFileA(BinaryPath("bin/linkmarker.exe").c_str(), program.folder.File("linkmarker.exe").c_str(), FALSE));
    // The same browser in the ghost's folder is what a "file://" jump starts.
    ASSERT_TRUE(CopyFileA(BinaryPath("bin/linkmarker.exe").c_str(), (program.master + "\\linkmarker.exe").c_str(), FALSE));
    program.folder.Write("profile\\mainform.txt", "browserfilename," + program.folder.File("linkmarker.exe") + "\r\n");
    program.module->SetTable(std::string(kTable) + kMenu);
    const auto links = [&] { return program.folder.Read("links.log"); };
    const auto started = [&] { return program.folder.Read("ghost\\tovani\\ghost\\master\\links.log"); };
    thost host(program.Exe(), "-log");
    ASSERT_TRUE(Ready(host, program));

    struct trow {
        const char* from;
        std::string entries;
        bool opens;  // the local sender's "file://" jump starts the program
    };
    const trow rows[] = {
        {kRemote, "Entry: unanswered,\\0\\s[7]\\j[%j[u]]\\e\r\nEntry: u,http://example.com/remote-entry\r\n", false},
        {kRemote, "Entry: unanswered,\\0\\s[7]change%j[e]+\\e\r\nEntry: e,\\\r\n", false},
        {kRemote, "Entry: unanswered,\\0\\s[7]bye%j[e]-\\e\r\nEntry: e,\\\r\n", false},
        {kRemote, "Entry: unanswered,\\0\\s[7]\\j[file://linkmarker.exe]\\e\r\n", false},
        // Last: the program it starts writes down that it ran.
        {kLocal, "Entry: unanswered,\\0\\s[7]\\j[file://linkmarker.exe]\\e\r\n", true},
    };
    for (const trow& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " " + row.entries);
        EXPECT_EQ(Exchange(row.from, kPort, Send("\\0\\s[0]hello\\e", row.entries)), kOk);
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
        program.module->ClearLogs();
        ASSERT_TRUE(RaiseThroughSlots(host, "OnMenu"));
        HWND balloon = nullptr;
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2 && (balloon = FirstBalloon(host)) != nullptr; }, 30000));
        ASSERT_TRUE(ClickUntilChosen(host, balloon));
        EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos; },
                            30000))
            << "the entry did not play:\n" << program.Received();
        if (row.opens) {
            EXPECT_TRUE(WaitFor([&] { return !started().empty(); }, 30000));
        }
        // What the host started would have written by now; give a slow one a moment more.
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
        Sleep(1500);
        EXPECT_EQ(links(), "");
        if (!row.opens) {
            EXPECT_EQ(started(), "");
        }
        ASSERT_TRUE(host.Running());
        ASSERT_EQ(TableValue(host.id + ".name"), "Tovani");
    }
}

// With the default ghost, which has no word for a new update list, the entry a peer left speaks
// when a folder holding "updates2.dau" is dropped on the character: as the peer's text, so the
// address its expansion builds opens nothing; the list is still written (the ghost is then told).
TEST_F(VelmorEntriesTest, ADroppedUpdateFolderPlaysAPeersEntryAsThePeers)
{
    tprogramfolder program("velmor-entrydrop");
    ASSERT_TRUE(CopyFileA(BinaryPath("bin/linkmarker.exe").c_str(), program.folder.File("linkmarker.exe").c_str(), FALSE));
    program.folder.Write("profile\\mainform.txt", "browserfilename," + program.folder.File("linkmarker.exe") + "\r\n");
    std::filesystem::create_directories(program.folder.File("dropped"));
    program.folder.Write("dropped\\updates2.dau", "");
    thost host(program.Exe(), "-log");
    ASSERT_TRUE(Ready(host, program));

    EXPECT_EQ(Exchange(kRemote, kPort,
                       Send("\\0\\s[0]hello\\e", "Entry: #updates2.dau creating,\\0\\s[7]dropped\\j[%j[u]]\\e\r\n"
                                                 "Entry: u,http://example.com/remote-entry-on-drop\r\n")),
              kOk);
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
    program.module->ClearLogs();
    ASSERT_TRUE(DropOnHost(host, program.folder.File("dropped")));
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnUpdatedataCreated\r\n") != std::string::npos; }, 30000))
        << program.Received();
    EXPECT_NE(program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n"), std::string::npos) << program.Received();
    Sleep(1500);
    EXPECT_EQ(program.folder.Read("links.log"), "");
    EXPECT_TRUE(host.Running());
}

// A real double click on the balloon breaks a peer's choice: the peer hears "210 Break", and the
// host's wait ends with it although its balloon stays in front (where no time-out ends a choice):
// the next peer is served at once, and the broken choice selects nothing any more.
TEST_F(VelmorEntriesTest, ABreakByDoubleClickEndsTheChoiceWait)
{
    tprogramfolder program("velmor-entrybreak");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));

    SOCKET peer = sstppeer::Connect(kLocal, kPort);
    ASSERT_NE(peer, INVALID_SOCKET);
    sstppeer::SendAll(peer, Send("\\h\\s[0]break me\\q0[a][Yes]\\e"));
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2 && (balloon = FirstBalloon(host)) != nullptr; }, 30000));
    std::future<std::string> reply = std::async(std::launch::async, [peer] { return sstppeer::ReadToClose(peer); });

    // Below the text, inside the balloon's paper: no caption there.
    RECT r{};
    GetClientRect(balloon, &r);
    DoubleClickAt(balloon, POINT{r.right / 2, r.bottom * 2 / 3});
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reply.get(), "SSTP/1.1 210 Break\r\n\r\n");
    closesocket(peer);
    // The click brought a window of the host to the front: a time-out could not have ended it.
    DWORD front = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &front);
    EXPECT_EQ(front, host.info.dwProcessId);

    EXPECT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, Send("\\0\\s[0]next\\e")) == kOk; }, 1000));
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
    program.module->ClearLogs();
    const auto chosen = [&] { return program.Received().find("OnChoiceSelect") != std::string::npos; };
    // The caption stood on the first line.
    EXPECT_FALSE(ClickOver(balloon, chosen, true, 60)) << program.Received();
}

// Below the first line of text, inside the balloon's paper: no caption there.
POINT Paper(HWND balloon)
{
    RECT r{};
    GetClientRect(balloon, &r);
    return {r.right / 2, r.bottom * 2 / 3};
}

// The blinking click-wait marker of the default balloon: its down arrow (12 by 8 pixels) at
// "arrow1" (202, 90) from the text origin, which is (16, 14) in the images left of the character
// and (30, 14) in those right of it.
POINT ClickMarker(const thost& host, HWND balloon)
{
    RECT b{}, c{};
    GetWindowRect(balloon, &b);
    GetWindowRect(host.window, &c);
    const bool left = b.left + b.right < c.left + c.right;
    return {(left ? 16 : 30) + 202 + 6, 14 + 90 + 4};
}

// The user breaks a peer's script by a real double click at the stages of its choice the test
// above does not: while it still talks (a long wait before its "\q"), on the click-wait marker of
// a "\x" before the choice, and after the choice was made. A broken peer hears "210
// Break" and the script ends there, although the balloon the click activated stays in front: the
// next peer is served within a second, and no caption of the broken script ever acts.
TEST_F(VelmorEntriesTest, ABreakBeforeTheChoiceOrAfterItEndsTheScript)
{
    tprogramfolder program("velmor-entrybreakstages");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));

    enum class tat { talk, marker, chosen };
    struct trow {
        const char* stage;
        const char* script;
        int state;  // the host's state when the double click comes: 1 playing, 2 a wait
        tat at;
        const char* reply;
    };
    const trow rows[] = {
        {"during the wait before the choice", "\\h\\s[0]talking\\_w[8000]\\q0[late][Later]\\e", 1, tat::talk,
         "SSTP/1.1 210 Break\r\n\r\n"},
        {"on the click-wait marker before the choice", "\\h\\s[0]one\\x two\\q0[late][Later]\\e", 2, tat::marker,
         "SSTP/1.1 210 Break\r\n\r\n"},
        {"after the choice was made", "\\h\\s[0]choose\\q0[late][Later]\\e", 2, tat::chosen, "SSTP/1.1 200 OK\r\nLater\r\n\r\n"},
    };
    for (const trow& row : rows) {
        SCOPED_TRACE(row.stage);
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
        SOCKET peer = sstppeer::Connect(kLocal, kPort);
        ASSERT_NE(peer, INVALID_SOCKET);
        sstppeer::SendAll(peer, Send(row.script));
        std::future<std::string> reply = std::async(std::launch::async, [peer] { return sstppeer::ReadToClose(peer); });
        HWND balloon = nullptr;
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == row.state && (balloon = FirstBalloon(host)) != nullptr; }, 30000));
        switch (row.at) {
        case tat::talk:
            // Well inside the wait: the text is out, the choice is 7 s away.
            Sleep(1000);
            ASSERT_EQ(host.Ask(140, 0), 1);
            DoubleClickAt(balloon, Paper(balloon));
            break;
        case tat::marker:
            DoubleClickAt(balloon, ClickMarker(host, balloon));
            break;
        case tat::chosen:
            ASSERT_TRUE(ClickUntilChosen(host, balloon));
            ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
            DoubleClickAt(balloon, Paper(balloon));
            break;
        }
        ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(reply.get(), row.reply);
        closesocket(peer);

        // Half a second on, the broken script would long have reached its choice: it did not, and
        // the next peer is served within the second after.
        Sleep(500);
        EXPECT_EQ(host.Ask(140, 0), 0) << "the broken script played on";
        EXPECT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, Send("\\0\\s[0]next\\e")) == kOk; }, 1000));
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
        program.module->ClearLogs();
        // The broken script's caption would stand on the first lines; a late resume would put it
        // there too. No click brings a choice back.
        const auto chosen = [&] { return program.Received().find("OnChoiceSelect") != std::string::npos; };
        EXPECT_FALSE(ClickOver(balloon, chosen, true, 60)) << program.Received();
        EXPECT_EQ(host.Ask(140, 0), 0);
        ASSERT_TRUE(host.Running());
    }
}

// A peer's choice waits in the first character's balloon, then one in the second's; meanwhile the
// user picks another balloon in the menu (Escape on the character opens it: the mouse menu is
// held while a choice waits). The new balloons come up without the old text, so the choice ends
// as an unanswered one does: the peer hears "204 No Content" and the ghost "OnChoiceTimeout", a
// click where the caption stood chooses nothing, and the next peer is served.
TEST_F(VelmorEntriesTest, ABalloonChangeEndsTheChoiceThatWaitsInIt)
{
    namespace fs = std::filesystem;
    tprogramfolder program("velmor-entryballoonchange");
    // Two more balloons, the default's pictures under names with a key of their own in the menu.
    for (const char* name : {"wide", "xtra"}) {
        fs::copy(program.folder.File("balloon\\default"), program.folder.File(std::string("balloon\\") + name),
                 fs::copy_options::recursive);
        std::string text = program.folder.Read(std::string("balloon\\") + name + "\\descript.txt");
        const std::string caption = name == std::string("wide") ? "&Wide" : "&Xtra";
        text.replace(text.find("name,default"), 12, "name," + caption);
        program.folder.Write(std::string("balloon\\") + name + "\\descript.txt", text);
    }
    TestModule piro("testpiro", program.master, "piro.dll");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const HWND second = SecondCharacter(piro);
    ASSERT_TRUE(IsWindow(second)) << piro.Received();

    struct trow {
        const char* which;
        const char* script;
        const char* name;  // the balloon's caption: its character's name
        HWND character;
        WORD key;  // of the balloon chosen in the menu
        bool offered;  // the choice waits when the balloon changes
    };
    const trow rows[] = {
        {"the first character's balloon", "\\h\\s[0]choose\\q0[a][Yes]\\q1[b][No]\\e", "Tovani", nullptr, 'W', true},
        {"the second character's balloon", "\\u\\s[10]kero choice\\q0[k][Kero]\\e", "Pip", second, 'X', true},
        // Changed while the script still talks: its choice comes in the new balloon, and acts.
        {"before the choice is shown", "\\h\\s[0]wait\\_w[8000]\\q0[a][Yes]\\e", "Tovani", nullptr, 'W', false},
    };
    for (const trow& row : rows) {
        SCOPED_TRACE(row.which);
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
        SOCKET peer = sstppeer::Connect(kLocal, kPort);
        ASSERT_NE(peer, INVALID_SOCKET);
        sstppeer::SendAll(peer, Send(row.script));
        std::future<std::string> reply = std::async(std::launch::async, [peer] { return sstppeer::ReadToClose(peer); });
        HWND balloon = nullptr;
        const int state = row.offered ? 2 : 1;
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == state && (balloon = Balloon(host, row.name, row.character)) != nullptr; },
                            30000));
        program.module->ClearLogs();

        ASSERT_TRUE(TakeKeys(host.window));
        Keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
        ASSERT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "Escape opened no menu";
        PressInTurn({'B', row.key});
        EXPECT_TRUE(WaitFor([] { return MenusShown() == 0; }, 10000));
        if (!row.offered) {
            ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2 && (balloon = FirstBalloon(host)) != nullptr; }, 30000));
            ASSERT_TRUE(ClickUntilChosen(host, balloon));
            ASSERT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            EXPECT_EQ(reply.get(), "SSTP/1.1 200 OK\r\nYes\r\n\r\n");
            closesocket(peer);
            continue;
        }
        ASSERT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the peer is still waiting";
        EXPECT_EQ(reply.get(), "SSTP/1.1 204 No Content\r\n\r\n");
        closesocket(peer);
        EXPECT_NE(program.Received().find("Event: OnChoiceTimeout\r\n"), std::string::npos) << program.Received();
        // Where the captions stood on the empty paper, before any other script plays.
        const auto chosen = [&] { return program.Received().find("OnChoiceSelect") != std::string::npos; };
        EXPECT_FALSE(ClickOver(balloon, chosen, true, 60)) << program.Received();
        EXPECT_EQ(host.Ask(140, 0), 0);
        EXPECT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, Send("\\0\\s[0]next\\e")) == kOk; }, 1000));
        ASSERT_TRUE(host.Running());
    }
}

// The ghost offered three choices; a peer's script offers "\q1" alone, drawn where the ghost's
// first one stood. Only its caption is live: the clicks that go down the balloon from its top
// left find the peer's choice, not the ghost's old entry 0 under it, and the peer hears its own
// caption; the ghost hears of no choice of its own.
TEST_F(VelmorEntriesTest, ChoicesOfAnEarlierScriptAreNotLive)
{
    tprogramfolder program("velmor-entrystale");
    program.module->SetTable(std::string(kTable) +
                             "[OnOld]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]\\q0[old][Old choice A]\\q1[old][Old choice B]"
                             "\\q2[old][Old choice C]\\e\n");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    ASSERT_TRUE(RaiseThroughSlots(host, "OnOld"));
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2 && (balloon = FirstBalloon(host)) != nullptr; }, 30000));
    ASSERT_TRUE(ClickUntilChosen(host, balloon));
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));
    program.module->ClearLogs();

    SOCKET peer = sstppeer::Connect(kLocal, kPort);
    ASSERT_NE(peer, INVALID_SOCKET);
    sstppeer::SendAll(peer, Send("\\h\\s[0]\\q1[n][Mine]\\e"));
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2 && (balloon = FirstBalloon(host)) != nullptr; }, 30000));
    ASSERT_TRUE(ClickUntilChosen(host, balloon));
    EXPECT_EQ(sstppeer::ReadToClose(peer), "SSTP/1.1 200 OK\r\nMine\r\n\r\n");
    closesocket(peer);
    EXPECT_EQ(program.Received().find("Reference0: old\r\n"), std::string::npos) << program.Received();
}

}  // namespace
