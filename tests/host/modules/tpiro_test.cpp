/*
 * Tests tpiro, which loads piro.dll from a ghost's master folder or else from the program's data
 * folder, reports its version, and relays second, minute and file-drop events, returning the
 * module's script. Each test places a TestModule whose table sets the answers, version and faults,
 * then runs a tpiro inside a scope. Construction loads the module and destruction releases it, so
 * the call log is read only after the scope closes.
 */
#include "host/modules/tpiro.h"

#include <gtest/gtest.h>

#include "tests/host/modules/modulehosttesting.h"

namespace {

using modulehost_testing::GhostTree;
using modulehost_testing::NoSlash;
using modulehost_testing::RecordingSite;
using testing_support::TestModule;

// Turns a number into a window handle so tests can see that number arrive in the load text.
HWND Window(intptr_t n)
{
    return reinterpret_cast<HWND>(n);
}

class PiroTest : public ::testing::Test {
protected:
    // With the tree root as program folder, the data-folder fallback is looked for inside the test
    // tree.
    PiroTest() { site.program_folder = tree.Root(); }
    GhostTree tree;
    RecordingSite site;
    // Built from tree, which is declared above it and so is constructed first.
    std::string master = tree.Folder("ghost\\g\\ghost\\master");
};

TEST_F(PiroTest, LoadsFromTheMasterFolderAndAnswers)
{
    TestModule piro("testpiro", NoSlash(master), "piro.dll");
    piro.SetTable("[onsecondchanged]\n\\0sec\\e\n[onminutechanged]\n\\0min\\e\n[onfiledrop]\n\\0drop\\e\n");
    {
        tpiro host(master, Window(1234), Window(5678), site);
        EXPECT_TRUE(host.Loaded());
        EXPECT_EQ(host.Version(), 20);
        // The load text is the folder, then each handle in decimal, each ended by CRLF.
        EXPECT_EQ(piro.Received(), master + "\r\n1234\r\n5678\r\n");
        EXPECT_EQ(host.OnSecondChanged(), "\\0sec\\e");
        EXPECT_EQ(host.OnMinuteChanged(), "\\0min\\e");
        EXPECT_EQ(host.OnFileDrop("C:\\a b\\c.txt"), "\\0drop\\e");
        // Received accumulates. The dropped path follows unquoted despite its space, with no line
        // end.
        EXPECT_EQ(piro.Received(), master + "\r\n1234\r\n5678\r\nC:\\a b\\c.txt");
    }
    const std::vector<std::string> calls = piro.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "unload");
    EXPECT_EQ(calls.back(), "detach");
    EXPECT_EQ(piro.CountCalls("unexpected"), 0);
}

TEST_F(PiroTest, FallsBackToTheDataFolder)
{
    const std::string data = tree.Folder("data");
    TestModule piro("testpiro", NoSlash(data), "piro.dll");
    {
        tpiro host(master, Window(1), Window(2), site);
        EXPECT_TRUE(host.Loaded());
        // The module still hears of the ghost's folder.
        EXPECT_EQ(piro.Received(), master + "\r\n1\r\n2\r\n");
    }
    // Cleared so that Received shows only the next host's load text.
    piro.ClearLogs();
    // A ghost folder that does not exist: the data folder stands in for it too.
    tpiro host(master + "missing\\", Window(1), Window(2), site);
    EXPECT_TRUE(host.Loaded());
    EXPECT_EQ(piro.Received(), data + "\r\n1\r\n2\r\n");
}

TEST_F(PiroTest, VersionsAndFaultsThatLeaveItUnloaded)
{
    // PIRO/1.0 reads as 10 and PIRO/0.5 as 5. A table with no version line answers 20.
    const struct {
        const char* built;
        const char* table;
        int version;
        bool loaded;
        bool load_called;
    } cases[] = {
        {"testpiro", "!version PIRO/1.0", 10, true, true},
        // Below 1.0 no load entry is bound: the module is let go.
        {"testpiro", "!version PIRO/0.5", 5, false, false},
        {"testpiro", "!version PIRO", 0, false, false},
        {"testpiro", "!fault getversion", 0, false, false},
        {"testpiro", "!fault load", 20, false, true},
        // No getversion at all.
        {"testmakoto", "", 0, false, false},
    };
    // A fresh tree and site for each case, so nothing left by one case is found by the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.built) + " / " + c.table);
        GhostTree each;
        const std::string m = each.Folder("ghost\\g\\ghost\\master");
        TestModule piro(c.built, NoSlash(m), "piro.dll");
        piro.SetTable(c.table);
        RecordingSite each_site;
        each_site.program_folder = each.Root();
        {
            tpiro host(m, Window(1), Window(2), each_site);
            EXPECT_EQ(host.Version(), c.version);
            EXPECT_EQ(host.Loaded(), c.loaded);
            if (!c.loaded) {
                EXPECT_EQ(host.OnSecondChanged(), "");
                EXPECT_EQ(host.OnFileDrop("x"), "");
            }
        }
        // load runs for version 1.0 and up even when it then faults. unload runs only after a
        // successful load.
        EXPECT_EQ(piro.CountCalls("load"), c.load_called ? 1 : 0);
        EXPECT_EQ(piro.CountCalls("unload"), c.loaded ? 1 : 0);
        // Freed exactly once, at creation or at destruction.
        EXPECT_EQ(piro.CountCalls("detach"), 1);
    }
}

TEST_F(PiroTest, FaultingEntriesGiveEmptyScripts)
{
    TestModule piro("testpiro", NoSlash(master), "piro.dll");
    piro.SetTable("!fault onsecondchanged\n!fault onfiledrop\n!fault unload\n[onminutechanged]\nm\n");
    {
        tpiro host(master, Window(1), Window(2), site);
        EXPECT_EQ(host.OnSecondChanged(), "");
        EXPECT_EQ(host.OnFileDrop("f"), "");
        EXPECT_EQ(host.OnMinuteChanged(), "m");
    }
    // One fault each from onsecondchanged, onfiledrop and unload; detach still follows.
    EXPECT_EQ(piro.CountCalls("fault"), 3);
    EXPECT_EQ(piro.CountCalls("detach"), 1);
}

TEST_F(PiroTest, NoModuleAnywhere)
{
    // With no piro.dll in either folder the host stays unloaded and every event answers empty.
    tpiro host(master, Window(1), Window(2), site);
    EXPECT_FALSE(host.Loaded());
    EXPECT_EQ(host.OnSecondChanged(), "");
    EXPECT_EQ(host.OnMinuteChanged(), "");
    EXPECT_EQ(host.OnFileDrop("x"), "");
}

}  // namespace
