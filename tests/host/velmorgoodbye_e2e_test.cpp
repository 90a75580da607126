// velmor.exe for real while the user's Quit plays the ghost's goodbye: peers send over TCP 9801 and
// by WM_COPYDATA at once, 400 ms into it. The replies, the surfaces the module hears and the host's
// life are checked after.
#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

const char* const kConflict = "SSTP/0.0 409 Conflict\r\n\r\n";

// About five seconds of "\w9".
std::string Pause()
{
    std::string waits;
    for (int i = 0; i < 11; ++i)
        waits += "\\w9";
    return waits;
}

std::string Table(const std::string& goodbye, const std::string& chosen)
{
    return std::string("!version SHIORI/2.5\n") + "[OnBoot]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]hello\\e\n" +
           "[OnClose]\nSHIORI/2.5 200 OK\nSentence: " + goodbye + "\n" + "[OnChoiceSelect]\nSHIORI/2.5 200 OK\nSentence: " +
           chosen + "\n";
}

bool Heard(const tprogramfolder& program, int surface)
{
    return program.Received().find("Event: OnSurfaceChange\r\nReference0: " + std::to_string(surface) + "\r\n") !=
           std::string::npos;
}

// The window of a local program that sends direct SSTP: the host's reply arrives by WM_COPYDATA
// 9801 while the program is still inside its send call.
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
    DWORD_PTR result = 0;  // what the host's handling of WM_COPYDATA returned: 0 busy, 1 taken
    std::string reply;     // what the host sent back to the sender's window
};

tdirectsent Direct(HWND host, const std::string& request)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = SenderWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "velmorgoodbyesender";
    RegisterClassA(&wc);
    tdirectsent sent;
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&sent.reply));
    std::string text = request;
    COPYDATASTRUCT data{9801, static_cast<DWORD>(text.size() + 1), &text[0]};
    // Not SMTO_BLOCK: the reply is a message sent to this thread during the call.
    SendMessageTimeoutA(host, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000,
                        &sent.result);
    DestroyWindow(window);
    return sent;
}

// Clicks the first balloon point after point, as the mouse would, until the choice wait ends: the
// only choice shown is then chosen.
bool ClickTheChoice(const thost& host, HWND balloon)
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
            return true;
    }
    return false;
}

class VelmorGoodbyeTest : public thostsuite {};

// Each goodbye the ghost may give to Quit: one that ends the host, one that leaves it running and
// one that asks first (the answer to its choice ends the host). Ctrl+Q, then, 400 ms into the
// goodbye (or into the answer that ends the host), a SEND over TCP and one by WM_COPYDATA at once:
// both hear that the host is busy, and neither script replaces the goodbye. A host left running
// serves again once its goodbye is over.
TEST_F(VelmorGoodbyeTest, PeersSendingDuringTheGoodbyeHearBusyAndTheQuitGoesOn)
{
    const struct {
        const char* name;
        std::string goodbye, chosen;
        bool asks, ends;
        int playing;  // the surface the module hears once the part that matters plays
    } cases[] = {
        {"goodbye", "\\h\\s[5]bye" + Pause() + "\\-", "", false, true, 5},
        {"no goodbye after all", "\\h\\s[5]not yet" + Pause() + "\\e", "", false, false, 5},
        {"asks first", "\\h\\s[5]really?\\n\\q0[yes][Quit]\\e", "\\h\\s[6]bye" + Pause() + "\\-", true, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tprogramfolder program("velmor-goodbye");
        program.module->SetTable(Table(c.goodbye, c.chosen));
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();

        ASSERT_TRUE(TakeKeys(host.window));
        Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
        if (c.asks) {
            ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 2; }, 15000)) << "the goodbye's choice does not wait";
            const HWND balloon = ShownWindowOf(host.info.dwProcessId, "TForm", "Tovani");
            ASSERT_TRUE(balloon);
            ASSERT_TRUE(ClickTheChoice(host, balloon)) << "no click chose the choice";
        }
        ASSERT_TRUE(WaitFor([&] { return Heard(program, c.playing); }, 15000)) << program.Received();
        Sleep(400);

        std::future<std::string> tcp =
            sstppeer::ExchangeAsync(kLocal, kPort, Send("\\0\\s[8]tcp-peer\\e"));
        const tdirectsent direct = Direct(
            host.window, "SEND SSTP/1.1\r\nSender: local\r\nScript: \\0\\s[9]direct-peer\\e\r\nCharset: Shift_JIS\r\n\r\n");
        ASSERT_EQ(tcp.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(tcp.get(), kConflict);
        EXPECT_EQ(direct.result, 0u) << direct.reply;
        EXPECT_EQ(direct.reply, "");

        if (c.ends) {
            EXPECT_EQ(host.ExitCode(30000), 0u) << "the goodbye did not end the host";
        } else {
            // The goodbye is over: the host serves and plays what a peer sends.
            ASSERT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, kGetName).rfind("SSTP/1.1 200 OK\r\n", 0) == 0; }, 20000));
            // The ghost's later talk is its own again, not a goodbye: a peer's SEND replaces it.
            EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[4]talk" + Pause() + "\\e")), "SSTP/1.1 200 OK\r\n\r\n");
            ASSERT_TRUE(WaitFor([&] { return Heard(program, 4); }, 10000)) << program.Received();
            EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[7]after\\e")), "SSTP/1.1 200 OK\r\n\r\n");
            EXPECT_TRUE(WaitFor([&] { return Heard(program, 7); }, 10000)) << program.Received();
            EXPECT_TRUE(host.Running());
        }
        EXPECT_FALSE(Heard(program, 8)) << "the TCP peer's script played";
        EXPECT_FALSE(Heard(program, 9)) << "the direct peer's script played";
    }
}

// A peer that connected before the user's Quit, whose SEND completes while the goodbye plays,
// hears busy as a peer that connects then: its script does not replace the goodbye, and the host
// ends. One whose SEND completed before the Quit is served, and the Quit still ends the host;
// after a goodbye that cancelled the Quit, the peer's SEND is served and plays.
TEST_F(VelmorGoodbyeTest, APeerConnectedBeforeTheQuitDoesNotCancelIt)
{
    const char* const kServed = "SSTP/1.1 200 OK\r\n\r\n";
    const std::string bye = "\\h\\s[5]bye\\w9\\w9\\w9\\w9\\w9";  // about two seconds
    const struct {
        const char* name;
        std::string goodbye;
        bool completesfirst;  // the SEND is whole before Ctrl+Q
        const char* reply;
        bool ends;
    } cases[] = {
        {"completes while the goodbye plays", bye + "\\-", false, kConflict, true},
        {"completed before the Quit", bye + "\\-", true, kServed, true},
        {"completes after a goodbye that cancelled the Quit", "\\h\\s[5]not yet\\e", false, kServed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tprogramfolder program("velmor-connquit");
        program.module->SetTable(Table(c.goodbye, ""));
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();
        ASSERT_TRUE(TakeKeys(host.window));

        const std::string request = Send("\\0\\s[8]early-peer" + Pause() + "\\e");
        const size_t part = 20;
        SOCKET peer = sstppeer::Connect(kLocal, kPort);
        ASSERT_NE(peer, INVALID_SOCKET);
        sstppeer::SendAll(peer, request.substr(0, part));
        // The host has taken the connection: a second peer hears that one is in service.
        EXPECT_TRUE(WaitFor([] { return Exchange(kLocal, kPort, kGetName) == kConflict; }, 3000));
        std::string reply;
        if (c.completesfirst) {
            sstppeer::SendAll(peer, request.substr(part));
            reply = sstppeer::ReadToClose(peer);
            EXPECT_TRUE(WaitFor([&] { return Heard(program, 8); }, 10000)) << program.Received();
            Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
        } else {
            Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
            const auto pressed = std::chrono::steady_clock::now();
            EXPECT_TRUE(WaitFor([&] { return Heard(program, 5); }, 3000)) << program.Received();
            if (!c.ends) {
                EXPECT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 3000)) << "the goodbye did not end";
            }
            // The rest a moment later, well inside the request's time-out.
            std::this_thread::sleep_until(pressed + std::chrono::milliseconds(700));
            sstppeer::SendAll(peer, request.substr(part));
            reply = sstppeer::ReadToClose(peer);
        }
        closesocket(peer);
        EXPECT_EQ(reply, c.reply);

        if (c.ends) {
            EXPECT_EQ(host.ExitCode(30000), 0u) << "the Quit did not end the host";
            EXPECT_NE(program.Settings().find("lastletter,0\r\n"), std::string::npos) << program.Settings();
        } else {
            EXPECT_TRUE(WaitFor([&] { return Heard(program, 8); }, 10000)) << program.Received();
            EXPECT_TRUE(host.Running());
        }
        if (!c.completesfirst && c.ends) {
            EXPECT_FALSE(Heard(program, 8)) << "the early peer's script played";
        }
    }
}

// The system's log-off while the user's Quit plays its goodbye joins that Quit: the ghost is asked
// for its goodbye once, the log-off hears yes once the goodbye has ended the host.
TEST_F(VelmorGoodbyeTest, ALogOffOrASecondQuitDuringTheQuitsGoodbyeJoinsIt)
{
    // The second act arrives while the first goodbye talks: a log-off, or the user's Quit again.
    for (const bool logoff : {true, false}) {
        SCOPED_TRACE(logoff ? "log-off" : "second Ctrl+Q");
        tprogramfolder program("velmor-quitlogoff");
        program.module->SetTable(Table("\\h\\s[5]bye" + Pause() + "\\-", ""));
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();
        ASSERT_TRUE(TakeKeys(host.window));
        Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
        ASSERT_TRUE(WaitFor([&] { return Heard(program, 5); }, 15000)) << program.Received();
        Sleep(1000);

        if (logoff) {
            const HWND window = host.window;
            std::future<DWORD_PTR> answer = std::async(std::launch::async, [window] {
                DWORD_PTR result = 0;
                if (!SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 40000, &result))
                    return static_cast<DWORD_PTR>(12345);
                return result;
            });
            EXPECT_EQ(answer.get(), 1u);
        } else {
            Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
        }
        EXPECT_EQ(host.ExitCode(30000), 0u);
        EXPECT_EQ(CountOf(program.Received(), "Event: OnClose\r\n"), 1) << program.Received();
        EXPECT_NE(program.Settings().find("lastletter,0\r\n"), std::string::npos) << program.Settings();
    }
}

}  // namespace
