// The main window's SSTP side under wine: direct SSTP by WM_COPYDATA 9801 from a test window,
// the events of the server, the connection time-out and the choice wait ending.
#include "net/sstpserver.h"

#include "host/mainform/_mainform.h"
#include "host/mainform/mainformpeers.h"
#include "host/mainform/mainformsstp.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "core/messagebox.h"
#include "tests/common/minuteclock.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/dialogs/versiondialogs.h"
#include "tests/net/sstppeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>

namespace {

int QuietBox(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

// A window that records the WM_COPYDATA replies it receives.
std::string received;
int replies = 0;

LRESULT CALLBACK ReplyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (data->dwData == 9801) {
            received.assign(static_cast<const char*>(data->lpData), data->cbData);
            ++replies;
        }
        return 1;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

Tmainform* current = nullptr;
const char* choice_to_write = nullptr;

void CALLBACK WriteChoice(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (current && choice_to_write)
        current->sstp()->choiceresult = choice_to_write;
}

class MainformSstp : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().Reset();
        program = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("profile"));
        std::filesystem::create_directories(tmp.File("ghost\\tovani"));
        SetWindowProfileFolder(program + "profile\\");
        SetMessageBoxHandler(QuietBox);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ReplyProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "sstpreplytest";
        RegisterClassA(&wc);
        replywindow = CreateWindowExA(0, "sstpreplytest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        received.clear();
        replies = 0;
    }
    void TearDown() override
    {
        DestroyWindow(replywindow);
        current = nullptr;
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    Tmainform& Make()
    {
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.Show();
        m.sstp()->mainwindow = m.Handle();
        m.sstp()->firstname = "sakura";
        m.sstp()->secondname = "kero";
        current = &m;
        return m;
    }
    LRESULT Direct(Tmainform& m, const std::string& text, bool with_zero = true)
    {
        COPYDATASTRUCT data;
        data.dwData = 9801;
        data.cbData = static_cast<DWORD>(text.size() + (with_zero ? 1 : 0));
        data.lpData = const_cast<char*>(text.c_str());
        return SendMessageA(m.Handle(), WM_COPYDATA, reinterpret_cast<WPARAM>(replywindow),
                            reinterpret_cast<LPARAM>(&data));
    }
    std::string Hwnd() { return std::to_string(reinterpret_cast<uintptr_t>(replywindow)); }

    testing_support::TestFolder tmp{"mainformsstp"};
    std::string program;
    HWND replywindow = nullptr;
};

TEST_F(MainformSstp, DirectSendIsPlayedAndAnswered)
{
    Tmainform& m = Make();
    const std::string request = "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0hello\\e\r\nHWnd: " + Hwnd() + "\r\n\r\n";
    // The reply goes to the window that "HWnd" names, not to the sender (none here).
    COPYDATASTRUCT data{9801, static_cast<DWORD>(request.size() + 1), const_cast<char*>(request.c_str())};
    EXPECT_EQ(SendMessageA(m.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 200 OK\r\n\r\n", 19) + '\0');
    EXPECT_EQ(m.player().pendingscript, "\\0hello\\e");
    EXPECT_EQ(m.player().origin, tscriptorigin::localsstp);
    EXPECT_EQ(m.player().playerstate, tscriptplayer::playing);

    // While a choice waits nothing is taken.
    m.player().playerstate = tscriptplayer::choicewait;
    received.clear();
    EXPECT_EQ(Direct(m, "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0other\\e\r\n\r\n"), 0);
    EXPECT_EQ(received, "");
    EXPECT_EQ(m.player().pendingscript, "\\0hello\\e");
    m.player().playerstate = tscriptplayer::playing;

    // A last line without CR LF is lost: here the script.
    EXPECT_EQ(Direct(m, "SEND SSTP/1.1\r\nSender: t\r\nHWnd: " + Hwnd() + "\r\nScript: \\0x\\e"), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 400 Bad Request\r\n\r\n") + '\0');

    // Another identifier and a reply window that is gone.
    COPYDATASTRUCT other{9800, 1, const_cast<char*>("")};
    EXPECT_EQ(SendMessageA(m.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), 0);
    received.clear();
    EXPECT_EQ(Direct(m, "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetName\r\nHWnd: 12345678\r\n\r\n"), 1);
    EXPECT_EQ(received, "");
    EXPECT_EQ(Direct(m, "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetName\r\n\r\n"), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 200 OK\r\n\r\nsakura,kero\r\n\r\n") + '\0');

    // The version answer is the about box's phase.
    EXPECT_EQ(Direct(m, "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetVersion\r\n\r\n"), 1);
    EXPECT_EQ(received, "SSTP/1.1 200 OK\r\n\r\n" + m.versiondialog().phasevalue + std::string("\r\n\r\n") + '\0');
}

TEST_F(MainformSstp, NotifyCommunicateGiveAndEntries)
{
    Tmainform& m = Make();
    // No module answers: the NOTIFY is served as a SEND.
    EXPECT_EQ(Direct(m, "NOTIFY SSTP/1.1\r\nSender: x\r\nEvent: OnTest\r\nScript: \\0n\\e\r\n\r\n"), 1);
    EXPECT_EQ(received, std::string("SSTP/1.4 200 OK\r\n\r\n") + '\0');
    EXPECT_EQ(m.player().pendingscript, "\\0n\\e");

    // Name teaching.
    EXPECT_EQ(Direct(m, "COMMUNICATE SSTP/1.1\r\nSender: u\r\nSentence: \x96\xbc\x91\x4f\x82\xf0\x8a\x6f\x82\xa6\x82\xc4\r\n\r\n"), 1);
    EXPECT_TRUE(m.teachname());
    EXPECT_EQ(Direct(m, "COMMUNICATE SSTP/1.1\r\nSender: u\r\nSentence: \x82\xbd\x82\xeb\x82\xa4\r\n\r\n"), 1);
    EXPECT_EQ(m.username(), "\x82\xbd\x82\xeb\x82\xa4");
    EXPECT_FALSE(m.teachname());

    // GIVE while the characters are hidden: answered, nothing played.
    m.Hide();
    const std::string before = m.player().pendingscript;
    EXPECT_EQ(Direct(m, "GIVE SSTP/1.1\r\nSender: u\r\nSongname: song\r\n\r\n"), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 200 OK\r\n\r\n") + '\0');
    EXPECT_EQ(m.player().pendingscript, before);
    m.Show();

    // Named scripts: names only are compared, blanks are escaped.
    m.player().playerstate = tscriptplayer::idle;
    EXPECT_EQ(Direct(m, "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0s\\e\r\nEntry: x,y\r\nEntry: y,a b[c d]\r\n\r\n"), 1);
    EXPECT_EQ(m.FindSstpEntry("y"), "a\\ b[c d]");
    EXPECT_EQ(m.FindSstpEntry("x"), "y");
    EXPECT_EQ(m.FindSstpEntry("a b[c d]"), "");
    EXPECT_EQ(m.player().Stage().sstp.FindSstpEntry("x"), "y");
}

TEST_F(MainformSstp, RequestsToTheModule)
{
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
    testing_support::TestModule shiori("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll");
    shiori.SetTable("[OnTest]\nSHIORI/2.0 200 OK\nSentence: \\0ans\\e\n[OnMusicPlay]\nSHIORI/2.0 200 OK\nSentence: \\0song\\e\n"
                    "[*]\nSHIORI/2.0 200 OK\nSentence: \\0talk\\e\n");
    Tmainform& m = Make();
    tcurrentghost inuse = m.ghost();
    inuse.mastername = "master";
    m.SetGhost(inuse);
    m.LoadShiori();
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
    shiori.ClearLogs();

    EXPECT_EQ(Direct(m, "NOTIFY SSTP/1.1\r\nSender: x\r\nEvent: OnTest\r\nReference0: a\r\nReference2: c\r\n\r\n"), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 200 OK\r\n\r\n") + '\0');
    EXPECT_NE(shiori.Received().find("GET Sentence SHIORI/2.2\r\nSender: x (local)\r\nSecurityLevel: local\r\n"
                                     "Event: OnTest\r\nReference0: a\r\nReference2: c\r\n"),
              std::string::npos)
        << shiori.Received();
    EXPECT_EQ(m.player().pendingscript, "\\0ans\\e");
    EXPECT_EQ(m.sstp()->notifyanswer, "\\0ans\\e");

    m.player().playerstate = tscriptplayer::idle;
    shiori.ClearLogs();
    EXPECT_EQ(Direct(m, "GIVE SSTP/1.1\r\nSender: u\r\nSongname: tune\r\nHWnd: " + Hwnd() + "\r\n\r\n"), 1);
    EXPECT_NE(shiori.Received().find("Event: OnMusicPlay\r\nReference0: tune\r\n"), std::string::npos) << shiori.Received();
    EXPECT_EQ(m.player().pendingscript, "\\0song\\e");

    // The name taught is sent as the order to keep it.
    m.player().playerstate = tscriptplayer::idle;
    Direct(m, "COMMUNICATE SSTP/1.1\r\nSender: u\r\nSentence: \x96\xbc\x91\x4f\x82\xf0\x8a\x6f\x82\xa6\x82\xc4\r\n\r\n");
    shiori.ClearLogs();
    Direct(m, "COMMUNICATE SSTP/1.1\r\nSender: u\r\nSentence: \x82\xbd\x82\xeb\x82\xa4\r\n\r\n");
    EXPECT_NE(shiori.Received().find("[#set username]"), std::string::npos) << shiori.Received();
    EXPECT_EQ(shiori.Received().find("\x82\xbd\x82\xeb\x82\xa4"), std::string::npos);
    EXPECT_EQ(m.player().pendingscript, "\\0talk\\e");
    Application().DestroyForms();
}

TEST_F(MainformSstp, ChoiceWaitEndsByResultDropOrScriptEnd)
{
    Tmainform& m = Make();
    const std::string request = "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0\\q0[a][Yes]\\e\r\n\r\n";
    // The caption written while the sender stays in its call.
    choice_to_write = "Yes";
    SetTimer(nullptr, 0, 200, WriteChoice);
    EXPECT_EQ(Direct(m, request), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 200 OK\r\nYes\r\n\r\n") + '\0');
    EXPECT_FALSE(m.sstp()->waiting);

    // Dropped while minimised: "timeout" at once.
    m.player().playerstate = tscriptplayer::idle;
    m.SetMinimized(true);
    EXPECT_EQ(Direct(m, request), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 204 No Content\r\n\r\n") + '\0');
    m.SetMinimized(false);
    m.Show();

    // The script ends without reaching its choice: "\q" in brackets or escaped does not count,
    // and a choice that never comes ends when the player stops.
    m.player().playerstate = tscriptplayer::idle;
    EXPECT_EQ(Direct(m, "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0\\\\q\\_b[\\q]\\e\r\n\r\n"), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 200 OK\r\n\r\n") + '\0');
    m.player().playerstate = tscriptplayer::idle;
    choice_to_write = nullptr;
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (current)
            current->player().SetPlayerState(tscriptplayer::idle);
    });
    EXPECT_EQ(Direct(m, request), 1);
    EXPECT_EQ(received, std::string("SSTP/1.1 204 No Content\r\n\r\n") + '\0');
    EXPECT_FALSE(m.sstp()->waiting);
}

TEST_F(MainformSstp, ConnectionTimeOutAfterTwoTicks)
{
    sstppeer::twinsock winsock;
    Tmainform& m = Make();
    const unsigned short port = sstppeer::FreePort();
    m.sstp()->SetPort(std::to_string(port));
    m.serverstarttimerTimer();
    EXPECT_FALSE(m.serverstarttimer()->Enabled());
    ASSERT_EQ(m.sstp()->listener().state, tcustomwsocket::listening);
    auto f = std::async(std::launch::async, [port] {
        SOCKET s = sstppeer::Connect("127.0.0.1", port);
        sstppeer::SendAll(s, "SEND SSTP/1.1\r\n");
        std::string reply = sstppeer::ReadToClose(s);
        closesocket(s);
        return reply;
    });
    ASSERT_TRUE(sstppeer::PumpWhile([&] { return m.sstp()->receivebuffer.empty(); }));
    EXPECT_TRUE(m.servertimeouttimer()->Enabled());
    m.servertimeouttimerTimer();
    EXPECT_TRUE(m.sstp()->inservice);
    m.servertimeouttimerTimer();
    EXPECT_EQ(sstppeer::PumpUntil(f), "SSTP/1.0 408 Request Timeout\r\n\r\n");
    EXPECT_FALSE(m.servertimeouttimer()->Enabled());
    EXPECT_FALSE(m.sstp()->inservice);

    // A SEND over TCP from another address plays as a remote script.
    auto g = sstppeer::ExchangeAsync("127.0.0.2", port, "SEND SSTP/1.1\r\nSender: far\r\nScript: \\0r\\e\r\n\r\n");
    EXPECT_EQ(sstppeer::PumpUntil(g), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(m.player().origin, tscriptorigin::remotesstp);
    EXPECT_EQ(m.player().pendingscript, "\\0r\\e");

    // Quiet mode lasts until the restore timer.
    m.sstp()->quiet = true;
    m.player().playerstate = tscriptplayer::idle;
    auto h = sstppeer::ExchangeAsync("127.0.0.1", port, "SEND SSTP/1.1\r\nSender: near\r\nScript: \\0q\\e\r\n\r\n");
    EXPECT_EQ(sstppeer::PumpUntil(h), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_TRUE(m.sstprestoretimer()->Enabled());
    m.sstprestoretimerTimer();
    EXPECT_FALSE(m.sstp()->quiet);
    EXPECT_FALSE(m.sstprestoretimer()->Enabled());
}

// A listener on 127.0.0.1 that takes one connection and reads it to its close (at most ten
// seconds for each); "<none>" when nobody connected.
struct ttalklistener {
    ttalklistener()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(s, 4);
        int n = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        received = std::async(std::launch::async, [this] {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(s, &set);
            timeval wait{10, 0};
            if (select(0, &set, nullptr, nullptr, &wait) != 1)
                return std::string("<none>");
            SOCKET c = accept(s, nullptr, nullptr);
            DWORD timeout = 10000;
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
            std::string text = sstppeer::ReadToClose(c);
            closesocket(c);
            return text;
        });
    }
    ~ttalklistener()
    {
        if (received.valid())
            received.wait();
        closesocket(s);
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    unsigned short port = 0;
    std::future<std::string> received;
};

TEST_F(MainformSstp, GhostTalkGoesByTcpToTheAddressOfTheCommunicateWithPort)
{
    sstppeer::twinsock winsock;
    Tmainform& m = Make();
    auto& talk = dynamic_cast<tmainformsstp&>(m.player().Stage().sstp);
    const std::string request = "COMMUNICATE SSTP/1.2\r\nSender: sakura\r\nSentence: hi\r\n\r\n";

    // No reply address yet: nothing is sent.
    talk.CommunicateByTcp(request);
    EXPECT_EQ(talk.TalksHeld(), 0u);

    // A COMMUNICATE with "Port" leaves its sender's own address and that port.
    ttalklistener peer;
    const unsigned short serverport = sstppeer::FreePort();
    m.sstp()->SetPort(std::to_string(serverport));
    m.serverstarttimerTimer();
    ASSERT_EQ(m.sstp()->listener().state, tcustomwsocket::listening);
    auto f = sstppeer::ExchangeAsync("127.0.0.1", serverport,
                                     "COMMUNICATE SSTP/1.1\r\nSender: far\r\nSentence: \\0yo\\e\r\nPort: " +
                                         std::to_string(peer.port) + "\r\n\r\n");
    sstppeer::PumpUntil(f);
    ASSERT_EQ(m.sstp()->communicatereplyaddress, "127.0.0.1");
    ASSERT_EQ(m.sstp()->communicatereplyport, std::to_string(peer.port));

    // The talk arrives whole, once, and its client is freed after the close.
    talk.CommunicateByTcp(request);
    EXPECT_EQ(talk.TalksHeld(), 1u);
    EXPECT_EQ(sstppeer::PumpUntil(peer.received, 15000), request);
    EXPECT_TRUE(sstppeer::PumpWhile([&] { return talk.TalksHeld() != 0; }));
}

TEST_F(MainformSstp, AnAnswerToAGhostListedWithoutAWindowGoesByTcp)
{
    sstppeer::twinsock winsock;
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
    testing_support::TestModule shiori("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll");
    shiori.SetTable("[OnTalk]\nSHIORI/2.2 200 OK\nSentence: \\0hello\\e\nTo: other\nAge: 3\n");
    Tmainform& m = Make();
    tcurrentghost inuse = m.ghost();
    inuse.mastername = "master";
    inuse.sakuraname = "Sakura";
    m.SetGhost(inuse);
    m.LoadShiori();
    auto& talk = dynamic_cast<tmainformsstp&>(m.player().Stage().sstp);
    ttalklistener peer;
    m.sstp()->communicatereplyaddress = "127.0.0.1";
    m.sstp()->communicatereplyport = std::to_string(peer.port);
    m.peers().peerlist.Add("other,0");

    const std::string answer = m.player().Stage().modules.RaiseEvent("OnTalk", {});
    ASSERT_EQ(answer, "\\0hello\\e");
    m.PlayScript(answer, tscriptorigin::ghost, true);
    const std::string text = sstppeer::PumpUntil(peer.received, 15000);
    const std::string head = "COMMUNICATE SSTP/1.2\r\nSender: Sakura\r\nSentence: \\0hello\\e\x01Sakura\x01" "3\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // No terminating zero byte on the wire: the request ends with its empty line.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    EXPECT_TRUE(sstppeer::PumpWhile([&] { return talk.TalksHeld() != 0; }));
}

TEST_F(MainformSstp, GhostTalkByTcpNeedsAGoodPortAndLetsARefusedClientGo)
{
    sstppeer::twinsock winsock;
    Tmainform& m = Make();
    auto& talk = dynamic_cast<tmainformsstp&>(m.player().Stage().sstp);
    const std::string request = "COMMUNICATE SSTP/1.2\r\n\r\n";
    struct tcase {
        const char* address;
        const char* port;
    };
    // None of these is tried: the port is not 1 to 65535 or the address is not in dots.
    for (const tcase& c : {tcase{"127.0.0.1", ""}, tcase{"127.0.0.1", "0"}, tcase{"127.0.0.1", "65536"},
                           tcase{"127.0.0.1", "http"}, tcase{"127.0.0.1", "-5"}, tcase{"127.0.0.1", "80 "},
                           tcase{"localhost", "80"}, tcase{"", "80"}}) {
        m.sstp()->communicatereplyaddress = c.address;
        m.sstp()->communicatereplyport = c.port;
        talk.CommunicateByTcp(request);
        EXPECT_EQ(talk.TalksHeld(), 0u) << c.address << ":" << c.port;
    }

    // Nobody listens: the refused clients are freed, and at most eight are held at once.
    m.sstp()->communicatereplyaddress = "127.0.0.1";
    m.sstp()->communicatereplyport = std::to_string(sstppeer::FreePort());
    for (int i = 0; i < 10; ++i)
        talk.CommunicateByTcp(request);
    EXPECT_EQ(talk.TalksHeld(), tmainformsstp::MaxTalks);
    EXPECT_TRUE(sstppeer::PumpWhile([&] { return talk.TalksHeld() != 0; }, 8000));
}

TEST_F(MainformSstp, AGhostTalkThatNeverConnectsIsDroppedAfterItsBound)
{
    sstppeer::twinsock winsock;
    Tmainform& m = Make();
    auto& talk = dynamic_cast<tmainformsstp&>(m.player().Stage().sstp);
    talk.talktimeoutms = 60000;
    // A listener that never accepts: once its queue is full, further connections wait unanswered.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(s, 0);
    int n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    m.sstp()->communicatereplyaddress = "127.0.0.1";
    m.sstp()->communicatereplyport = std::to_string(ntohs(a.sin_port));
    for (int i = 0; i < 4; ++i)
        talk.CommunicateByTcp("COMMUNICATE SSTP/1.2\r\n\r\n");
    EXPECT_EQ(talk.TalksHeld(), 4u);
    // Those that got in are done; the others still wait to connect.
    sstppeer::PumpWhile([] { return true; }, 600);
    EXPECT_GE(talk.TalksHeld(), 1u);
    talk.talktimeoutms = 300;
    EXPECT_TRUE(sstppeer::PumpWhile([&] { return talk.TalksHeld() != 0; }, 5000));
    closesocket(s);
}

}  // namespace

TEST_F(MainformSstp, BlacklistingTellsTheGhostAndListsTheLastPeerButNeverTheHostItself)
{
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
    testing_support::TestModule shiori("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll");
    shiori.SetTable("[OnSSTPBlacklisting]\nSHIORI/2.0 200 OK\nSentence: \\0bye\\e\n[*]\nSHIORI/2.0 204 No Content\n");
    Tmainform& m = Make();
    tcurrentghost inuse = m.ghost();
    inuse.mastername = "master";
    m.SetGhost(inuse);
    m.LoadShiori();
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());

    // The host's own address and no address at all are never listed, and the ghost hears nothing.
    for (const char* peer : {"127.0.0.1", ""}) {
        shiori.ClearLogs();
        m.sstp()->peeraddress = peer;
        m.switchblacklistingbuttonClick();
        EXPECT_EQ(shiori.Received().find("OnSSTPBlacklisting"), std::string::npos) << peer;
        EXPECT_FALSE(m.sstp()->BlackListed(peer)) << peer;
    }

    shiori.ClearLogs();
    m.sstp()->peeraddress = "192.0.2.7";
    m.switchblacklistingbuttonClick();
    EXPECT_NE(shiori.Received().find("Event: OnSSTPBlacklisting\r\nReference0: 192.0.2.7\r\n"), std::string::npos)
        << shiori.Received();
    EXPECT_EQ(m.player().pendingscript, "\\0bye\\e");
    EXPECT_TRUE(m.sstp()->BlackListed("192.0.2.7"));
    EXPECT_TRUE(m.sstp()->peeraddress.empty());
    // The list is kept in the program folder for the next start.
    EXPECT_NE(tmp.Read("sstpblack.lst").find("192.0.2.7"), std::string::npos);
    Application().DestroyForms();
}

// The clock's quarter-hour step keeps the SSTP log to its limit while the host runs, as it keeps
// "talk.log": every request adds a line, remote floods included.
TEST_F(MainformSstp, TheQuarterHourTrimsTheSstpLog)
{
    Tmainform& m = Make();
    std::string log;
    for (int n = 0; n < 600; ++n)
        log += "line " + std::to_string(n) + "\r\n";
    std::filesystem::create_directories(tmp.File("log"));
    tmp.Write("log\\sstp.log", log);
    testing_support::tminuteclock clock(12, 15);
    tclockstate state = m.ClockState();
    state.lastminute = 14;
    m.SetClockState(state);
    SetClock(&clock);
    m.timerTimer();
    SetClock(nullptr);
    const std::string trimmed = tmp.Read("log\\sstp.log");
    EXPECT_EQ(std::count(trimmed.begin(), trimmed.end(), '\n'), 512);
    EXPECT_EQ(trimmed.substr(0, 10), "line 88\r\nl");
    EXPECT_EQ(trimmed.substr(trimmed.size() - 10), "line 599\r\n");
}

// A NOTIFY over TCP tells the module who sent it: this machine's own address as local, any other
// peer as external, so that the module never trusts another machine's event as this one's.
TEST_F(MainformSstp, ANotifyOverTcpReachesTheModuleWithItsPeersSecurityLevel)
{
    sstppeer::twinsock winsock;
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
    testing_support::TestModule shiori("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll");
    shiori.SetTable("[OnTest]\nSHIORI/2.0 200 OK\nSentence: \\0ans\\e\n");
    Tmainform& m = Make();
    tcurrentghost inuse = m.ghost();
    inuse.mastername = "master";
    m.SetGhost(inuse);
    m.LoadShiori();
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
    const unsigned short port = sstppeer::FreePort();
    m.sstp()->SetPort(std::to_string(port));
    m.serverstarttimerTimer();
    ASSERT_EQ(m.sstp()->listener().state, tcustomwsocket::listening);
    struct tpeer {
        const char* address;
        const char* level;
    };
    for (const tpeer& peer : {tpeer{"127.0.0.1", "local"}, tpeer{"127.0.0.2", "external"}}) {
        shiori.ClearLogs();
        m.player().playerstate = tscriptplayer::idle;
        auto reply = sstppeer::ExchangeAsync(peer.address, port, "NOTIFY SSTP/1.1\r\nSender: x\r\nEvent: OnTest\r\n\r\n");
        EXPECT_EQ(sstppeer::PumpUntil(reply), "SSTP/1.1 200 OK\r\n\r\n") << peer.address;
        EXPECT_NE(shiori.Received().find(std::string("GET Sentence SHIORI/2.2\r\nSender: x (") + peer.level +
                                         ")\r\nSecurityLevel: " + peer.level + "\r\nEvent: OnTest\r\n"),
                  std::string::npos)
            << peer.address << ": " << shiori.Received();
    }
    Application().DestroyForms();
}

// The entries of a SEND keep the origin of the peer that sent them. The server takes a new peer's
// address when it accepts it, before its request is read; an entry chosen meanwhile (here, after
// the address a later accept would leave, or the black list's clearing) still plays with the
// rights of the request that brought it, through the window's hand-over to the player.
TEST_F(MainformSstp, EntriesKeepTheOriginOfTheRequestThatBroughtThem)
{
    sstppeer::twinsock winsock;
    Tmainform& m = Make();
    const unsigned short port = sstppeer::FreePort();
    m.sstp()->SetPort(std::to_string(port));
    m.serverstarttimerTimer();
    ASSERT_EQ(m.sstp()->listener().state, tcustomwsocket::listening);
    struct trow {
        const char* sender;
        const char* later;  // the peer address the server holds when the entry is chosen
        tscriptorigin origin;
    };
    const trow rows[] = {
        {"127.0.0.2", "127.0.0.1", tscriptorigin::remotesstp},
        {"127.0.0.2", "", tscriptorigin::remotesstp},
        {"127.0.0.1", "192.0.2.7", tscriptorigin::localsstp},
    };
    for (const trow& row : rows) {
        SCOPED_TRACE(std::string(row.sender) + " then " + row.later);
        m.player().playerstate = tscriptplayer::idle;
        auto reply = sstppeer::ExchangeAsync(row.sender, port,
                                             "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0s\\e\r\nEntry: e,\\0entry\\e\r\n\r\n");
        ASSERT_EQ(sstppeer::PumpUntil(reply), "SSTP/1.1 200 OK\r\n\r\n");
        m.sstp()->peeraddress = row.later;
        EXPECT_EQ(m.SstpEntryOrigin(), row.origin);
        // The ghost's own choice whose id no module answers plays the entry of that name.
        m.player().SelectChoice("e", "Pick", tscriptorigin::ghost);
        EXPECT_EQ(m.player().pendingscript, "\\0entry\\e");
        EXPECT_EQ(m.player().origin, row.origin);
        EXPECT_TRUE(m.player().senttext);
    }
    Application().DestroyForms();
}
