// The SSTP server over TCP on 127.0.0.1 under wine: acceptance, gathering, the request limit and
// time-out, the choice wait and the socket layer's own rules. Peers run on threads with
// blocking sockets (127.0.0.2 stands for a remote machine) while this thread pumps messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/sstpserver.h"
#include "tests/net/sstppeer.h"

using namespace sstppeer;

namespace {

// A complete SEND request: the blank line ends it, and its Script "\0hi\e" is what the fixture's
// onreceived records in played_.
const char kSend[] = "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0hi\\e\r\n\r\n";

// Reads the whole file in binary, so the "\r\n" endings the server writes are compared as written;
// a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own folder, named by process id and test name, with the profile and log
// subfolders the server writes into, so tests never see each other's lists, settings or logs.
class SstpServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("sstpserver_" + std::to_string(GetCurrentProcessId()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same process id and test name are removed before
        // the folders are made again.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "profile");
        std::filesystem::create_directories(folder_ / "log");
        // The trailing backslash lets tests append file names directly, as in dir_ +
        // "sstpblack.lst".
        dir_ = folder_.string() + "\\";
    }
    void TearDown() override
    {
        // The server goes first because destroying it writes the settings file into the folder
        // (SettingsFile relies on this), so the folder is removed only afterwards.
        server_.reset();
        std::filesystem::remove_all(folder_);
    }
    // Builds a fresh server on a port FreePort found unused. The names are what EXECUTE GetName
    // returns in SocketLayer, and every played script is appended to played_ followed by ";".
    tsstpserver& Start()
    {
        server_.reset(new tsstpserver(dir_));
        port_ = FreePort();
        server_->SetPort(std::to_string(port_));
        server_->firstname = "sakura";
        server_->secondname = "kero";
        server_->onreceived = [this](const tsstprequest& request, int32_t) { played_ += request.Script + ";"; };
        server_->StartServer();
        EXPECT_EQ(server_->listener().state, tcustomwsocket::listening);
        return *server_;
    }
    // The peer blocks on its own thread while this thread pumps messages, because the server
    // answers through window messages on this thread; waiting without pumping would never see a
    // reply.
    std::string Ask(const char* from, const std::string& request)
    {
        auto f = ExchangeAsync(from, port_, request);
        return PumpUntil(f);
    }

    twinsock winsock_;
    std::filesystem::path folder_;
    std::string dir_;
    std::unique_ptr<tsstpserver> server_;
    unsigned short port_ = 0;
    std::string played_;
};

TEST_F(SstpServer, AcceptanceOrder)
{
    tsstpserver& server = Start();
    EXPECT_EQ(Ask("127.0.0.1", kSend), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(Ask("127.0.0.2", kSend), "SSTP/1.1 200 OK\r\n\r\n");
    // peeraddress holds the last peer served, here the remote one.
    EXPECT_EQ(server.peeraddress, "127.0.0.2");

    // The order of the checks is shown by pairs of cases: a black-listed peer gets 541 even with
    // both switches off, and with remote off and busy set a remote peer gets 503, not 409.
    struct tcase {
        const char* name;
        bool local, remote, busy, black;
        const char* from;
        const char* reply;
    } cases[] = {
        {"local off, local peer", false, true, false, false, "127.0.0.1", "SSTP/0.0 503 Service Unavailable\r\n\r\n"},
        {"local off, remote peer", false, true, false, false, "127.0.0.2", "SSTP/1.1 200 OK\r\n\r\n"},
        {"remote off, remote peer", true, false, false, false, "127.0.0.2", "SSTP/0.0 503 Service Unavailable\r\n\r\n"},
        {"remote off, local peer", true, false, false, false, "127.0.0.1", "SSTP/1.1 200 OK\r\n\r\n"},
        {"black listed before switches", false, false, false, true, "127.0.0.2", "SSTP/0.0 541 Black Listed\r\n\r\n"},
        {"switches before busy", true, false, true, false, "127.0.0.2", "SSTP/0.0 503 Service Unavailable\r\n\r\n"},
        {"busy", true, true, true, false, "127.0.0.1", "SSTP/0.0 409 Conflict\r\n\r\n"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.name);
        server.localenabled = c.local;
        server.remoteenabled = c.remote;
        server.busy = c.busy;
        // Cleared on each round, so a case sees only its own black-list entry.
        server.blacklist.Clear();
        if (c.black)
            server.blacklist.Add("127.0.0.2");
        // Taken before the exchange so a refusal can be shown to leave it untouched.
        const std::string before = server.peeraddress;
        const std::string reply = Ask(c.from, kSend);
        EXPECT_EQ(reply, c.reply);
        // A refused peer leaves the address of the last one served.
        if (reply.compare(0, 8, "SSTP/0.0") == 0) {
            EXPECT_EQ(server.peeraddress, before);
        }
        // Whatever the outcome, no exchange leaves the server in service or accepting.
        EXPECT_FALSE(server.inservice);
        EXPECT_FALSE(server.accepting);
    }
    server.busy = false;
    server.blacklist.Clear();
    server.localenabled = server.remoteenabled = true;

    // Black-listing the last peer served writes the list.
    server.peeraddress = "127.0.0.2";
    // BlackListPeer adds the current peeraddress and writes the list file, one address per "\r\n"
    // line.
    server.BlackListPeer();
    EXPECT_EQ(ReadAll(dir_ + "sstpblack.lst"), "127.0.0.2\r\n");
    EXPECT_EQ(Ask("127.0.0.2", kSend), "SSTP/0.0 541 Black Listed\r\n\r\n");
    // The refused peer is dropped from both the client list and the address list.
    EXPECT_EQ(server.listener().clients.Count(), 0);
    EXPECT_EQ(server.listener().addresslist.Count(), 0);
}

TEST_F(SstpServer, ConflictDuringServiceAndGathering)
{
    tsstpserver& server = Start();
    bool accepted = false;
    server.onaccept = [&](void*) { accepted = true; };
    // Half a request with no blank line, so the server holds this peer in service while it gathers
    // the rest.
    SOCKET first = Connect("127.0.0.1", port_);
    ASSERT_NE(first, INVALID_SOCKET);
    SendAll(first, "SEND SSTP/1.1\r\nSender: t\r\n");
    // A non-empty receivebuffer shows that the partial request has been read.
    ASSERT_TRUE(PumpWhile([&] { return server.receivebuffer.empty(); }));
    EXPECT_TRUE(accepted);
    // The accepted client starts with a count of 2. Lowering it to 1 lets the next check show that
    // the conflicting peer leaves it alone.
    EXPECT_EQ(server.timeoutcount, 2);
    server.timeoutcount = 1;

    EXPECT_EQ(Ask("127.0.0.1", kSend), "SSTP/0.0 409 Conflict\r\n\r\n");
    // The client in service keeps its buffer and its time-out.
    EXPECT_EQ(server.receivebuffer, "SEND SSTP/1.1\r\nSender: t\r\n");
    EXPECT_EQ(server.timeoutcount, 1);
    EXPECT_TRUE(server.inservice);

    // The rest arrives in two sends 50 ms apart, so the closing blank line comes in a read of its
    // own.
    auto rest = std::async(std::launch::async, [first] {
        SendAll(first, "Script: \\0x\\e\r\n");
        Sleep(50);
        SendAll(first, "\r\n");
        std::string reply = ReadToClose(first);
        closesocket(first);
        return reply;
    });
    EXPECT_EQ(PumpUntil(rest), "SSTP/1.1 200 OK\r\n\r\n");
    // Only the first peer's script is played; the refused peer's is not.
    EXPECT_EQ(played_, "\\0x\\e;");
    EXPECT_FALSE(server.inservice);
    EXPECT_EQ(server.client, -1);
    const std::string log = ReadAll(dir_ + "log\\sstp.log");
    EXPECT_NE(log.find(",127.0.0.1,SEND,\\0x\\e\r\n"), std::string::npos) << log;
}

// A peer accepted while the host was free whose request completes once the host has become busy
// is refused as one that connects then: nothing is handled, the server is free again for the
// next peer, which is served once the host is.
TEST_F(SstpServer, ARequestCompletingAfterTheHostBecameBusyIsRefused)
{
    tsstpserver& server = Start();
    SOCKET first = Connect("127.0.0.2", port_);
    ASSERT_NE(first, INVALID_SOCKET);
    SendAll(first, "SEND SSTP/1.1\r\nSender: t\r\n");
    ASSERT_TRUE(PumpWhile([&] { return server.receivebuffer.empty(); }));
    ASSERT_TRUE(server.inservice);

    // busy is set only after acceptance, so the check on a request that completes later is what
    // refuses it.
    server.busy = true;
    auto rest = std::async(std::launch::async, [first] {
        SendAll(first, "Script: \\0early\\e\r\n\r\n");
        std::string reply = ReadToClose(first);
        closesocket(first);
        return reply;
    });
    EXPECT_EQ(PumpUntil(rest), "SSTP/0.0 409 Conflict\r\n\r\n");
    // Nothing played, nothing buffered and nothing logged: the early script is dropped whole.
    EXPECT_EQ(played_, "");
    EXPECT_FALSE(server.inservice);
    EXPECT_EQ(server.client, -1);
    EXPECT_EQ(server.receivebuffer, "");
    EXPECT_EQ(ReadAll(dir_ + "log\\sstp.log").find("early"), std::string::npos);

    server.busy = false;
    EXPECT_EQ(Ask("127.0.0.2", kSend), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(played_, "\\0hi\\e;");
}

TEST_F(SstpServer, RequestLimitAndTimeout)
{
    tsstpserver& server = Start();
    // 16384 bytes without the end of the request.
    std::string big = "SEND SSTP/1.1\r\nSender: t\r\nScript: ";
    // The request is exactly 16384 bytes with no end, which gives 400.
    big += std::string(16384 - big.size(), 'a');
    EXPECT_EQ(Ask("127.0.0.1", big), "SSTP/1.0 400 Bad Request\r\n\r\n");
    // One byte less and its end: served.
    std::string fits = "SEND SSTP/1.1\r\nSender: t\r\nScript: ";
    // The prefix, then 16383 - prefix - 4 letters, then the 4-byte "\r\n\r\n" make exactly 16383
    // bytes, which is served.
    fits += std::string(16383 - fits.size() - 4, 'a') + "\r\n\r\n";
    EXPECT_EQ(Ask("127.0.0.1", fits), "SSTP/1.1 200 OK\r\n\r\n");

    // A peer that keeps sending while it is closed: at most the drain limit is read, and the
    // handle is closed all the same.
    const std::string flood = "SEND SSTP/1.1\r\n" + std::string(1 << 20, 'x');
    auto flooding = std::async(std::launch::async, [this, flood] {
        SOCKET s = Connect("127.0.0.1", port_);
        SendAll(s, flood);
        std::string reply = ReadToClose(s);
        closesocket(s);
        return reply;
    });
    // The flood's reply is not checked, only what the server kept and released afterwards.
    PumpUntil(flooding);
    // The bound allows one receive's worth past the drain limit.
    EXPECT_LE(server.listener().receiveddata.size(), tcustomwsocket::DrainLimit + tcustomwsocket::ReceiveSize);
    EXPECT_EQ(server.listener().clients.Count(), 0);
    EXPECT_FALSE(server.inservice);

    bool closed = false;
    server.ondisconnect = [&](void*) { closed = true; };
    // Sends only a request line and then waits for the close, so the server holds it until its
    // time-out.
    auto f = std::async(std::launch::async, [this] {
        SOCKET s = Connect("127.0.0.1", port_);
        SendAll(s, "SEND SSTP/1.1\r\n");
        std::string reply = ReadToClose(s);
        closesocket(s);
        return reply;
    });
    ASSERT_TRUE(PumpWhile([&] { return server.receivebuffer.empty(); }));
    // Called directly, as if the time-out had fired; the peer gets 408 and the disconnect handler
    // runs.
    server.RequestTimeout();
    EXPECT_EQ(PumpUntil(f), "SSTP/1.0 408 Request Timeout\r\n\r\n");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(server.inservice);
    EXPECT_TRUE(server.receivebuffer.empty());
}

TEST_F(SstpServer, ChoiceWait)
{
    tsstpserver& server = Start();
    const std::string request = "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0\\q0[a][Yes]\r\n\r\n";
    // The script's \q0[a][Yes] starts a choice wait. choicegone is polled during the wait, and on
    // the 20th call it sets the result. "Yes" gives 200 with the choice on its own line, "break"
    // gives 210, and the "timeout" result gives 204.
    for (const char* result : {"Yes", "break", "timeout"}) {
        SCOPED_TRACE(result);
        int asked = 0;
        server.choicegone = [&] {
            EXPECT_TRUE(server.waiting);
            if (++asked == 20)
                server.choiceresult = result;
            return false;
        };
        const std::string reply = Ask("127.0.0.1", request);
        const std::string expected = std::string(result) == "Yes" ? "SSTP/1.1 200 OK\r\nYes\r\n\r\n"
                                     : std::string(result) == "break" ? "SSTP/1.1 210 Break\r\n\r\n"
                                                                      : "SSTP/1.1 204 No Content\r\n\r\n";
        EXPECT_EQ(reply, expected);
        EXPECT_FALSE(server.waiting);
    }

    // A second peer during the wait gets 409; a peer that closes mid-wait ends it unanswered.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::future<std::string> second;
    bool signalled = false;
    // The first poll starts a second peer. Once that peer has its reply, release lets the first
    // peer close mid-wait.
    server.choicegone = [&] {
        if (!second.valid())
            second = ExchangeAsync("127.0.0.1", port_, kSend);
        else if (!signalled && second.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
            signalled = true;
            release.set_value();
        }
        return false;
    };
    auto first = std::async(std::launch::async, [this, request, released] {
        SOCKET s = Connect("127.0.0.1", port_);
        SendAll(s, request);
        // Capped at 20 seconds so this thread ends even if release is never signalled.
        released.wait_for(std::chrono::seconds(20));
        closesocket(s);
        return 0;
    });
    PumpUntil(first);
    // The first peer's close must end the wait without any reply being sent to it.
    ASSERT_TRUE(PumpWhile([&] { return server.waiting; }));
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(second.get(), "SSTP/0.0 409 Conflict\r\n\r\n");
    EXPECT_FALSE(server.inservice);
    // Cleared so later requests do not run this poll.
    server.choicegone = nullptr;
    EXPECT_EQ(Ask("127.0.0.1", kSend), "SSTP/1.1 200 OK\r\n\r\n");
}

// A peer's request that completes while a direct request waits for its choice is refused as busy,
// and the direct request keeps its fields: its reply window, script, entries and address.
TEST_F(SstpServer, APeersRequestCompletingDuringADirectChoiceWaitIsRefused)
{
    tsstpserver& server = Start();
    std::promise<void> rest;
    std::shared_future<void> go = rest.get_future().share();
    auto peer = std::async(std::launch::async, [this, go] {
        SOCKET s = Connect("127.0.0.2", port_);
        // Only the request line is sent, so this peer stays in service until go releases the rest
        // of its request.
        SendAll(s, "SEND SSTP/1.1\r\n");
        go.wait_for(std::chrono::seconds(20));
        SendAll(s, "Sender: far\r\nEntry: a,\\0far-entry\\e\r\nScript: \\0far\\e\r\n\r\n");
        const std::string reply = ReadToClose(s);
        closesocket(s);
        return reply;
    });
    ASSERT_TRUE(PumpWhile([&] { return !server.inservice; }));

    bool told = false;
    // The first poll releases the peer's rest. Once the peer has its 409, the choice "Pick" is
    // made, so the refusal happens inside the wait.
    server.choicegone = [&] {
        if (!told) {
            told = true;
            rest.set_value();
        } else if (peer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
            server.choiceresult = "Pick";
        }
        return false;
    };
    tstringlistex lines;
    // HandleDirect takes the request already split into lines; 0x1234 is the reply window it must
    // keep.
    tsstpgrammar::SplitRequestLines(
        "SEND SSTP/1.1\r\nSender: local\r\nEntry: a,\\0local-entry\\e\r\nScript: \\0\\q0[a][Pick]\\e\r\n\r\n", lines);
    EXPECT_EQ(server.HandleDirect(lines, 0x1234), "SSTP/1.1 200 OK\r\nPick\r\n\r\n");
    EXPECT_EQ(peer.get(), "SSTP/0.0 409 Conflict\r\n\r\n");
    EXPECT_EQ(server.replywindow, 0x1234u);
    EXPECT_EQ(server.peeraddress, "127.0.0.1");
    // Two entries, the second being the direct request's own, show that the peer's Entry line
    // never replaced them.
    ASSERT_EQ(server.entrylist.Count(), 2);
    EXPECT_EQ(server.entrylist[1], "\\0local-entry\\e");
    EXPECT_EQ(played_, "\\0\\q0[a][Pick]\\e;");
    EXPECT_FALSE(server.inhand);
    EXPECT_FALSE(server.inservice);
    const std::string log = ReadAll(dir_ + "log\\sstp.log");
    EXPECT_NE(log.find(",127.0.0.1,SEND,\\0\\q0[a][Pick]\\e\r\n"), std::string::npos) << log;
    // Neither the peer's script nor its sender reaches the log.
    EXPECT_EQ(log.find("far"), std::string::npos) << log;
    server.choicegone = nullptr;
    EXPECT_EQ(Ask("127.0.0.2", kSend), "SSTP/1.1 200 OK\r\n\r\n");
}

TEST_F(SstpServer, SocketLayer)
{
    tsstpserver& server = Start();
    ttcpipserver& tcp = server.listener();
    // 10061 is WSAECONNREFUSED; 0 and an unknown code both get the fallback text.
    EXPECT_EQ(tcustomwsocket::ErrorTextOf(10061), "Connection refused");
    EXPECT_EQ(tcustomwsocket::ErrorTextOf(0), "Not a Winsock error");
    EXPECT_EQ(tcustomwsocket::ErrorTextOf(12345), "Not a Winsock error");
    EXPECT_EQ(tcp.PeerAddress(12345), "");
    // Notifications and closes for sockets that are not clients change nothing.
    tcp.CloseClient(12345);
    // SendMessageA returns only after the handler has run, so the checks that follow see its
    // effect.
    SendMessageA(tcp.Window(), tcustomwsocket::NotifyMessage, 12345, FD_CLOSE);
    SendMessageA(tcp.Window(), tcustomwsocket::NotifyMessage, 12345, FD_READ);

    // The client: connect, read, and the peer's close.
    ttcpipclient client;
    client.host = "127.0.0.1";
    client.port = std::to_string(port_);
    std::string got;
    bool connected = false, disconnected = false;
    client.OnConnect = [&](ttcpipclient& c, SOCKET) {
        connected = true;
        // The reply carries the names set in Start, after its status block.
        c.SendText("EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetName\r\n\r\n");
    };
    client.OnRead = [&](ttcpipclient& c, SOCKET) { got += c.ReceiveText(); };
    client.OnDisconnect = [&](ttcpipclient& c, SOCKET) {
        disconnected = true;
        // Data still in receiveddata at the close is added, so nothing left unread by ReceiveText
        // is lost.
        got += c.receiveddata;
    };
    ASSERT_TRUE(client.Connect());
    // A second Connect while one is under way returns false.
    EXPECT_FALSE(client.Connect());  // already under way
    ASSERT_TRUE(PumpWhile([&] { return !disconnected; }));
    EXPECT_TRUE(connected);
    EXPECT_EQ(got, "SSTP/1.1 200 OK\r\n\r\nsakura,kero\r\n\r\n");
    EXPECT_EQ(client.state, tcustomwsocket::ready);

    // A port that is not a number and a refused connection.
    ttcpipclient bad;
    bad.host = "127.0.0.1";
    bad.port = "x";
    bool badclosed = false;
    // The port "x" fails before any socket exists: OnDisconnect gets INVALID_SOCKET and the state
    // stays ready.
    bad.OnDisconnect = [&](ttcpipclient&, SOCKET s) { badclosed = s == INVALID_SOCKET; };
    EXPECT_FALSE(bad.Connect());
    EXPECT_TRUE(badclosed);
    EXPECT_EQ(bad.state, tcustomwsocket::ready);

    // Close empties both lists; listening again works.
    tcp.Close();
    EXPECT_EQ(tcp.state, tcustomwsocket::ready);
    EXPECT_EQ(tcp.clients.Count(), 0);
    EXPECT_EQ(tcp.addresslist.Count(), 0);
    tcp.Listen();
    EXPECT_EQ(tcp.state, tcustomwsocket::listening);
    EXPECT_EQ(Ask("127.0.0.1", kSend), "SSTP/1.1 200 OK\r\n\r\n");
}

TEST_F(SstpServer, ListensOnItsOwnPortAgainAfterAClose)
{
    tsstpserver server(dir_);
    // Without a settings file the port is 9801. The test is skipped if something else already
    // holds it.
    EXPECT_EQ(server.Port(), "9801");
    server.StartServer();
    if (server.listener().state != tcustomwsocket::listening)
        GTEST_SKIP() << "9801 is taken on this machine";
    port_ = 9801;
    auto before = ExchangeAsync("127.0.0.1", 9801, kSend);
    EXPECT_EQ(PumpUntil(before), "SSTP/1.1 200 OK\r\n\r\n");
    // The listener is closed and started again on the same fixed port, which must accept again at
    // once.
    server.listener().Close();
    server.StartServer();
    EXPECT_EQ(server.listener().state, tcustomwsocket::listening);
    auto f = ExchangeAsync("127.0.0.1", 9801, kSend);
    EXPECT_EQ(PumpUntil(f), "SSTP/1.1 200 OK\r\n\r\n");
}

TEST_F(SstpServer, SettingsFile)
{
    {
        std::ofstream out(dir_ + "profile\\sstp.txt", std::ios::binary);
        // The file turns both switches off and sets loglimit, but its port line does not change
        // Port, which stays 9801.
        out << "local.enabled,0\r\nremote.enabled,0\r\nloglimit,7\r\nport,1234\r\n";
    }
    {
        tsstpserver server(dir_);
        EXPECT_FALSE(server.localenabled);
        EXPECT_FALSE(server.remoteenabled);
        EXPECT_EQ(server.loglimit, 7);
        EXPECT_EQ(server.Port(), "9801");
        server.localenabled = true;
    }
    const std::string saved = ReadAll(dir_ + "profile\\sstp.txt");
    // Destruction saves the changed switch and the port in use.
    EXPECT_NE(saved.find("local.enabled,1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("port,9801"), std::string::npos) << saved;
}

}  // namespace
