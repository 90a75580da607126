// velmor.exe's network services as a user and a peer meet them: a mail check or a headline sense
// chosen in the menu whose server name is looked up at a name server that never answers, a peer's
// request meanwhile, and Ctrl+Q during the service.
#include "tests/host/velmorsuite.h"
#include "tests/net/blackholeresolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
