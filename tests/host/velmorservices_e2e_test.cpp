// velmor.exe's network services as a user and a peer meet them: a mail check or a headline sense
// chosen in the menu whose server name is looked up at a name server that never answers, a peer's
// request meanwhile, and Ctrl+Q during the service. Against real servers (dovecot, the time server
// and the HTTP peer their scripts start): Ctrl+Q during each service's talk or download, and a
// package dropped while a flow runs.
#include "tests/host/velmorsuite.h"
#include "tests/net/blackholeresolver.h"
#include "tests/net/httppeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/olvar.h"

namespace {

using namespace velmorhosting;
using sstppeer::Exchange;

const char* const kConflict = "SSTP/0.0 409 Conflict\r\n\r\n";

void Press(WORD key)
{
    Keys({{key, true}, {key, false}});
}

int MenusShown()
{
    int shown = 0;
    for (const twindowseen& seen : WindowsOf(0))
        shown += seen.visible && seen.classname == "#32768";
    return shown;
}

// The menu by Esc on the first character, then each key once the menu (or submenu) it is meant
// for shows. On a loaded machine the first Esc can come while the host is between its activation
// and its focus: a second one, once the window holds the keys, only when no menu came.
bool ChooseInMenu(thost& host, const std::vector<WORD>& keys)
{
    if (!TakeKeys(host.window))
        return false;
    Press(VK_ESCAPE);
    if (!WaitFor([] { return MenusShown() == 1; }, 3000) && MenusShown() == 0 && TakeKeys(host.window))
        Press(VK_ESCAPE);
    for (size_t i = 0; i < keys.size(); ++i) {
        const int menus = int(i) + 1;
        if (!WaitFor([menus] { return MenusShown() == menus; }, 5000))
            return false;
        Sleep(300);
        Press(keys[i]);
    }
    return true;
}

class VelmorServicesTest : public thostsuite {};

// A service's server name never resolves: the resolver waits 30 s for a name server that takes
// the query and never answers. While the lookup hangs, the host answers a peer (refused: a
// service runs); Ctrl+Q then ends the host at once, without waiting for the lookup, and after
// its goodbye the ghost hears nothing of the service the end cut short. The mail check, and the
// headline sense of a site (a plug-in with the test headline module) downloaded directly.
TEST_F(VelmorServicesTest, AServiceWhoseNameNeverResolvesLeavesTheHostServingAndEndsSilentlyWithIt)
{
    blackhole::tresolver resolver;
    if (!resolver.Ready())
        GTEST_SKIP() << resolver.why;
    struct tcase {
        const char* name;
        const char* event;  // the service's events begin so
        std::vector<WORD> keys;
    };
    const tcase cases[] = {
        {"mail", "OnBIFF", {'M'}},
        {"headline", "OnHeadlinesense", {'H', 'N'}},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = resolver.Swallowed();
        tprogramfolder program(std::string("velmor-lookup") + c.name);
        const std::string event = c.event;
        program.module->SetTable(std::string(kTable) + "[" + event + "Begin]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]begin\\e\n" +
                                 "[" + event + "Failure]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]failed\\e\n");
        program.folder.Write("profile\\mainform.txt",
                             "mailhost0," + std::string(blackhole::kHost) + ":110\r\nmailusername0,tester\r\n");
        std::filesystem::create_directories(program.folder.File("plugin\\news"));
        program.folder.Write("plugin\\news\\descript.txt", "name,News\r\nurl,http://www.blackhole.test/top.html\r\n");
        TestModule plugin("testheadline", program.folder.File("plugin\\news"), "news.dll");
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();

        ASSERT_TRUE(ChooseInMenu(host, c.keys)) << "no menu";
        ASSERT_TRUE(WaitFor([&] { return resolver.Swallowed() > before; }, 15000))
            << "the server's name was not looked up\n" << program.Received();
        EXPECT_EQ(Exchange(kLocal, kPort, Send("\\0\\s[8]meanwhile\\e")), kConflict);
        EXPECT_EQ(program.Received().find(event + "Failure"), std::string::npos) << program.Received();

        ASSERT_TRUE(TakeKeys(host.window));
        Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
        EXPECT_EQ(host.ExitCode(20000), 0u) << "Ctrl+Q did not end the host";
        const std::string heard = program.Received();
        const size_t goodbye = heard.find("Event: OnClose\r\n");
        ASSERT_NE(goodbye, std::string::npos) << heard;
        EXPECT_NE(heard.find("Event: " + event + "Begin\r\n"), std::string::npos) << heard;
        EXPECT_EQ(heard.find(event, goodbye), std::string::npos) << heard;
    }
}

}  // namespace

namespace {

using namespace velmorhosting;

// About four seconds of "\w9".
std::string Talk(const std::string& text)
{
    std::string talk = "\\h\\s[0]" + text;
    for (int i = 0; i < 9; ++i)
        talk += "\\w9";
    return talk;
}

std::string Answer(const std::string& event, const std::string& script)
{
    return "[" + event + "]\nSHIORI/2.5 200 OK\nSentence: " + script + "\n";
}

// A ghost that talks about what the services tell it, as a real one does: each of their events
// answered with a line (but the one the test answers itself).
std::string ServiceAnswers(const std::string& but = std::string())
{
    std::string table;
    for (const std::string event :
         {"OnBIFFBegin", "OnBIFFComplete", "OnBIFFFailure", "OnSNTPBegin", "OnSNTPCompare", "OnSNTPFailure", "OnInstallBegin",
          "OnInstallComplete", "OnInstallFailure", "OnFileDropping", "OnUpdateBegin", "OnUpdateReady", "OnUpdate.OnDownloadBegin",
          "OnUpdate.OnMD5CompareBegin", "OnUpdate.OnMD5CompareComplete", "OnUpdateComplete", "OnUpdateFailure",
          "OnHeadlinesenseBegin", "OnHeadlinesense.OnFind", "OnHeadlinesenseComplete", "OnHeadlinesenseFailure", "OnNetworkHeavy"})
        if (event != but)
            table += Answer(event, "\\h\\s[0]" + event + "\\e");
    return table;
}

// The events of every network flow and of the install.
const char* const kServiceEvents[] = {"Event: OnBIFF", "Event: OnSNTP", "Event: OnInstall", "Event: OnFileDrop",
                                      "Event: OnUpdate", "Event: OnHeadlinesense", "Event: OnNetworkHeavy"};

std::string UpdateLine(const std::string& path, const std::string& bytes)
{
    return path + '\x01' + Md5OfBlock(bytes.data(), bytes.size()) + '\x01' + "\r\n";
}

// A program folder for the services against the servers the test's runner started: the mail
// account at dovecot, the time server, the ghost's home at the HTTP peer (under the folder
// given) and a headline site whose page comes late, through four slow redirections.
void ServicesAgainstServers(tprogramfolder& program, const std::string& mailport, const std::string& home)
{
    program.folder.Write("profile\\mainform.txt", "mailhost0,127.0.0.1:" + mailport +
                                                      "\r\nmailusername0,tester\r\nmailpassword0,s3cret-pw\r\nsntphost," +
                                                      httppeer::Env("VELMOR_SNTP_SERVER") + "\r\n");
    std::filesystem::create_directories(program.folder.File("plugin\\news"));
    program.folder.Write("plugin\\news\\descript.txt", "name,News\r\nurl,http://127.0.0.1:" + httppeer::Port() +
                                                           "/slowredirect/4/quitnews/page.html\r\n");
    httppeer::WriteServed("quitnews\\page.html", "* first\r\n* second\r\n");
    httppeer::WriteServed(home + "\\a.txt", "new a");
    httppeer::WriteServed(home + "\\b.txt", "new b");
    httppeer::WriteServed(home + "\\updates2.dau", UpdateLine("a.txt", "new a") + UpdateLine("b.txt", "new b"));
}

bool ServersStarted(std::string& why)
{
    if (httppeer::Env("VELMOR_POP3_PORT").empty() || httppeer::Port().empty() || httppeer::Env("VELMOR_SNTP_SERVER").empty()) {
        why = "run through pop3_test.sh, http_test.sh and sntp_test.sh";
        return false;
    }
    return true;
}

class VelmorServersTest : public thostsuite {};

// The user presses Ctrl+Q while the ghost talks about a service, or while a service downloads:
// the goodbye is the last word. The flow's wait ends with it, the flow tells the ghost nothing
// more (though the ghost would answer every later event), and the host ends. One row a flow,
// each against its real server (dovecot, the time server, the HTTP peer) or by a real drop.
TEST_F(VelmorServersTest, AQuitDuringAServiceIsTheLastWord)
{
    std::string why;
    if (!ServersStarted(why))
        GTEST_SKIP() << why;
    const std::string bye = "\\h\\s[0]bye\\-";
    std::string longbye = "\\h\\s[0]bye";
    for (int i = 0; i < 11; ++i)
        longbye += "\\w9";
    longbye += "\\-";
    // A goodbye that asks for a time check ("\\7") while it talks.
    std::string timebye = "\\h\\s[0]bye\\7";
    for (int i = 0; i < 11; ++i)
        timebye += "\\w9";
    timebye += "\\-";
    struct tcase {
        const char* name;
        std::vector<WORD> keys;  // in the menu; none: the package is dropped
        std::string talk;        // the event whose talk (or whose download) Ctrl+Q comes into; none:
                                 // Ctrl+Q at once
        std::string answer;      // the ghost's answer to that event
        std::string goodbye;
        std::string home;        // the update's home below the HTTP peer: its files are in its last folder
    };
    const tcase cases[] = {
        {"mail, in its begin talk", {'M'}, "OnBIFFBegin", Talk("mail"), bye, "q1"},
        {"time, in its begin talk", {'T'}, "OnSNTPBegin", Talk("time"), bye, "q1"},
        {"install, in its begin talk", {}, "OnInstallBegin", Talk("install"), bye, "q1"},
        {"update, in a file's talk", {'N'}, "OnUpdate.OnDownloadBegin", Talk("file"), bye, "q2"},
        // A file of this home comes after four answers each 0.7 s late: it is still on its way
        // when Ctrl+Q comes, and arrives while the goodbye talks. The ghost says nothing to the
        // file's begin, so that the download starts at once.
        {"update, in a download", {'N'}, "OnUpdate.OnDownloadBegin", "", longbye, "slowredirect/3/q3"},
        {"headline, in its download", {'H', 'N'}, "OnHeadlinesenseBegin", "\\h\\s[0]news\\e", longbye, "q1"},
        // A flow asked for after the Quit does not begin.
        {"time, asked by the goodbye", {}, "", "", timebye, "q1"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.name);
        tprogramfolder program("velmor-quitservice");
        const size_t slash = c.home.rfind('/');
        ServicesAgainstServers(program, httppeer::Env("VELMOR_POP3_PORT"), slash == std::string::npos ? c.home : c.home.substr(slash + 1));
        program.module->SetTable("!version SHIORI/2.5\n" + Answer("OnBoot", "\\h\\s[0]hello\\e") + Answer("OnClose", c.goodbye) +
                                 "[homeurl]\nSHIORI/2.0 200 OK\nString: http://127.0.0.1:" + httppeer::Port() + "/" + c.home + "/\n" +
                                 "[sakura.updatebuttoncaption]\nSHIORI/2.5 200 OK\nString: update(&N)\n" +
                                 (c.talk.empty() ? std::string() : Answer(c.talk, c.answer)) + ServiceAnswers(c.talk));
        TestModule plugin("testheadline", program.folder.File("plugin\\news"), "news.dll");
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();

        if (!c.talk.empty()) {
            if (c.keys.empty()) {
                ASSERT_TRUE(DropOn(host, BinaryPath("archives/packages/ghost.zip")));
            } else {
                ASSERT_TRUE(ChooseInMenu(host, c.keys)) << "no menu";
            }
            ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: " + c.talk + "\r\n") != std::string::npos; }, 20000))
                << program.Received();
            // Into the talk, or into the download.
            Sleep(c.answer.find("\\w9") != std::string::npos ? 800 : 300);
        }
        ASSERT_TRUE(TakeKeys(host.window));
        Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
        EXPECT_EQ(host.ExitCode(40000), 0u) << "the host runs on after Ctrl+Q\n" << program.Received();
        const std::string heard = program.Received();
        const size_t goodbye = heard.find("Event: OnClose\r\n");
        ASSERT_NE(goodbye, std::string::npos) << heard;
        for (const char* event : kServiceEvents)
            EXPECT_EQ(heard.find(event, goodbye), std::string::npos) << event << " after the goodbye:\n" << heard.substr(goodbye);
        // Nothing of an install is left half done.
        EXPECT_FALSE(std::filesystem::exists(program.folder.File("temp\\install"))) << "staging folder left";
        if (std::filesystem::exists(program.folder.File("ghost\\fresh"))) {
            EXPECT_TRUE(std::filesystem::exists(program.folder.File("ghost\\fresh\\ghost\\master\\descript.txt")));
        }
    }
}

// A goodbye that ends without "\\-" leaves the host running: the Quit is over, and a mail check
// chosen then is told to the ghost as ever.
TEST_F(VelmorServersTest, AfterACancelledQuitTheServicesSpeakAgain)
{
    std::string why;
    if (!ServersStarted(why))
        GTEST_SKIP() << why;
    tprogramfolder program("velmor-quitcancelled");
    ServicesAgainstServers(program, httppeer::Env("VELMOR_POP3_PORT"), "q1");
    program.module->SetTable("!version SHIORI/2.5\n" + Answer("OnBoot", "\\h\\s[0]hello\\e") +
                             Answer("OnClose", "\\h\\s[0]not yet\\e") + ServiceAnswers());
    thost host(program.Exe());
    ASSERT_TRUE(Ready(host, program));
    program.module->ClearLogs();
    ASSERT_TRUE(TakeKeys(host.window));
    Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
    ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: OnClose\r\n") != std::string::npos; }, 15000));
    ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0; }, 15000)) << "the goodbye does not end";
    ASSERT_TRUE(ChooseInMenu(host, {'M'})) << "no menu";
    EXPECT_TRUE(WaitFor([&] { return program.Received().find("Event: OnBIFFComplete\r\n") != std::string::npos; }, 30000))
        << program.Received();
    EXPECT_TRUE(host.Running());
}

// A package dropped while a mail check waits for its server (a peer that never answers), and one
// dropped while an install's begin talk plays: each is refused as a ghost change is then. The
// ghost hears nothing of it, and nothing of it is installed.
bool AcceptsDrops(HWND window)
{
    return (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

TEST_F(VelmorServersTest, AFileDroppedWhileAFlowRunsIsRefused)
{
    std::string why;
    if (!ServersStarted(why))
        GTEST_SKIP() << why;
    struct tcase {
        const char* name;
        std::vector<WORD> keys;  // the flow chosen in the menu; none: a first package dropped
        std::string running;     // heard once the flow runs
        int installs;            // "OnInstallBegin" heard in all
    };
    const tcase cases[] = {
        {"mail check", {'M'}, "Event: OnBIFFBegin\r\n", 0},
        {"install", {}, "Event: OnInstallBegin\r\n", 1},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.name);
        tprogramfolder program("velmor-dropduringflow");
        ServicesAgainstServers(program, httppeer::Env("VELMOR_POP3_SILENT"), "q1");
        program.module->SetTable(std::string(kTable) + Answer("OnInstallBegin", Talk("install")) + ServiceAnswers("OnInstallBegin"));
        thost host(program.Exe());
        ASSERT_TRUE(Ready(host, program));
        program.module->ClearLogs();

        if (c.keys.empty()) {
            ASSERT_TRUE(DropOn(host, BinaryPath("archives/packages/ghost.zip")));
        } else {
            ASSERT_TRUE(ChooseInMenu(host, c.keys)) << "no menu";
        }
        ASSERT_TRUE(WaitFor([&] { return program.Received().find(c.running) != std::string::npos; }, 20000)) << program.Received();
        Sleep(800);
        // The user sees the refusal before letting go: the window takes no drops meanwhile.
        EXPECT_FALSE(AcceptsDrops(host.window));
        ASSERT_TRUE(DropOn(host, BinaryPath("archives/packages/plugin.zip")));
        // The first install goes on to its end, and the window takes drops again; the mail check
        // would wait 20 s for its peer.
        if (c.keys.empty()) {
            ASSERT_TRUE(WaitFor([&] { return program.Received().find("Event: OnInstallComplete\r\n") != std::string::npos; }, 30000))
                << program.Received();
            EXPECT_TRUE(WaitFor([&] { return AcceptsDrops(host.window); }, 15000));
        }
        // The drop was posted before the keys, and a window takes posted messages first: by the
        // goodbye the host has had the drop in hand.
        ASSERT_TRUE(TakeKeys(host.window));
        Keys({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}});
        EXPECT_EQ(host.ExitCode(40000), 0u);
        const std::string heard = program.Received();
        EXPECT_NE(heard.find("Event: OnClose\r\n"), std::string::npos) << heard;
        EXPECT_EQ(CountOf(heard, "Event: OnInstallBegin\r\n"), c.installs) << heard;
        EXPECT_EQ(heard.find("plugin.zip"), std::string::npos) << heard;
        EXPECT_FALSE(std::filesystem::exists(program.folder.File("plugin\\plug"))) << "the refused package was installed";
    }
}

}  // namespace
