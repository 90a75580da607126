// velmor.exe's network update for real, chosen in its menu by a right click and keys, against the
// Python peer http_test.sh starts, with a second act arriving while the update runs.
#include "tests/host/velmorsuite.h"
#include "tests/host/velmormenuinput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/olvar.h"
#include "tests/net/httppeer.h"

namespace {

using namespace velmorhosting;

std::string Line(const std::string& path, const std::string& bytes)
{
    return path + '\x01' + Md5OfBlock(bytes.data(), bytes.size()) + '\x01' + "\r\n";
}

class VelmorUpdateTest : public thostsuite {};

// The ghost answers the first file's "OnUpdate.OnDownloadBegin" with a change to the next ghost,
// while its update runs. The change is refused: every file of its list goes into its own folder,
// none into the other ghost's, the other ghost is told nothing of it, and the ghost stays.
TEST_F(VelmorUpdateTest, AGhostChangeAskedDuringTheUpdateLeavesEveryFileInTheUpdatedGhost)
{
    ASSERT_FALSE(httppeer::Port().empty()) << "run through http_test.sh";
    tprogramfolder program("velmor-updatechange");
    program.module->SetTable(std::string(kTable) +
                             "[homeurl]\nSHIORI/2.0 200 OK\nString: http://127.0.0.1:" + httppeer::Port() + "/g1/\n"
                             // The update item would share the usage-rate item's key U.
                             "[sakura.updatebuttoncaption]\nSHIORI/2.5 200 OK\nString: update(&N)\n"
                             "[OnUpdate.OnDownloadBegin]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]change\\+\\e\n");
    AddGhost(program, "other", "Other", "Otherpip");
    // The other ghost asks for no change of its own.
    program.folder.Write("ghost\\other\\ghost\\master\\shiori.table", kTable);
    const std::string otherlog = "ghost\\other\\ghost\\master\\shiori.log";
    httppeer::WriteServed("g1\\a.txt", "new a");
    httppeer::WriteServed("g1\\b.txt", "new b");
    httppeer::WriteServed("g1\\shell\\zz\\u3.txt", "shell file");
    httppeer::WriteServed("g1\\updates2.dau", Line("a.txt", "new a") + Line("b.txt", "new b") + Line("shell/zz/u3.txt", "shell file"));

    thost host(program.Exe());
    // The first start of a session may find wine cold: a generous wait.
    ASSERT_TRUE(host.WaitListed(120000));
    ASSERT_TRUE(Ready(host, program)) << [&] {
        std::string seen = "running " + std::to_string(host.Running()) + "\n";
        for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
            seen += w.classname + " '" + w.title + "' visible=" + std::to_string(w.visible) + "\n";
        return seen + program.Received();
    }();
    program.module->ClearLogs();
    ASSERT_TRUE(TakeKeys(host.window));
    POINT at{};
    ASSERT_TRUE(PointOn(host.window, at)) << "no point of the character is hit";
    RightClickAt(at);
    ASSERT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "the right click opened no menu";
    Keys({{'N', true}, {'N', false}});

    // Told to whichever ghost runs at its end.
    ASSERT_TRUE(WaitFor(
        [&] {
            return (program.Received() + program.folder.Read(otherlog)).find("Event: OnUpdateComplete\r\n") != std::string::npos;
        },
        30000));
    const std::string mine = program.folder.File("ghost\\tovani\\");
    const std::string other = program.folder.File("ghost\\other\\");
    EXPECT_EQ(httppeer::ReadFile(mine + "ghost\\master\\a.txt"), "new a");
    EXPECT_EQ(httppeer::ReadFile(mine + "ghost\\master\\b.txt"), "new b");
    EXPECT_EQ(httppeer::ReadFile(mine + "shell\\zz\\u3.txt"), "shell file");
    for (const char* file : {"ghost\\master\\a.txt", "ghost\\master\\b.txt", "shell\\zz\\u3.txt", "ghost\\master\\updates2.bak"})
        EXPECT_FALSE(std::filesystem::exists(other + file)) << file;
    EXPECT_NE(program.Received().find("Reference1: a.txt,b.txt,u3.txt\r\n"), std::string::npos)
        << program.Received();
    EXPECT_EQ(program.folder.Read(otherlog).find("OnUpdate"), std::string::npos) << program.folder.Read(otherlog);
    EXPECT_EQ(TableValue(host.id + ".name"), "Tovani");
    ASSERT_TRUE(host.Running());
}

}  // namespace
