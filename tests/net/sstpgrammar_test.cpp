// The SSTP grammar without sockets: requests answered in the direct mode (and mode 0 with a
// recording transport) against an owner that records the events, the log lines and the replies.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "tests/net/sstpgrammarstandin.h"
#include "net/sstpgrammar.h"

namespace {

// A tsstpgrammar whose outside effects are recorded instead of performed: the hooks append to
// events, log lines (minus their stamp) go to log, and replies and closes go to sent, in call
// order. Run feeds one request text through SplitRequestLines and HandleRequest, so each test
// reads the reply, the events, the log and the sent list side by side. Fields set by a test before
// Run steer the hooks; those set by the grammar are read after it.
class trecordingserver : public tsstpgrammar {
public:
    // The same folder is passed for both constructor arguments; by default it is empty. The two
    // names set here are what an IfGhost of "sakura,kero" must match and what GetName answers.
    explicit trecordingserver(std::string folder = std::string()) : tsstpgrammar(folder, folder)
    {
        firstname = "sakura";
        secondname = "kero";
        versiontext = "velmor 1.0";
        codepage = 1252;
        // Records "received:<flags>:<script>;". The "options local" row expects flags 3 for two
        // options, while the remote "nodescript" row expects 0. When answer_on_receive is set, it
        // becomes the choice result, which is how a choice script's reply carries "b".
        onreceived = [this](const tsstprequest& request, int32_t flags) {
            events += "received:" + std::to_string(flags) + ":" + request.Script + ";";
            if (!answer_on_receive.empty())
                choiceresult = answer_on_receive;
        };
        // Records the sender and hands back notify_answer. When that answer is empty, the "notify
        // unanswered is a send" row shows the request handled as a SEND: a received event follows,
        // and the log says SEND.
        onnotify = [this](const tsstprequest& request) {
            events += "notify:" + request.Sender + ";";
            notifyanswer = notify_answer;
        };
        oncommunicate = [this](const tsstprequest&, int32_t flags) {
            events += "communicate:" + std::to_string(flags) + ";";
        };
        // Document and Songname are joined with no separator, so "give:song;" means an empty
        // Document.
        ongive = [this](const tsstprequest& request) { events += "give:" + request.Document + request.Songname + ";"; };
    }

    // The record of every hook call in order, each entry ending in ";". Empty means no hook ran.
    std::string events;
    // Log lines as AppendLogLine passed them, with everything up to the first comma cut off.
    std::vector<std::string> log;
    // Replies in the order sent, with "close" where CloseClient ran.
    std::vector<std::string> sent;
    // What MainWindowVisible answers; false gives "512 Invisible" and no log line in the table.
    bool visible = true;
    // Copied into notifyanswer by onnotify.
    std::string notify_answer;
    // When non-empty, copied into choiceresult each time a request is received.
    std::string answer_on_receive;
    // How many times WaitStep ran during a choice wait.
    int waitsteps = 0;
    // Called with the step count after each WaitStep, so a test can act at a chosen step.
    std::function<void(int)> onstep;

    // The reply window the test set is saved before ClearRequest and put back after it, so it
    // applies to this request whatever ClearRequest does to it. The current client and the mode
    // (1, direct, by default) go to HandleRequest, and its reply is returned.
    std::string Run(const std::string& text, int mode = 1)
    {
        tstringlistex lines;
        SplitRequestLines(text, lines);
        const uintptr_t window = replywindow;
        ClearRequest();
        replywindow = window;
        return HandleRequest(lines, client, mode);
    }

protected:
    bool MainWindowVisible() const override { return visible; }
    void AppendLogLine(const std::string& line) override
    {
        // The stamp is checked on its own; the rest of the line here.
        log.push_back(line.substr(line.find(',') + 1));
    }
    // The client handle is ignored; only the text is kept.
    void SendReply(intptr_t, const std::string& reply) override { sent.push_back(reply); }
    // Besides recording "close", this marks the connection gone (inservice false, client -1), just
    // as a real close would leave it for the grammar's later checks.
    void CloseClient(intptr_t) override
    {
        sent.push_back("close");
        inservice = false;
        client = -1;
    }
    // Stands in for one round of the choice wait; onstep sees the count already increased, so its
    // first call gets 1.
    void WaitStep() override
    {
        ++waitsteps;
        if (onstep)
            onstep(waitsteps);
    }
};

// One request case: the peer address, the mode (0 TCP, 1 direct), the window state, the reply and
// events expected, and the log line.
struct trow {
    const char* name;
    const char* peer;
    int mode;
    uintptr_t replywindow;
    bool visible;
    bool allowunspecified;
    const char* notifyanswer;
    const char* request;
    const char* reply;
    const char* events;
    const char* log;  // "peer,method,detail"; null: no line
};

// Every row has replywindow 0. Direct rows give an empty peer yet log 127.0.0.1. Without a window,
// a direct SEND or EXECUTE gets 400, while a direct NOTIFY is still answered 200.
const trow kRows[] = {
    {"two lines", "127.0.0.1", 0, 0, true, true, "", "SEND SSTP/1.1\r\n\r\n", "SSTP/0.0 400 Bad Request\r\n\r\n", "", nullptr},
    {"no version", "127.0.0.1", 0, 0, true, true, "", "SEND HTTP/1.1\r\nSender: t\r\n\r\n", "SSTP/0.0 400 Bad Request\r\n\r\n", "", nullptr},
    {"send", "127.0.0.1", 0, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0hello\\e\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "received:0:\\0hello\\e;", "127.0.0.1,SEND,\\0hello\\e"},
    {"headers keep their case", "127.0.0.1", 0, 0, true, true, "", "SEND SSTP/1.1\r\nsender: t\r\nscript: x\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", "127.0.0.1,SEND,"},
    {"ifghost after script", "127.0.0.2", 0, 0, true, true, "", "SEND SSTP/1.0\r\nSender: t\r\nScript: x\r\nIfGhost: a,b\r\n\r\n",
     "SSTP/1.0 200 OK\r\n\r\n", "received:0:x;", "127.0.0.2,SEND,x"},
    {"ifghost matches", "127.0.0.2", 0, 0, true, false, "", "SEND SSTP/1.0\r\nSender: t\r\nIfGhost: sakura,kero\r\nScript: x\r\n\r\n",
     "SSTP/1.0 200 OK\r\n\r\n", "received:0:x;", "127.0.0.2,SEND,x"},
    {"ifghost differs", "127.0.0.2", 0, 0, true, true, "", "SEND SSTP/1.0\r\nSender: t\r\nIfGhost: sakura,other\r\nScript: x\r\n\r\n",
     "SSTP/1.0 420 Refuse\r\n\r\n", "", "127.0.0.2,SEND,"},
    {"ifghost without comma", "127.0.0.2", 0, 0, true, true, "", "SEND SSTP/1.0\r\nSender: t\r\nIfGhost: kero\r\nScript: x\r\n\r\n",
     "SSTP/1.0 420 Refuse\r\n\r\n", "", "127.0.0.2,SEND,"},
    {"unspecified send refused", "127.0.0.2", 0, 0, true, false, "", "SEND SSTP/1.0\r\nSender: t\r\nScript: x\r\n\r\n",
     "SSTP/1.0 420 Refuse\r\n\r\n", "", "127.0.0.2,SEND,"},
    {"direct without a window", "", 1, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: x\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", "127.0.0.1,SEND,x"},
    {"direct without a window, ifghost", "", 1, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nIfGhost: sakura,kero\r\nScript: x\r\n\r\n",
     "SSTP/1.1 420 Refuse\r\n\r\n", "", "127.0.0.1,SEND,x"},
    {"direct with HWnd", "", 1, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: x\r\nHWnd: 1234\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "received:0:x;", "127.0.0.1,SEND,x"},
    {"invisible", "127.0.0.1", 0, 0, false, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: x\r\n\r\n",
     "SSTP/1.1 512 Invisible\r\n\r\n", "", nullptr},
    {"options local", "127.0.0.1", 0, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: x\r\nOption: NoDescript,NoTranslate\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "received:3:x;", "127.0.0.1,SEND,x"},
    {"nodescript remote", "127.0.0.2", 0, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: x\r\nOption: nodescript\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "received:0:x;", "127.0.0.2,SEND,x"},
    {"send cleaned", "127.0.0.2", 0, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: a\\-b\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "received:0:a\r\nb;", "127.0.0.2,SEND,ab"},
    {"communicate remote", "127.0.0.2", 0, 0, true, true, "", "COMMUNICATE SSTP/1.1\r\nSender: t\r\nSentence: hi\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", nullptr},
    {"give remote", "127.0.0.2", 0, 0, true, true, "", "GIVE SSTP/1.1\r\nSender: t\r\nDocument: d\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", nullptr},
    {"communicate", "127.0.0.1", 0, 0, true, true, "", "COMMUNICATE SSTP/1.2\r\nSender: t\r\nSentence: hi\r\nOption: substitute\r\n\r\n",
     "SSTP/1.2 200 OK\r\n\r\n", "communicate:1;", "127.0.0.1,COMMUNICATE,hi"},
    {"communicate without sentence", "127.0.0.1", 0, 0, true, true, "", "COMMUNICATE SSTP/1.2\r\nSender: t\r\n\r\n",
     "SSTP/1.2 400 Bad Request\r\n\r\n", "", "127.0.0.1,COMMUNICATE,"},
    {"give", "127.0.0.1", 0, 0, true, true, "", "GIVE SSTP/1.1\r\nSender: t\r\nSongname: song\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "give:song;", "127.0.0.1,GIVE,song"},
    {"give empty", "127.0.0.1", 0, 0, true, true, "", "GIVE SSTP/1.1\r\nSender: t\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", nullptr},
    {"notify", "127.0.0.2", 0, 0, true, true, "\\0ok\\e", "NOTIFY SSTP/1.1\r\nSender: t\r\nEvent: OnTest\r\nReference0: a\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "notify:t;", "127.0.0.2,NOTIFY,OnTest a        "},
    {"notify without event", "127.0.0.2", 0, 0, true, true, "\\0ok\\e", "NOTIFY SSTP/1.1\r\nSender: t\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", "127.0.0.2,NOTIFY,         "},
    {"notify unanswered is a send", "127.0.0.1", 0, 0, true, true, "", "NOTIFY SSTP/1.1\r\nSender: t\r\nEvent: OnTest\r\nScript: \\0x\\e\r\n\r\n",
     "SSTP/1.4 200 OK\r\n\r\n", "notify:t;received:0:\\0x\\e;", "127.0.0.1,SEND,\\0x\\e"},
    {"direct notify without a window", "", 1, 0, true, true, "\\0ok\\e", "NOTIFY SSTP/1.1\r\nSender: t\r\nEvent: OnTest\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "notify:t;", "127.0.0.1,NOTIFY,OnTest         "},
    {"getversion", "127.0.0.2", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetVersion\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\nvelmor 1.0\r\n\r\n", "", "127.0.0.2,EXECUTE,GetVersion"},
    {"execute without sender", "127.0.0.2", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nCommand: GetVersion\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", "127.0.0.2,EXECUTE,GetVersion"},
    {"quiet remote", "127.0.0.2", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: Quiet\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", "127.0.0.2,EXECUTE,Quiet"},
    {"restore local", "127.0.0.1", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: restore\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "", "127.0.0.1,EXECUTE,restore"},
    {"getname", "127.0.0.2", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetName\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\nsakura,kero\r\n\r\n", "", "127.0.0.2,EXECUTE,GetName"},
    {"unknown command", "127.0.0.2", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: Format\r\n\r\n",
     "SSTP/1.1 501 Not Implemented\r\n\r\n", "", "127.0.0.2,EXECUTE,Format"},
    {"setcookie without comma", "127.0.0.2", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: SetCookie[a]\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", "127.0.0.2,EXECUTE,SetCookie[a]"},
    {"getcookie unknown", "127.0.0.2", 0, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetCookie[a]\r\n\r\n",
     "SSTP/1.1 204 No Content\r\n\r\n", "", "127.0.0.2,EXECUTE,GetCookie[a]"},
    {"direct execute without a window", "", 1, 0, true, true, "", "EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetVersion\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", "127.0.0.1,EXECUTE,GetVersion"},
    {"unknown method", "127.0.0.1", 0, 0, true, true, "", "PUT SSTP/1.1\r\nSender: t\r\n\r\n",
     "SSTP/1.1 400 Bad Request\r\n\r\n", "", nullptr},
    {"utf-8 send", "127.0.0.1", 0, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nCharset: UTF-8\r\nScript: \\0\xc3\xa9\\e\r\n\r\n",
     "SSTP/1.1 200 OK\r\n\r\n", "received:0:\\0\xe9\\e;", "127.0.0.1,SEND,\\0\xe9\\e"},
    {"choice caption", "127.0.0.1", 0, 0, true, true, "", "SEND SSTP/1.1\r\nSender: t\r\nScript: \\q0[a][b]\r\n\r\n",
     "SSTP/1.1 200 OK\r\nb\r\n\r\n", "received:0:\\q0[a][b];", "127.0.0.1,SEND,\\q0[a][b]"},
};

// Each row runs on a fresh server, so nothing a request stores (cookies, entries, quiet) reaches
// the next row. answer_on_receive is "b" for every row, but only a script that waits for a choice
// shows it in the reply.
TEST(SstpGrammar, RequestsAndReplies)
{
    for (const trow& row : kRows) {
        SCOPED_TRACE(row.name);
        trecordingserver server;
        server.peeraddress = row.peer;
        server.visible = row.visible;
        server.allowunspecifiedsend = row.allowunspecified;
        server.notify_answer = row.notifyanswer;
        server.replywindow = row.replywindow;
        server.answer_on_receive = "b";
        // In service with client 5, so the mode-0 path has a connection to send to and close.
        server.inservice = true;
        server.client = 5;
        const std::string reply = server.Run(row.request, row.mode);
        EXPECT_EQ(reply, row.reply);
        EXPECT_EQ(server.events, row.events);
        if (row.log) {
            ASSERT_EQ(server.log.size(), 1u);
            EXPECT_EQ(server.log[0], row.log);
        } else {
            EXPECT_TRUE(server.log.empty());
        }
        if (row.mode == 0) {
            // TCP: the reply goes out and the connection is closed.
            ASSERT_EQ(server.sent.size(), 2u);
            EXPECT_EQ(server.sent[0], row.reply);
            EXPECT_EQ(server.sent[1], "close");
        } else {
            EXPECT_TRUE(server.sent.empty());
        }
        // Every row, the choice one included, ends with no choice wait pending.
        EXPECT_FALSE(server.awaitschoice);
        EXPECT_FALSE(server.waiting);
    }
}

TEST(SstpGrammar, QuietAndEntries)
{
    trecordingserver server;
    server.peeraddress = "127.0.0.1";
    server.replywindow = 7;
    EXPECT_EQ(server.Run("EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: Quiet\r\n\r\n"), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_TRUE(server.quiet);
    server.Run("EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: Restore\r\n\r\n");
    EXPECT_FALSE(server.quiet);

    server.replywindow = 7;
    // Entry headers are split at their first comma into a name and a script, and the script is
    // cleaned like a SEND's (the "\-" becomes CRLF). "two" has no comma and ",\\0c" has an empty
    // name; both are dropped.
    server.Run("SEND SSTP/1.1\r\nSender: t\r\nScript: x\r\nEntry: one,\\0a\\-\r\nEntry: two\r\nEntry: ,\\0c\r\n"
               "Entry: three,\\0b\r\n\r\n");
    // Two accepted entries give four items, alternating name and script.
    ASSERT_EQ(server.entrylist.Count(), 4);
    EXPECT_EQ(server.entrylist[0], "one");
    EXPECT_EQ(server.entrylist[1], "\\0a\r\n");
    EXPECT_EQ(server.entrylist[2], "three");
    EXPECT_EQ(server.entrylist[3], "\\0b");
    // The list lasts until the next request.
    server.Run("EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetName\r\n\r\n");
    // The GetName request has no Entry headers, and the earlier list is gone.
    EXPECT_EQ(server.entrylist.Count(), 0);
}

TEST(SstpGrammar, Cookies)
{
    trecordingserver server;
    server.peeraddress = "127.0.0.2";
    // Mode 0, so each reply is also sent and the client closed; Run still returns the reply text.
    const auto run = [&](const std::string& command) {
        return server.Run("EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: " + command + "\r\n\r\n", 0);
    };
    EXPECT_EQ(run("SetCookie[abc,long]"), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(run("SetCookie[ab,short]"), "SSTP/1.1 200 OK\r\n\r\n");
    // "ab" and "abc" are separate names: a lookup matches the whole name, not a prefix.
    EXPECT_EQ(run("GetCookie[ab]"), "SSTP/1.1 200 OK\r\n\r\nshort\r\n\r\n");
    EXPECT_EQ(run("GetCookie[abc]"), "SSTP/1.1 200 OK\r\n\r\nlong\r\n\r\n");
    // Another peer has cookies of its own.
    server.peeraddress = "127.0.0.3";
    EXPECT_EQ(run("GetCookie[ab]"), "SSTP/1.1 204 No Content\r\n\r\n");
    // An empty value is stored and reads as none.
    EXPECT_EQ(run("SetCookie[ab,]"), "SSTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(run("GetCookie[ab]"), "SSTP/1.1 204 No Content\r\n\r\n");
    // An empty name is a bad request, not a miss.
    EXPECT_EQ(run("GetCookie[]"), "SSTP/1.1 400 Bad Request\r\n\r\n");
    // Newest first, one line per name.
    server.peeraddress = "127.0.0.2";
    EXPECT_EQ(run("SetCookie[abc,again]"), "SSTP/1.1 200 OK\r\n\r\n");
    ASSERT_EQ(server.cookielist.Count(), 3);
    // An entry is peer, name and value joined by the byte 0x01.
    EXPECT_EQ(server.cookielist[0], "127.0.0.2\x01" "abc\x01" "again");

    // Bounded names, values, per peer and in total.
    EXPECT_FALSE(server.StoreCookie(std::string(tsstpgrammar::CookieNameLimit + 1, 'n'), "v"));
    EXPECT_FALSE(server.StoreCookie("n", std::string(tsstpgrammar::CookieValueLimit + 1, 'v')));
    EXPECT_FALSE(server.StoreCookie("a\x01" "b", "v"));
    EXPECT_FALSE(server.StoreCookie("a", std::string("v\0w", 3)));
    // Every store succeeds, but the peer keeps only CookiesPerPeer entries: the newest survive and
    // the oldest ("n0") is dropped.
    for (int i = 0; i < tsstpgrammar::CookiesPerPeer + 10; ++i)
        ASSERT_TRUE(server.StoreCookie("n" + std::to_string(i), "v"));
    int ofpeer = 0;
    // The prefix is 10 bytes: the 9-character address plus the separator.
    for (int i = 0; i < server.cookielist.Count(); ++i)
        ofpeer += server.cookielist[i].compare(0, 10, "127.0.0.2\x01") == 0;
    EXPECT_EQ(ofpeer, tsstpgrammar::CookiesPerPeer);
    EXPECT_EQ(server.FindCookie("n" + std::to_string(tsstpgrammar::CookiesPerPeer + 9)), "v");
    EXPECT_EQ(server.FindCookie("n0"), "");
    // Eighty peers each fill their own quota, and the whole list stops at CookiesTotal entries.
    for (int p = 0; p < 80; ++p) {
        server.peeraddress = "10.0.0." + std::to_string(p);
        for (int i = 0; i < tsstpgrammar::CookiesPerPeer; ++i)
            server.StoreCookie("c" + std::to_string(i), "v");
    }
    EXPECT_EQ(server.cookielist.Count(), tsstpgrammar::CookiesTotal);
}

// A script and what SanitizeScript must turn it into.
struct tcleanrow {
    const char* script;
    const char* cleaned;
};

// The source doubles each backslash, so "a\\-b" is the script a\-b, whose line-break tag becomes
// CRLF. A row whose cleaned form equals its script shows text that only looks like a tag.
const tcleanrow kClean[] = {
    {"\\\\-", "\\\\-"},                           // an escaped backslash before "-"
    {"a\\-b", "a\r\nb"},
    {"\\+\\_+\\9\\5\\4\\3\\2\\7\\6\\l\\*\\_c\\_i\\i", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
    {"\\j[#x]", "\\j[#x]"},                       // no web jump: "\j" stays
    {"\\j[#x]\\j[http://a/]", "\r\n[#x]\r\n[http://a/]"},
    {"\\J[HTTP://a/]\\j[x]", "\\J[HTTP://a/]\r\n[x]"},
    {"\\j\x01[http://a/]", "\r\n[http://a/]"},   // the web jump shows once the 0x01 is gone
    {"\\_b[a\x01]\x01z", "\\_b[a\x01]z"},         // 0x01 in an argument stays, outside it goes
    {"[\\-", "[\r\n"},                            // a bare "[" does not hide a tag
    {"\\\x01-", "-"},
    {"\\\x01\\-", "\r\n"},
    {"\\\x02\x02-", "\\\x02\x02-"},               // no tag: nothing to remove
    {"\\\\\\-", "\\\\\r\n"},
    {"\\h[\\-]", "\\h[\r\n]"},                    // "\h" takes no argument: the brackets are text
    {"\\q0[a][\\-]\\-", "\\q0[a][\\-]\r\n"},      // a caption is text, not script
    {"\x95\\-", "\x95\\-"},                         // trail byte 0x5C: a character, then "-"
    {"\\_\\-", "\\_\\-"},                         // "\_\" is one tag; "-" is text
};

// Each row also checks that cleaning a second time changes nothing, and that no "\-", "\+" or
// "\_+" token is left in the result.
TEST(SstpGrammar, SanitizeScript)
{
    for (const tcleanrow& row : kClean) {
        SCOPED_TRACE(row.script);
        const std::string cleaned = tsstpgrammar::SanitizeScript(row.script);
        EXPECT_EQ(cleaned, row.cleaned);
        EXPECT_EQ(tsstpgrammar::SanitizeScript(cleaned), cleaned);
        for (const std::string& token : tsstpgrammar::ScriptTokens(cleaned))
            EXPECT_TRUE(token != "\\-" && token != "\\+" && token != "\\_+") << token;
    }
}

TEST(SstpGrammar, ChoiceFromTokens)
{
    // Only a \q tag that stands as a token counts. An escaped backslash, an argument of \_b, a
    // lead byte before the backslash, or \_q do not.
    EXPECT_TRUE(tsstpgrammar::ScriptAwaitsChoice("\\0\\q0[a][b]"));
    EXPECT_TRUE(tsstpgrammar::ScriptAwaitsChoice("\\q[a,b]"));
    EXPECT_FALSE(tsstpgrammar::ScriptAwaitsChoice("\\\\q"));
    EXPECT_FALSE(tsstpgrammar::ScriptAwaitsChoice("\\_b[\\q]"));
    EXPECT_FALSE(tsstpgrammar::ScriptAwaitsChoice("\x95\\q"));
    EXPECT_FALSE(tsstpgrammar::ScriptAwaitsChoice("\\_q"));
}

// The script ends in a \q0 choice, so a direct request waits until onstep sets the result at step
// 3. The reply then depends on that result: a plain text is returned on its own line with CRLF
// removed, "break" gives 210 and "timeout" gives 204.
TEST(SstpGrammar, ChoiceWaitEnds)
{
    const std::string request = "SEND SSTP/1.1\r\nSender: t\r\nScript: \\0\\q0[a][Yes]\r\n\r\n";
    struct tcase {
        const char* result;
        const char* reply;
    } cases[] = {
        {"Yes", "SSTP/1.1 200 OK\r\nYes\r\n\r\n"},
        {"break", "SSTP/1.1 210 Break\r\n\r\n"},
        {"timeout", "SSTP/1.1 204 No Content\r\n\r\n"},
        {"a\r\nb", "SSTP/1.1 200 OK\r\nab\r\n\r\n"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.result);
        trecordingserver server;
        server.peeraddress = "127.0.0.1";
        server.replywindow = 9;
        server.onstep = [&](int n) {
            EXPECT_TRUE(server.waiting);
            if (n == 3)
                server.choiceresult = c.result;
        };
        EXPECT_EQ(server.Run(request), c.reply);
        // The wait stops at the step that set the result, not later.
        EXPECT_EQ(server.waitsteps, 3);
        EXPECT_FALSE(server.waiting);
    }
    // The script can no longer reach its choice.
    trecordingserver gone;
    gone.peeraddress = "127.0.0.1";
    gone.replywindow = 9;
    int asked = 0;
    // On its fifth call choicegone reports the script gone; the wait then ends as a timeout.
    gone.choicegone = [&] { return ++asked == 5; };
    EXPECT_EQ(gone.Run(request), "SSTP/1.1 204 No Content\r\n\r\n");
    EXPECT_EQ(gone.choiceresult, "timeout");
    // The overall bound.
    trecordingserver bound;
    bound.peeraddress = "127.0.0.1";
    bound.replywindow = 9;
    // A limit of 0 ends the wait at once with 204.
    bound.choicewaitlimitms = 0;
    EXPECT_EQ(bound.Run(request), "SSTP/1.1 204 No Content\r\n\r\n");
    // Over TCP a peer that went away ends the wait and gets nothing.
    trecordingserver tcp;
    tcp.peeraddress = "127.0.0.1";
    tcp.inservice = true;
    tcp.client = 4;
    // The client is dropped at the first step. The wait then ends after that one step, and nothing
    // is sent, not even a close.
    tcp.onstep = [&](int) { tcp.inservice = false; tcp.client = -1; };
    tcp.Run(request, 0);
    EXPECT_TRUE(tcp.sent.empty());
    EXPECT_EQ(tcp.waitsteps, 1);
}

// A clock fixed at one moment for LogStamp, with tick counters at 0. The stamp expected below
// reads "(Sat)" for day_of_week 7.
class tfixedclock : public tclock {
public:
    LocalTime Now() const override
    {
        LocalTime t;
        t.year = 2026;
        t.month = 3;
        t.day = 7;
        t.day_of_week = 7;
        t.hour = 4;
        t.minute = 5;
        t.second = 6;
        return t;
    }
    uint32_t TickCount() const override { return 0; }
    uint32_t MultimediaMs() const override { return 0; }
};

// The whole file as bytes; empty when it cannot be opened.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SstpGrammar, LogLineAndFiles)
{
    tfixedclock clock;
    SetClock(&clock);
    // The clock is swapped in only around this call and reset with nullptr, so later tests get the
    // real clock.
    EXPECT_EQ(trecordingserver().tsstpgrammar::LogStamp(), "2026/03/07 04:05:06 (Sat)");
    SetClock(nullptr);
    // LogLine joins its four parts with commas and drops the CRLF from the detail.
    EXPECT_EQ(tsstpgrammar::LogLine("s", "127.0.0.1", "SEND", "a\r\nb"), "s,127.0.0.1,SEND,ab");

    // The files of the store: cookies and black list written whole and read back.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sstpgrammar_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Cutting the "x" off "folder/x" leaves the folder with its separator at the end, since file
    // names are appended directly to dir.
    const std::string dir = (folder / "x").string().substr(0, (folder / "x").string().size() - 1);
    class tfileserver : public testing_support::tsstpgrammarstandin {
    public:
        using tsstpgrammarstandin::tsstpgrammarstandin;
        using tsstpgrammar::LoadLists;
    };
    {
        tfileserver server(dir, dir);
        server.peeraddress = "10.1.1.1";
        ASSERT_TRUE(server.StoreCookie("n", "v"));
        // Listing the same peer twice still writes its address once.
        server.BlackListPeer();
        server.BlackListPeer();
        EXPECT_EQ(ReadAll(dir + "sstpcookies.lst"), "10.1.1.1\x01n\x01v\r\n");
        EXPECT_EQ(ReadAll(dir + "sstpblack.lst"), "10.1.1.1\r\n");
    }
    // A new server on the same folder starts empty until LoadLists reads both files.
    tfileserver again(dir, dir);
    again.LoadLists();
    EXPECT_TRUE(again.BlackListed("10.1.1.1"));
    again.peeraddress = "10.1.1.1";
    EXPECT_EQ(again.FindCookie("n"), "v");

    // The log keeps its last lines; a line goes to the end.
    again.loglimit = 2;
    {
        std::ofstream out(dir + "sstp.log", std::ios::binary);
        out << "1\r\n2\r\n3\r\n";
    }
    // With a limit of 2, the three-line log keeps its last two lines.
    again.TrimLog();
    EXPECT_EQ(ReadAll(dir + "sstp.log"), "2\r\n3\r\n");
    again.replywindow = 1;
    tstringlistex lines;
    tsstpgrammar::SplitRequestLines("EXECUTE SSTP/1.1\r\nSender: t\r\nCommand: GetName\r\n\r\n", lines);
    // A direct request with no client. Its log line is appended after the kept lines: the final 28
    // bytes are everything after the stamp.
    again.HandleRequest(lines, -1, 1);
    const std::string log = ReadAll(dir + "sstp.log");
    EXPECT_EQ(log.substr(0, 6), "2\r\n3\r\n");
    EXPECT_EQ(log.substr(log.size() - 28), ",127.0.0.1,EXECUTE,GetName\r\n");

    // A log that cannot be written loses its line; the request is answered all the same.
    tfileserver nolog(dir + "missing" + dir.back(), dir + "missing" + dir.back());
    nolog.replywindow = 1;
    EXPECT_EQ(nolog.HandleRequest(lines, -1, 1), "SSTP/1.1 200 OK\r\n\r\n,\r\n\r\n");
    std::filesystem::remove_all(folder);
}

// The entries keep the origin of the request that brought them, whatever happens to the peer
// address afterwards (a peer accepted but not yet read, the black list's clearing).
TEST(SstpGrammar, EntriesKeepTheOriginOfTheirRequest)
{
    trecordingserver server;
    const std::string send = "SEND SSTP/1.1\r\nSender: t\r\nScript: x\r\nEntry: a,\\0b\r\n\r\n";
    server.peeraddress = "10.9.9.9";
    // A remote peer over TCP marks the entries remotesstp.
    server.Run(send, 0);
    ASSERT_EQ(server.entrylist.Count(), 2);
    EXPECT_EQ(server.entryorigin, tscriptorigin::remotesstp);
    server.peeraddress = "127.0.0.1";
    // The origin was fixed when the request was handled; a later change of peeraddress does not
    // alter it.
    EXPECT_EQ(server.entryorigin, tscriptorigin::remotesstp);
    server.Run(send, 0);
    EXPECT_EQ(server.entryorigin, tscriptorigin::localsstp);
    server.peeraddress.clear();
    EXPECT_EQ(server.entryorigin, tscriptorigin::localsstp);
    // A direct request is this machine's.
    server.peeraddress = "10.9.9.9";
    server.replywindow = 7;
    server.Run(send, 1);
    EXPECT_EQ(server.entryorigin, tscriptorigin::localsstp);
    server.peeraddress = "10.9.9.9";
    // Back in TCP mode, the same remote address gives remotesstp again.
    server.Run(send, 0);
    EXPECT_EQ(server.entryorigin, tscriptorigin::remotesstp);
}

}  // namespace
