// velmor.exe's SSTP server for real: peers on TCP 9801 from 127.0.0.1 and 127.0.0.2, direct requests
// by WM_COPYDATA to the host window; the replies, "log\sstp.log", the module's log, the host's keys
// in the shared memory and its life checked after.
#include "tests/net/sstppeer.h"

#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

const char* const kRemote = "127.0.0.2";
const char* const kNames = "SSTP/1.1 200 OK\r\n\r\nTovani,Pip\r\n\r\n";

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The process's message box whose text holds `text`; null when none is shown.
HWND MessageBoxOf(DWORD process, const std::string& text)
{
    for (HWND window : VisibleWindowsOf(process)) {
        if (ClassOf(window) != "#32770")
            continue;
        std::pair<const std::string*, bool> found{&text, false};
        EnumChildWindows(
            window,
            [](HWND child, LPARAM param) -> BOOL {
                auto& f = *reinterpret_cast<std::pair<const std::string*, bool>*>(param);
                if (TextOf(child).find(*f.first) != std::string::npos)
                    f.second = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found.second)
            return window;
    }
    return nullptr;
}

class VelmorSstpTest : public thostsuite {};

// A peer that keeps writing SENDs with a choice on the connection whose SEND waits for the choice:
// one request per connection, so the rest are dropped. Once the peer goes the host still runs,
// logged one SEND and serves the next peer.
TEST_F(VelmorSstpTest, FurtherRequestsOnAConnectionWaitingForAChoiceAreDropped)
{
    tprogramfolder program("velmor-sstpchoice");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    const std::string request = Send("\\0\\q0[a][Yes]\\q1[b][No]\\e");
    SOCKET s = sstppeer::Connect(kLocal, kPort);
    ASSERT_NE(s, INVALID_SOCKET);
    // Written one by one, a few milliseconds apart, so that each arrives as a read of its own.
    int sent = 0;
    while (sent < 2000 && host.Running()) {
        if (send(s, request.data(), static_cast<int>(request.size()), 0) != static_cast<int>(request.size()))
            break;
        ++sent;
        Sleep(3);
    }
    closesocket(s);
    std::string reply;
    WaitFor([&] {
        if (!host.Running())
            return true;
        reply = Exchange(kLocal, kPort, kGetName);
        return reply == kNames;
    }, 60000);
    ASSERT_TRUE(host.Running()) << "the host ended after " << sent << " requests";
    EXPECT_EQ(reply, kNames);
    EXPECT_EQ(CountOf(program.folder.Read("log\\sstp.log"), ",SEND,"), 1) << sent << " requests sent";
}

// Text a peer sent in which the player's own steps (the deletion of double blanks, "%j[name]")
// join a tag the server removes: the tag does not run, the rest of the script plays to its
// "\s[7]". Unchecked, "\-" would end the host and "\+", "\_+" change the ghost.
TEST_F(VelmorSstpTest, RemovedTagsStayRemovedWhateverThePlayerJoins)
{
    struct tcase {
        const char* from;
        std::string script;
        std::string headers;
    };
    const tcase cases[] = {
        {kLocal, "\\0bypass\\  -\\s[7]\\e", ""},
        {kRemote, "\\0change\\  +\\s[7]\\e", ""},
        {kLocal, "\\0\\_%j[a]\\s[7]\\e", "Entry: a,+\r\n"},
        {kRemote, "\\0\\_%j[a]\\s[7]\\e", "Entry: a,+\r\n"},
    };
    tprogramfolder program("velmor-sstpremoved");
    AddGhost(program, "zeta", "Zeta", "Pop");
    for (const tcase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.script);
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();
        EXPECT_EQ(Exchange(c.from, kPort, Send(c.script, c.headers)), "SSTP/1.1 200 OK\r\n\r\n");
        const auto played = [&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos; };
        WaitFor([&] { return played() || !host.Running() || TableValue(host.id + ".name") != "Tovani"; }, 30000);
        EXPECT_TRUE(host.Running());
        EXPECT_EQ(TableValue(host.id + ".name"), "Tovani");
        EXPECT_TRUE(played()) << program.Received();
        EXPECT_EQ(Exchange(kLocal, kPort, kGetName), kNames);
    }
}

// A remote peer's request that a direct request interrupts (its request line first, the rest
// after a direct "GetName" by WM_COPYDATA): still judged as the remote peer's, so the requests
// only local peers may make are refused, and the log never names it a local one.
TEST_F(VelmorSstpTest, DirectRequestDuringARemoteRequestLeavesTheRemoteAddress)
{
    struct tcase {
        const char* line;
        const char* rest;
        const char* aslocal;  // the log line the request would leave as a local peer's
    };
    const tcase cases[] = {
        {"EXECUTE SSTP/1.1\r\n", "Sender: e2e\r\nCommand: Quiet\r\nCharset: Shift_JIS\r\n\r\n", ",127.0.0.1,EXECUTE,Quiet\r\n"},
        {"COMMUNICATE SSTP/1.1\r\n", "Sender: e2e\r\nSentence: hello\r\nCharset: Shift_JIS\r\n\r\n", ",127.0.0.1,COMMUNICATE,"},
    };
    tprogramfolder program("velmor-sstpdirect");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.line);
        SOCKET s = sstppeer::Connect(kRemote, kPort);
        ASSERT_NE(s, INVALID_SOCKET);
        sstppeer::SendAll(s, c.line);
        // The remote peer is in service once another peer is turned away.
        EXPECT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, kGetName) == "SSTP/0.0 409 Conflict\r\n\r\n"; }, 10000));
        std::string direct = "EXECUTE SSTP/1.1\r\nSender: e2e\r\nCommand: GetName\r\nCharset: Shift_JIS\r\n\r\n";
        COPYDATASTRUCT data{9801, static_cast<DWORD>(direct.size() + 1), &direct[0]};
        DWORD_PTR handled = 0;
        SendMessageTimeoutA(host.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, 15000, &handled);
        EXPECT_EQ(handled, 1u);
        sstppeer::SendAll(s, c.rest);
        EXPECT_EQ(sstppeer::ReadToClose(s), "SSTP/1.1 400 Bad Request\r\n\r\n");
        closesocket(s);
        EXPECT_EQ(Exchange(kLocal, kPort, kGetName), kNames);
        const std::string log = program.folder.Read("log\\sstp.log");
        EXPECT_EQ(CountOf(log, c.aslocal), 0) << log;
    }
}

// Every ghost load hands the server the ghost's names and its "sstp.allowunspecifiedsend": after a
// change to a ghost that says 0, GetName answers the new names and a SEND that names no ghost, or
// names the first, is refused, from either peer; one naming the new ghost plays.
TEST_F(VelmorSstpTest, GhostChangeHandsTheServerTheNewGhostsNamesAndPermission)
{
    tprogramfolder program("velmor-sstpghost");
    AddGhost(program, "zeta", "Zeta", "Pop", "sstp.allowunspecifiedsend,0\r\n");
    // The new ghost shows itself when it hears of the change.
    TestModule::WriteAll(program.folder.File("ghost\\zeta\\ghost\\master\\shiori.table"),
                         std::string(kTable) + "[OnGhostChanged]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]here\\e\n");
    program.module->SetTable(std::string(kTable) + "[OnGoElsewhere]\nSHIORI/2.5 200 OK\nSentence: \\+\n");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    ASSERT_TRUE(RaiseThroughSlots(host, "OnGoElsewhere"));
    ASSERT_TRUE(WaitFor([&] { return TableValue(host.id + ".name") == "Zeta"; }, 30000)) << TableValue(host.id + ".name");
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(host.window) != FALSE && host.Ask(140, 0) == 0; }, 30000));

    struct tcase {
        const char* from;
        std::string request;
        std::string reply;
    };
    const tcase cases[] = {
        {kLocal, kGetName, "SSTP/1.1 200 OK\r\n\r\nZeta,Pop\r\n\r\n"},
        {kRemote, kGetName, "SSTP/1.1 200 OK\r\n\r\nZeta,Pop\r\n\r\n"},
        {kLocal, Send("\\0a\\e"), "SSTP/1.1 420 Refuse\r\n\r\n"},
        {kRemote, Send("\\0a\\e"), "SSTP/1.1 420 Refuse\r\n\r\n"},
        {kLocal, Send("\\0a\\e", "IfGhost: Tovani,Pip\r\n"), "SSTP/1.1 420 Refuse\r\n\r\n"},
        {kLocal, Send("\\0a\\e", "IfGhost: Zeta,Pop\r\n"), "SSTP/1.1 200 OK\r\n\r\n"},
    };
    for (const tcase& c : cases)
        EXPECT_EQ(Exchange(c.from, kPort, c.request), c.reply) << c.from << " " << c.request;
}

// "%j[name]" in a SEND's script plays the entry of that name the request carries: here a surface
// change the module hears.
TEST_F(VelmorSstpTest, EntryOfTheRequestPlaysWhereTheScriptNamesIt)
{
    tprogramfolder program("velmor-sstpentry");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    program.module->ClearLogs();
    EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[0]%j[greet]\\e", "Entry: greet,\\s[7]\r\n")), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos; }, 20000))
        << program.Received();
}

// A shell with a surface file numbered above 8191: the box tells it, and once the user has
// answered it (at once, or a while after the server's start was due) the host comes up whole:
// listed, its boot talk said and its SSTP server answering.
TEST_F(VelmorSstpTest, ASurfaceAbove8191IsToldAndTheHostComesUpWholeAfterTheBox)
{
    const struct {
        DWORD read;  // how long the box stays before it is answered
        UINT message;
        WPARAM wparam;
    } cases[] = {{0, WM_COMMAND, IDOK}, {6000, WM_COMMAND, IDOK}, {5000, WM_CLOSE, 0}};
    tprogramfolder program("velmor-over8191");
    const std::string shell = program.folder.File("ghost\\tovani\\shell\\master\\");
    ASSERT_TRUE(CopyFileA((shell + "surface0.png").c_str(), (shell + "surface9000.png").c_str(), FALSE));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.read) + " ms, message " + std::to_string(c.message));
        thost host(program.Exe());
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = MessageBoxOf(host.info.dwProcessId, "over 8191")) != nullptr; }, 60000));
        Sleep(c.read);
        ASSERT_TRUE(host.Running());
        PostMessageA(box, c.message, c.wparam, 0);
        EXPECT_TRUE(Ready(host, program));
        EXPECT_TRUE(host.Running());
        EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[5]\\e")), "SSTP/1.1 200 OK\r\n\r\n");
        EXPECT_EQ(MessageBoxOf(host.info.dwProcessId, ""), nullptr) << "another box is shown";
    }
}

// The port is held by another program when the host starts (a copy of the program that is still
// ending, say): the host runs without SSTP until the port is free, then answers.
TEST_F(VelmorSstpTest, AHostWhosePortWasHeldAtStartAnswersOnceItIsFree)
{
    SOCKET held = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(held, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(kPort);
    ASSERT_EQ(bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(held, 4), 0);
    tprogramfolder program("velmor-portheld");
    thost host(program.Exe());
    ASSERT_TRUE(host.started && host.WaitListed());
    ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: OnBoot\r\n") != std::string::npos; }, 30000));
    // Past the moment the server first tries to listen.
    Sleep(6000);
    ASSERT_TRUE(host.Running());
    closesocket(held);
    EXPECT_TRUE(WaitFor([&] { return Exchange(kLocal, kPort, kGetName) == kNames; }, 20000))
        << "the host never took the port once it was free";
}

// Another program moves the first character sideways: the first balloon follows at once, on the
// side and at the place the balloon rule gives for the new position (the package's shell puts the
// balloon 10 pixels into the character, its balloon at the window position 0).
TEST_F(VelmorSstpTest, TheFirstBalloonFollowsACharacterMovedByAnotherProgram)
{
    tprogramfolder program("velmor-balloonplace");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (balloon = ShownWindowOf(host.info.dwProcessId, "TForm", "Tovani")) != nullptr; }, 20000));
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    for (const int left : {300, screen - 400, 40}) {
        SCOPED_TRACE(left);
        SetWindowPos(host.window, nullptr, left, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT main{}, client{};
        GetWindowRect(host.window, &main);
        GetClientRect(host.window, &client);
        ASSERT_EQ(main.left, left);
        const int width = client.right;
        // The host has handled the move (the message is sent): the balloon stands where it goes.
        RECT placed{};
        GetWindowRect(balloon, &placed);
        const bool leftside = main.left + width / 2 > screen / 2;
        const int expected = leftside ? main.left - (placed.right - placed.left) + 10 : main.left + width - 10;
        EXPECT_EQ(placed.left, expected) << (leftside ? "left side" : "right side") << ", character " << main.left
                                         << "+" << width;
        // Shown again by a script, it stays there.
        EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[0]moved\\e")), "SSTP/1.1 200 OK\r\n\r\n");
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(balloon) != FALSE; }, 5000));
        Sleep(1500);
        RECT shown{};
        GetWindowRect(balloon, &shown);
        EXPECT_EQ(shown.left, expected);
    }
}

// A direct request by WM_COPYDATA with `from` as the reply window: 1 when the host took it. Not
// SMTO_BLOCK: the host sends its reply to `from` while this call waits.
DWORD_PTR SendDirect(const thost& host, HWND from, std::string request)
{
    COPYDATASTRUCT data{9801, static_cast<DWORD>(request.size() + 1), &request[0]};
    DWORD_PTR handled = 0;
    SendMessageTimeoutA(host.window, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data),
                        SMTO_NORMAL, 15000, &handled);
    return handled;
}

// The first balloon while it is shown: the host's form of the first character's name.
HWND FirstBalloon(const thost& host)
{
    for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
        if (w.visible && w.classname == "TForm" && w.title == "Tovani")
            return w.window;
    return nullptr;
}

// The host's browser is a program that writes down every address it is asked to open. What a
// local peer sends (over TCP and by WM_COPYDATA) opens no web address by "\j", also when the
// player's own steps build the jump: an entry's address put into the bracket, a double blank
// before "[". The rest of each script still plays. The ghost's own "\j" and the user's click on a
// sent choice still open theirs.
TEST_F(VelmorSstpTest, SentTextOpensNoWebAddressByJumpButTheGhostAndAClickStillDo)
{
    tprogramfolder program("velmor-sstpwebjump");
    ASSERT_TRUE(CopyFileA(BinaryPath("bin/linkmarker.exe").c_str(), program.folder.File("linkmarker.exe").c_str(), FALSE));
    program.folder.Write("profile\\mainform.txt", "browserfilename," + program.folder.File("linkmarker.exe") + "\r\n");
    program.module->SetTable(std::string(kTable) +
                             "[OnOwnLink]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]\\j[http://example.com/own]\\s[8]\\e\n");
    const auto links = [&] { return program.folder.Read("links.log"); };
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    HWND replies = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(replies, nullptr);

    struct tcase {
        bool direct;
        std::string script;
        std::string headers;
    };
    const tcase cases[] = {
        {false, "\\0\\j[%j[u]]\\s[7]\\e", "Entry: u,http://example.com/1\r\n"},
        {false, "\\0\\j  [http://example.com/2]\\s[7]\\e", ""},
        {true, "\\0\\j[%j[u]]\\s[7]\\e", "Entry: u,http://example.com/3\r\n"},
        {true, "\\0\\j  [http://example.com/4]\\s[7]\\e", ""},
    };
    const auto played = [&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos; };
    for (const tcase& c : cases) {
        SCOPED_TRACE((c.direct ? "direct " : "tcp ") + c.script);
        program.module->ClearLogs();
        if (c.direct)
            EXPECT_EQ(SendDirect(host, replies, Send(c.script, c.headers + "HWnd: " +
                                                           std::to_string(reinterpret_cast<uintptr_t>(replies)) + "\r\n")),
                      1u);
        else
            EXPECT_EQ(Exchange(kLocal, kPort, Send(c.script, c.headers)), "SSTP/1.1 200 OK\r\n\r\n");
        EXPECT_TRUE(WaitFor(played, 30000)) << program.Received();
        // A browser the host started would have written by now; give a slow one a moment more.
        Sleep(1500);
        EXPECT_EQ(links(), "");
        ASSERT_TRUE(host.Running());
    }

    // The ghost's own script opens its address.
    ASSERT_TRUE(RaiseThroughSlots(host, "OnOwnLink"));
    EXPECT_TRUE(WaitFor([&] { return links().find("http://example.com/own") != std::string::npos; }, 30000)) << links();
    // A peer that comes while that script still plays is refused as busy: wait for its end.
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 30000));

    // A local peer's choice: the user's click on it opens its address, and the peer hears the caption.
    SOCKET s = sstppeer::Connect(kLocal, kPort);
    ASSERT_NE(s, INVALID_SOCKET);
    sstppeer::SendAll(s, Send("\\0\\s[0]\\q0[http://example.com/click][Open the page now]\\e"));
    HWND first = nullptr;
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2 && (first = FirstBalloon(host)) != nullptr; }, 30000));
    RECT client{};
    GetClientRect(first, &client);
    const auto clicked = [&] { return links().find("http://example.com/click") != std::string::npos; };
    // The choice sits somewhere on the balloon's paper: click down its rows until it is hit.
    for (int y = 2; y < client.bottom && !clicked() && host.Ask(140, 0) == 2; y += 3) {
        for (int x = 2; x < client.right; x += 6) {
            PostMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            PostMessageA(first, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        }
        Sleep(30);
    }
    EXPECT_TRUE(WaitFor(clicked, 30000)) << links();
    EXPECT_EQ(sstppeer::ReadToClose(s), "SSTP/1.1 200 OK\r\nOpen the page now\r\n\r\n");
    closesocket(s);
    EXPECT_EQ(CountOf(links(), "\r\n"), 2) << links();
    DestroyWindow(replies);
}

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return "<busy>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// What a remote peer sends comes back to a script through the module, which echoes it: the
// reference of a NOTIFY (here of the host's own event "OnGhostChanged"), the id of the peer's
// choice, or the module answers the peer's break. Such an answer plays with the peer's rights: a
// "\+" changes no ghost and a "\l" writes no clipboard, while the rest of the answer plays to its
// "\s[7]" and the host serves on. The same from a local peer still acts.
TEST_F(VelmorSstpTest, AModulesEchoOfARemotePeersTextHasNoMoreRightsThanThePeer)
{
    enum tact { notify, choose, breaks };
    struct tcase {
        tact act;
        const char* from;
        const char* text;  // the reference, the choice's id, or unused
        bool changes;      // the local control: the ghost changes, or the clipboard is written
    };
    const tcase cases[] = {
        {notify, kRemote, "\\+", false},     {notify, kRemote, "secret\\l", false},
        {choose, kRemote, "\\+", false},     {breaks, kRemote, "", false},
        {notify, kLocal, "\\+", true},       {notify, kLocal, "secret\\l", true},
        {choose, kLocal, "\\+", true},       {breaks, kLocal, "", true},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.act) + " " + c.text);
        // A ghost change is kept in the settings: each case has a program folder of its own.
        tprogramfolder program("velmor-sstpecho");
        program.module->SetTable(std::string(kTable) +
                                 "[OnGhostChanged]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]{Reference0}\\s[7]\\e\n"
                                 "[OnChoiceSelect]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]chose {Reference0}\\s[7]\\e\n"
                                 "[OnSSTPBreak]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]broken\\+\\s[7]\\e\n");
        AddGhost(program, "zeta", "Zeta", "Pop");
        const auto played = [&] {
            return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos;
        };
        const bool clipboard = std::string(c.text).find("\\l") != std::string::npos;
        EmptyTheClipboard();
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();
        const auto changed = [&] {
            return clipboard ? ClipboardText().find("secret") != std::string::npos
                             : TableValue(host.id + ".name") != "Tovani";
        };
        if (c.act == notify) {
            EXPECT_EQ(Exchange(c.from, kPort,
                               "NOTIFY SSTP/1.1\r\nSender: e2e\r\nEvent: OnGhostChanged\r\nReference0: " +
                                   std::string(c.text) + "\r\nCharset: Shift_JIS\r\n\r\n"),
                      "SSTP/1.1 200 OK\r\n\r\n");
        } else if (c.act == choose) {
            SOCKET peer = sstppeer::Connect(c.from, kPort);
            ASSERT_NE(peer, INVALID_SOCKET);
            sstppeer::SendAll(peer, Send("\\0\\s[0]\\q0[" + std::string(c.text) + "][Pick]\\e"));
            std::future<std::string> reply =
                std::async(std::launch::async, [peer] { return sstppeer::ReadToClose(peer); });
            HWND balloon = nullptr;
            ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2 && (balloon = FirstBalloon(host)) != nullptr; },
                                30000));
            // The user's click on the caption: searched down the balloon's first lines.
            for (int y = 4; y < 80 && host.Ask(140, 0) == 2; y += 3)
                for (int x : {12, 20, 28, 36}) {
                    DWORD_PTR result = 0;
                    SendMessageTimeoutA(balloon, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_BLOCK, 10000, &result);
                }
            ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
            EXPECT_EQ(reply.get(), "SSTP/1.1 200 OK\r\nPick\r\n\r\n");
            closesocket(peer);
        } else {
            // The user's double click on the balloon while the peer's script waits breaks it.
            EXPECT_EQ(Exchange(c.from, kPort, Send("\\0\\s[0]wait\\_w[15000]\\e")), "SSTP/1.1 200 OK\r\n\r\n");
            HWND balloon = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (balloon = FirstBalloon(host)) != nullptr; }, 30000));
            RECT r{};
            GetClientRect(balloon, &r);
            DoubleClickAt(balloon, POINT{r.right / 2, r.bottom * 2 / 3});
            EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSSTPBreak\r\n") != std::string::npos; },
                                20000));
        }
        if (c.changes) {
            EXPECT_TRUE(WaitFor(changed, 30000)) << program.Received();
        } else {
            EXPECT_TRUE(WaitFor([&] { return played() || changed() || !host.Running(); }, 30000)) << program.Received();
            EXPECT_TRUE(played()) << program.Received();
            EXPECT_FALSE(changed()) << ClipboardText();
            EXPECT_EQ(TableValue(host.id + ".name"), "Tovani");
            EXPECT_TRUE(host.Running());
            EXPECT_EQ(Exchange(kLocal, kPort, kGetName), kNames);
        }
    }
}

// One request of 13 KB that names an 8000-byte entry 1400 times would play 11 MB: the entries stop
// at the bound, so the played text (the talk log's line) stays near it, the peer has its answer at
// once and the host answers the next request.
TEST_F(VelmorSstpTest, AnEntryNamedThousandsOfTimesStopsAtTheBound)
{
    tprogramfolder program("velmor-sstpexpand");
    thost host(program.Exe(), "-log");
    ASSERT_TRUE(Ready(host, program));
    std::string script = "\\0";
    for (int i = 0; i < 1400; ++i)
        script += "%j[a]";
    script += "\\e";
    const std::string request = Send(script, "Entry: a," + std::string(8000, 'x') + "\r\n");
    ASSERT_LT(request.size(), 16000u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(kRemote, kPort, request), "SSTP/1.1 200 OK\r\n\r\n");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Generous: the bounded text is handled in milliseconds; the unbounded one took seconds.
    EXPECT_LT(took, 5000);
    EXPECT_EQ(Exchange(kLocal, kPort, "EXECUTE SSTP/1.1\r\nSender: e2e\r\nCommand: GetVersion\r\nCharset: Shift_JIS\r\n\r\n")
                  .rfind("SSTP/1.1 200 OK\r\n", 0),
              0u);
    const std::string talk = program.folder.Read("talk.log");
    EXPECT_GT(talk.size(), 60000u);
    EXPECT_LT(talk.size(), 80000u);
    EXPECT_TRUE(host.Running());
}

}  // namespace
