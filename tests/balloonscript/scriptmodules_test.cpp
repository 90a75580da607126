// The script path against a real conversation module: the player's events and the expansion's
// words go through the module host to the test module, which records what it receives.
#include <gtest/gtest.h>

#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "balloonscript/scriptplayer.h"
#include "balloonscript/variableexpander.h"
#include "tests/host/modules/modulehosttesting.h"
#include "tests/balloonscript/recordingstage.h"
#include "tests/balloonscript/variablesourcestandin.h"

namespace {

using modulehost_testing::GhostTree;
using modulehost_testing::RecordingSite;
using testing_support::TestModule;

// The main window's side, reduced to what these tests need: events to the module, words for the
// expansion.
class ModuleStage : public trecordingstage, public testing_support::tvariablesourcestandin {
public:
    // The stage keeps only a reference, so the tai passed in must outlive the stage and any player
    // built on it.
    explicit ModuleStage(tai& host) : host_(host) {}
    std::string RaiseEvent(const std::string& event, const std::vector<std::string>& references) override
    {
        trecordingstage::RaiseEvent(event, references);
        // The event is recorded in the stage's effects first, then sent to the module as an event
        // request; the module's answer comes back as the script to play.
        return host_.SendRequest(EventRequest(event, references));
    }
    std::string ExpandVariables(const std::string& script) override
    {
        // The cast picks the tvariablesource base, so the words the expansion asks for come back
        // to Word and Now below.
        return ::ExpandVariables(script, static_cast<tvariablesource&>(*this));
    }
    std::string CommunicateSentence(const std::string& sentence, const std::string& surface) override
    {
        trecordingstage::CommunicateSentence(sentence, surface);
        // The module gets eight empty references with a count of 0, so only the sentence and the
        // surface carry information.
        const std::string references[8];
        return host_.CommunicateSentence("velmor", sentence, references, 0, surface);
    }
    std::string RandomSentence() override { return host_.RandomSentence(); }
    std::string Word(const std::string& type) override
    {
        // "dms" has its own call; any other type gets a backslash in front, so "mc" is sent as
        // "\mc", which WordVariablesAskTheModuleOncePerOccurrence finds in the module's log.
        return type == "dms" ? host_.DmsWord() : host_.WordByType("\\" + type);
    }
    // A default-built time keeps the expansion independent of the clock.
    LocalTime Now() override { return LocalTime{}; }

private:
    tai& host_;
};

class ScriptModulesTest : public ::testing::Test {
protected:
    GhostTree tree;
    RecordingSite site;
    // Fields are built in declaration order, so master must stay above module, whose folder
    // argument is master with its last character dropped.
    std::string master = tree.Folder("ghost\\master");
    TestModule module{"testshiori", master.substr(0, master.size() - 1), "shiori.dll"};
};

TEST_F(ScriptModulesTest, SurfaceChangesAreToldToTheModule)
{
    tai host(master, "sakura", site);
    // Clearing after the host is built leaves only the requests the script causes in the log, so
    // the count below is 2.
    module.ClearLogs();
    ModuleStage stage(host);
    tscriptplayer player(stage);
    RunScript(player, stage, "\\0\\s[5]\\1\\s[11]a\\e");
    const std::string log = module.Received();
    // "\0\s[5]" gives scope 0 surface 5 while scope 1 still shows 10; "\1\s[11]" then reports 5
    // and 11, one request per change.
    EXPECT_NE(log.find("Event: OnSurfaceChange\r\nReference0: 5\r\nReference1: 10\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Event: OnSurfaceChange\r\nReference0: 5\r\nReference1: 11\r\n"), std::string::npos) << log;
    EXPECT_EQ(module.CountCalls("request"), 2);
}

TEST_F(ScriptModulesTest, ChoiceTimeoutAsksTheModuleAndPlaysItsAnswer)
{
    module.SetTable("[OnChoiceTimeout]\nSHIORI/2.0 200 OK\nSentence: \\0too late\\e\n");
    tai host(master, "sakura", site);
    module.ClearLogs();
    ModuleStage stage(host);
    tscriptplayer player(stage);
    RunScript(player, stage, "\\q0[a][A]\\e");
    // The close timer's tick times out the waiting choice; the module's Sentence becomes the next
    // script.
    player.CloseMessageBoxTick();
    EXPECT_NE(module.Received().find("Event: OnChoiceTimeout\r\nReference0: \\q0[a][A]\\e\r\n"), std::string::npos);
    EXPECT_EQ(player.pendingscript, "\\0too late\\e");
    EXPECT_EQ(stage.choice_result, "timeout");
}

TEST_F(ScriptModulesTest, WordVariablesAskTheModuleOncePerOccurrence)
{
    module.SetTable("[GET Word SHIORI/2.0]\nSHIORI/2.0 200 OK\nWord: apple\n");
    tai host(master, "sakura", site);
    module.ClearLogs();
    ModuleStage stage(host);
    // Each of the two "%mc" sends its own request, so two requests and no cached word.
    EXPECT_EQ(ExpandVariables("%mc and %mc", static_cast<tvariablesource&>(stage)), "apple and apple");
    EXPECT_EQ(module.CountCalls("request"), 2);
    EXPECT_NE(module.Received().find("Type: \\mc\r\n"), std::string::npos);
}

// A module that did not load answers nothing: words expand to nothing, "\\_c" inserts nothing and
// "\\a" ends the script.
TEST(ScriptModules, ModuleThatDidNotLoadGivesEmptyAnswers)
{
    GhostTree tree;
    RecordingSite site;
    const std::string master = tree.Folder("ghost\\master");
    // A file that starts like a library but isn't one makes the load fail.
    tree.Write("ghost\\master\\shiori.dll", "MZ not really a library");
    tai host(master, "sakura", site);
    ASSERT_FALSE(host.Loaded());
    ModuleStage stage(host);
    EXPECT_EQ(ExpandVariables("A%dms B%mc C", static_cast<tvariablesource&>(stage)), "A B C");
    tscriptplayer player(stage);
    RunScript(player, stage, "a\\_c[hi]b\\ac");
    const std::vector<std::string> shown = {"clear", "hideballoon1", "0:a", "communicate:hi", "0:b", "end"};
    EXPECT_EQ(stage.effects, shown);
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
    EXPECT_FALSE(stage.timer_running);
}

}  // namespace
