/*
 * Tests ttranslator, which builds a chain of modules named under the makoto key of alias.txt
 * (makoto.dll by default). It loads each module from the shell or master folder and passes a
 * script through them in order, each one getting the previous one's output. A failing module turns
 * the whole result into ErrorScript, while an empty chain returns the script as given. MakotoList
 * and ShioriName, the alias lookups, are checked directly at the end.
 */
#include "host/modules/ttranslator.h"

#include <gtest/gtest.h>

#include "tests/host/modules/modulehosttesting.h"

namespace {

using modulehost_testing::GhostTree;
using modulehost_testing::NoSlash;
using modulehost_testing::RecordingSite;
using testing_support::TestModule;

class TranslatorTest : public ::testing::Test {
protected:
    GhostTree tree;
    RecordingSite site;
    std::string master = tree.Folder("ghost\\g\\ghost\\master");
    std::string shell = tree.Folder("ghost\\g\\shell\\master");
};

TEST_F(TranslatorTest, NoModulesPassesTheScriptUnchanged)
{
    ttranslator chain(shell, master, site);
    EXPECT_FALSE(chain.Active());
    // Nine bytes with an embedded NUL, built with an explicit length so the NUL and the byte after
    // it are kept; an empty chain must return every byte.
    const std::string script("\\0\x82\xa0\\e\0x", 9);
    EXPECT_EQ(chain.Translate(script), script);
}

TEST_F(TranslatorTest, DefaultModuleFromTheMasterFolder)
{
    TestModule makoto("testmakoto", NoSlash(master), "makoto.dll");
    // The module appends the text after !suffix, here "!".
    makoto.SetTable("!suffix !");
    ttranslator chain(shell, master, site);
    EXPECT_TRUE(chain.Active());
    EXPECT_EQ(chain.Translate("\\0hi\\e"), "\\0hi\\e!");
    EXPECT_EQ(makoto.CountCalls("load " + master), 1);
}

TEST_F(TranslatorTest, ChainOfTwoWorksInOrder)
{
    // Each alias line is a key, then comma-separated names. The shiori line plays no part in the
    // chain.
    tree.Write("ghost\\g\\ghost\\master\\alias.txt", "shiori,shiori.dll\r\nmakoto,first.dll,second.dll\r\n");
    TestModule first("testmakoto", NoSlash(master), "first.dll");
    TestModule second("testmakoto_underscore", NoSlash(master), "second.dll");
    first.SetTable("!prefix A");
    second.SetTable("!prefix B");
    {
        ttranslator chain(shell, master, site);
        EXPECT_EQ(chain.Count(), 2);
        // "x" passes through first, which prefixes A to give "Ax". Then second prefixes B to give
        // "BAx".
        EXPECT_EQ(chain.Translate("x"), "BAx");
        EXPECT_EQ(first.Received(), "x");
        EXPECT_EQ(second.Received(), "Ax");
    }
    // Released in order: each told to unload, then freed.
    EXPECT_EQ(first.Calls(), (std::vector<std::string>{"attach", "load " + master, "execute", "unload", "detach"}));
    // Each module is loaded with the master folder and executed once for the single Translate.
    EXPECT_EQ(second.Calls(), (std::vector<std::string>{"attach", "load " + master, "execute", "unload", "detach"}));
}

TEST_F(TranslatorTest, FailuresGiveTheErrorScript)
{
    // In both cases the second of two modules fails: either its execute faults or it has no
    // execute entry at all.
    const struct {
        const char* second;
        const char* table;
    } cases[] = {
        {"testmakoto", "!fault execute"},
        {"testmakoto_noexecute", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        GhostTree each;
        const std::string m = each.Folder("ghost\\g\\ghost\\master");
        each.Write("ghost\\g\\ghost\\master\\alias.txt", "makoto,one.dll,two.dll\r\n");
        TestModule one("testmakoto", NoSlash(m), "one.dll");
        TestModule two(c.second, NoSlash(m), "two.dll");
        two.SetTable(c.table);
        RecordingSite each_site;
        // The shell folder passed does not exist, so the names come from the master folder's alias
        // file.
        ttranslator chain(m + "none\\", m, each_site);
        EXPECT_EQ(chain.Count(), 2);
        EXPECT_EQ(chain.Translate("\\0hi\\e"), ttranslator::ErrorScript);
        // The chain goes on working for the next script once the module behaves.
        two.SetTable("");
        // Checked only for the build that has an execute entry.
        if (std::string(c.second) == "testmakoto") {
            EXPECT_EQ(chain.Translate("\\0hi\\e"), "\\0hi\\e");
        }
    }
    // ErrorScript is pinned byte for byte, so changing its text means changing this expectation.
    EXPECT_EQ(std::string(ttranslator::ErrorScript),
              "\\t\\0\x81\x69\x83\x67\x83\x89\x83\x93\x83\x58\x83\x8c\x81\x5b\x83\x5e\x93\xe0\x95\x94\x83\x47\x83\x89"
              "\x81\x5b\x81\x6a\\e");
}

TEST_F(TranslatorTest, ModuleWhoseLoadFaultsStaysInTheChain)
{
    TestModule makoto("testmakoto", NoSlash(master), "makoto.dll");
    makoto.SetTable("!fault load\n!suffix .");
    ttranslator chain(shell, master, site);
    // Count stays 1 though load faulted. Once the fault is lifted, its suffix is applied.
    EXPECT_EQ(chain.Count(), 1);
    makoto.SetTable("!suffix .");
    EXPECT_EQ(chain.Translate("a"), "a.");
}

TEST_F(TranslatorTest, TheFirstNameDecidesTheFolder)
{
    // The shell names two modules; only the second lies in the shell folder, so both come from
    // the master folder, where only the second exists.
    tree.Write("ghost\\g\\shell\\master\\alias.txt", "makoto,one.dll,two.dll\r\n");
    // The same file name sits in both folders, each with its own suffix, so the output shows which
    // folder was used.
    TestModule in_shell("testmakoto", NoSlash(shell), "two.dll");
    TestModule in_master("testmakoto", NoSlash(master), "two.dll");
    in_master.SetTable("!suffix M");
    in_shell.SetTable("!suffix S");
    {
        ttranslator chain(shell, master, site);
        EXPECT_EQ(chain.Count(), 1);
        EXPECT_EQ(chain.Translate("x"), "xM");
    }
    EXPECT_EQ(in_shell.CountCalls("attach"), 0);

    // With the first name in the shell folder, the shell folder is used.
    TestModule one("testmakoto", NoSlash(shell), "one.dll");
    one.SetTable("!suffix 1");
    // Now both names resolve in the shell folder: "x" gains 1 from one.dll, then S from the
    // shell's two.dll.
    ttranslator chain(shell, master, site);
    EXPECT_EQ(chain.Count(), 2);
    EXPECT_EQ(chain.Translate("x"), "x1S");
    EXPECT_EQ(one.CountCalls("load " + shell), 1);
}

TEST_F(TranslatorTest, NamesLeavingTheFolderAreSkipped)
{
    // A parent-relative name and an absolute name are dropped; a plain subfolder name is kept.
    tree.Write("ghost\\g\\ghost\\master\\alias.txt", "makoto,..\\evil.dll,C:\\evil.dll,sub\\ok.dll\r\n");
    TestModule evil("testmakoto", NoSlash(tree.Folder("ghost\\g\\ghost")), "evil.dll");
    TestModule ok("testmakoto", NoSlash(tree.Folder("ghost\\g\\ghost\\master\\sub")), "ok.dll");
    ok.SetTable("!suffix ok");
    ttranslator chain(shell, master, site);
    EXPECT_EQ(chain.Count(), 1);
    EXPECT_EQ(chain.Translate("x"), "xok");
    EXPECT_EQ(evil.CountCalls("attach"), 0);
    // Its load is told the module folder, not the subfolder.
    EXPECT_EQ(ok.CountCalls("load " + master), 1);
}

TEST_F(TranslatorTest, MakotoListPrecedence)
{
    // With no alias files the list is the default makoto.dll.
    EXPECT_EQ(MakotoList(shell, master), (std::vector<std::string>{"makoto.dll"}));
    tree.Write("ghost\\g\\ghost\\master\\alias.txt", "makoto,m1.dll,m2.dll\r\n");
    EXPECT_EQ(MakotoList(shell, master), (std::vector<std::string>{"m1.dll", "m2.dll"}));
    // A shell alias file without the key leaves the master's names in force.
    tree.Write("ghost\\g\\shell\\master\\alias.txt", "other,1\r\n");
    EXPECT_EQ(MakotoList(shell, master), (std::vector<std::string>{"m1.dll", "m2.dll"}));
    tree.Write("ghost\\g\\shell\\master\\alias.txt", "makoto,s.dll\r\n");
    // A shell alias file that has the key overrides the master's names.
    EXPECT_EQ(MakotoList(shell, master), (std::vector<std::string>{"s.dll"}));
}

TEST_F(TranslatorTest, ShioriNameFromTheAliasFiles)
{
    const std::string program = tree.Root();
    // With no alias files the default is shiori.dll.
    EXPECT_EQ(ShioriName("ghost\\g", master, program), "shiori.dll");
    tree.Folder("data");
    tree.Write("data\\alias.txt", "shiori,data.dll\r\n");
    // A ghost name with "shell" in it falls back to the program's data folder.
    EXPECT_EQ(ShioriName("ghost\\myshell", master, program), "data.dll");
    // The data folder's alias file is ignored for a ghost name without "shell".
    EXPECT_EQ(ShioriName("ghost\\g", master, program), "shiori.dll");
    tree.Write("ghost\\g\\ghost\\master\\alias.txt", "shiori,own.dll\r\n");
    // The ghost's own alias file wins for both ghost names.
    EXPECT_EQ(ShioriName("ghost\\myshell", master, program), "own.dll");
    EXPECT_EQ(ShioriName("ghost\\g", master, program), "own.dll");
}

}  // namespace
