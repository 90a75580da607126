// velmor.exe for real while something keeps it waiting: a direct SEND (WM_COPYDATA) waiting for its
// choice while a peer's request on TCP 9801 completes, Ctrl+Q pressed while a peer's SEND waits for
// its choice, SSTP while the settings dialog is open. Two things at once, with real timing; the
// replies, "log\sstp.log", the module's log and the host's life checked after.
#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <utility>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

const char* const kRemote = "127.0.0.2";
const char* const kConflict = "SSTP/0.0 409 Conflict\r\n\r\n";

void Press(WORD key)
{
    Keys({{key, true}, {key, false}});
}

// The window of a local program that sends direct SSTP: the host's reply arrives by WM_COPYDATA
// 9801 while the program is still inside its own send call.
LRESULT CALLBACK SenderWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        auto* reply = reinterpret_cast<std::string*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (reply && data && data->dwData == 9801 && data->lpData)
            reply->assign(static_cast<const char*>(data->lpData), strnlen(static_cast<const char*>(data->lpData), data->cbData));
        return 1;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

struct tdirectsent {
    LRESULT result = 0;  // what the host's handling of WM_COPYDATA returned
    std::string reply;   // what the host sent back to the sender's window; empty when nothing
};

// A local program's direct request, from a thread of its own (its send call lasts as long as the
// host waits for the choice).
std::future<tdirectsent> DirectAsync(HWND host, const std::string& request)
{
    return std::async(std::launch::async, [host, request] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = SenderWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "velmorwaitssender";
        RegisterClassA(&wc);
        tdirectsent sent;
        HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&sent.reply));
        std::string text = request;
        COPYDATASTRUCT data{9801, static_cast<DWORD>(text.size() + 1), &text[0]};
        DWORD_PTR result = 0;
        // Not SMTO_BLOCK: the reply is a message sent to this thread during the call.
        SendMessageTimeoutA(host, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                            120000, &result);
        sent.result = static_cast<LRESULT>(result);
        DestroyWindow(window);
        return sent;
    });
}

// Clicks the first balloon point after point, as the mouse would, until the choice wait ends
// (the host's state leaves 2): the only choice shown is then chosen. Returns the row, or empty.
std::string ClickTheChoice(const thost& host, HWND balloon)
{
    RECT client{};
    GetClientRect(balloon, &client);
    DWORD_PTR ignored = 0;
    for (int y = 2; y < client.bottom; y += 3) {
        for (int x = 2; x < client.right; x += 4) {
            const LPARAM at = MAKELPARAM(x, y);
            SendMessageTimeoutA(balloon, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_BLOCK, 5000, &ignored);
            SendMessageTimeoutA(balloon, WM_LBUTTONUP, 0, at, SMTO_BLOCK, 5000, &ignored);
        }
        if (host.Ask(140, 0) != 2)
            return "row " + std::to_string(y);
    }
    return std::string();
}

class VelmorWaitsTest : public thostsuite {};

// A remote peer whose request completes while a local program's direct SEND waits for its choice:
// the peer is refused as busy, and the waiting request stays whole. The user's click plays the
// local entry (not the peer's), the local program gets its choice, and the log names the local
// SEND as 127.0.0.1's with its own script.
TEST_F(VelmorWaitsTest, APeersRequestCompletingDuringADirectChoiceWaitIsRefused)
{
    tprogramfolder program("velmor-crosswait");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));

    SOCKET remote = sstppeer::Connect(kRemote, kPort);
    ASSERT_NE(remote, INVALID_SOCKET);
    sstppeer::SendAll(remote, "SEND SSTP/1.1\r\n");
    // The remote peer is in service once another peer is turned away.
    ASSERT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, kGetName) == kConflict; }, 10000));

    // One of the host's windows in the foreground: the choice does not time out.
    ASSERT_TRUE(TakeKeys(host.window));
    program.module->ClearLogs();
    std::future<tdirectsent> local = DirectAsync(
        host.window, "SEND SSTP/1.1\r\nSender: local\r\nEntry: a,\\s[7]\r\nScript: \\0\\q0[a][Pick]\\e\r\nCharset: Shift_JIS\r\n\r\n");
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2; }, 15000)) << "the direct SEND's choice does not wait";

    sstppeer::SendAll(remote, "Sender: far\r\nEntry: a,\\s[8]\r\nScript: \\0far\\e\r\nCharset: Shift_JIS\r\n\r\n");
    EXPECT_EQ(sstppeer::ReadToClose(remote), kConflict);
    closesocket(remote);
    ASSERT_EQ(host.Ask(140, 0), 2) << "the choice no longer waits";

    const HWND balloon = ShownWindowOf(host.info.dwProcessId, "TForm", "Tovani");
    ASSERT_TRUE(balloon);
    const std::string clicked = ClickTheChoice(host, balloon);
    ASSERT_FALSE(clicked.empty()) << "no click chose the choice";
    ASSERT_EQ(local.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const tdirectsent sent = local.get();
    EXPECT_EQ(sent.result, 1);
    EXPECT_EQ(sent.reply, "SSTP/1.1 200 OK\r\nPick\r\n\r\n") << "clicked at " << clicked;
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos; },
                        10000))
        << "the local entry did not play:\n" << program.Received();
    EXPECT_EQ(program.Received().find("Event: OnSurfaceChange\r\nReference0: 8\r\n"), std::string::npos) << "the peer's entry played";

    const std::string log = program.folder.Read("log\\sstp.log");
    EXPECT_EQ(CountOf(log, ",127.0.0.1,SEND,\\0\\q0[a][Pick]\\e\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, ",127.0.0.2,"), 0) << log;
    EXPECT_EQ(CountOf(log, "\\0far\\e"), 0) << log;
    EXPECT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, kGetName).rfind("SSTP/1.1 200 OK\r\n", 0) == 0; }, 20000));
}

// Ctrl+Q while a peer's SEND waits for its choice: the wait ends first, the peer hears the
// time-out's answer, the ghost's goodbye plays and the host ends.
TEST_F(VelmorWaitsTest, CtrlQWhileASendWaitsForItsChoiceEndsTheHost)
{
    tprogramfolder program("velmor-quitwait");
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    std::future<std::string> peer = sstppeer::ExchangeAsync(kLocal, kPort, Send("\\0\\q0[a][Yes]\\q1[b][No]\\e"));
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2; }, 15000)) << "the SEND's choice does not wait";
    program.module->ClearLogs();

    ASSERT_TRUE(TakeKeys(host.window));
    Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});

    ASSERT_EQ(peer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(peer.get(), "SSTP/1.1 204 No Content\r\n\r\n");
    EXPECT_EQ(host.ExitCode(30000), 0u) << "Ctrl+Q did not end the host";
    EXPECT_NE(program.Received().find("Event: OnClose\r\n"), std::string::npos) << program.Received();
}

// A script that is playing when the settings dialog opens ends while the dialog is open: the host
// stays busy (SSTP is refused) until the dialog closes, then serves again.
TEST_F(VelmorWaitsTest, TheSettingsDialogKeepsTheHostBusyAfterAScriptPlayingAsItOpenedEnds)
{
    tprogramfolder program("velmor-dialogbusy");
    thost host(program.Exe(), "-noownerdrawmenu");
    ASSERT_TRUE(Ready(host, program));
    const DWORD process = host.info.dwProcessId;

    // About nine seconds of script, ending on a surface the module hears.
    std::string script = "\\0\\s[0]long";
    for (int i = 0; i < 20; ++i)
        script += "\\w9";
    script += "\\s[7]\\e";
    program.module->ClearLogs();
    ASSERT_EQ(Exchange(kLocal, kPort, Send(script)), "SSTP/1.1 200 OK\r\n\r\n");
    const auto ended = [&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 7\r\n") != std::string::npos; };
    ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: OnSurfaceChange\r\nReference0: 0\r\n") != std::string::npos; },
                        5000))
        << "the script does not play";
    ASSERT_EQ(host.Ask(140, 0), 1);

    // The menu by Esc on the first character, then "settings" twice (its submenu, its item), each
    // key once the menu it is meant for shows.
    ASSERT_TRUE(TakeKeys(host.window));
    const auto menus = [] {
        int shown = 0;
        for (const twindowseen& w : WindowsOf(0))
            shown += w.visible && w.classname == "#32768";
        return shown;
    };
    // On a loaded machine the first key can come while the host is still between its activation
    // and its focus: a second Esc, once the window holds the keys, only when no menu came.
    Press(VK_ESCAPE);
    if (!WaitFor([&] { return menus() == 1; }, 3000) && menus() == 0 && TakeKeys(host.window))
        Press(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return menus() == 1; }, 5000)) << "no menu";
    Sleep(300);
    Press('P');
    ASSERT_TRUE(WaitFor([&] { return menus() == 2; }, 5000)) << "no settings submenu";
    Sleep(300);
    Press('P');
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = ShownWindowOf(process, "Tconfigform")) != nullptr; }, 10000)) << "no settings dialog";
    ASSERT_FALSE(ended()) << "the script ended before the dialog opened";

    std::string states;
    ASSERT_TRUE(WaitFor([&] { states += std::to_string(host.Ask(140, 0)); return ended(); }, 30000))
        << "the script did not end; states " << states << "\n" << program.Received();
    Sleep(500);
    ASSERT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(host.Ask(140, 0), 2);
    EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[8]over the dialog\\e")), kConflict);
    EXPECT_EQ(program.Received().find("Event: OnSurfaceChange\r\nReference0: 8\r\n"), std::string::npos);

    // Esc presses OK.
    TakeKeys(dialog);
    Press(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return ShownWindowOf(process, "Tconfigform") == nullptr; }, 10000)) << "the dialog stays open";
    EXPECT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 10000));
    EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[8]after the dialog\\e")), "SSTP/1.1 200 OK\r\n\r\n");
}

}  // namespace
