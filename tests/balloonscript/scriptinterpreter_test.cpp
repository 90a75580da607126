#include "balloonscript/scriptinterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "balloonscript/variableexpander.h"
#include "tests/balloonscript/variablesourcestandin.h"
#include "tests/balloonscript/recordingstage.h"

namespace {

using V = std::vector<std::string>;

V Effects(const std::string& script, tscriptorigin origin = tscriptorigin::ghost)
{
    trecordingstage stage;
    stage.aliases[0]["smile"] = {"5", "6"};
    stage.random_pick = 1;
    stage.entries["greet"] = "hi";
    tscriptplayer player(stage);
    RunScript(player, stage, script, origin);
    return stage.effects;
}

TEST(ScriptInterpreter, ScriptsAndTheirEffects)
{
    struct Case { std::string script; V effects; };
    const Case cases[] = {
        {"ab\\e", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a", {"clear", "hideballoon1", "0:a", "end"}},  // the end of the text ends as "\e"
        {"\\1x\\0y", {"clear", "hideballoon0", "1:x", "0:y", "end"}},
        {"\\\\\\%\\ ", {"clear", "hideballoon1", "0:\\", "0:%", "0: ", "end"}},
        {"\\\x82\xa0", {"clear", "hideballoon1", "0:\x82\xa0", "end"}},
        {"a\\nb\\n[half]c", {"clear", "hideballoon1", "0:a", "newline0", "0:b", "halfline0", "0:c", "end"}},
        {"\\0\\s[1]\\1\\s[10]a",
         {"clear", "hideballoon1", "surface0:1", "event:OnSurfaceChange", "surface1:10", "event:OnSurfaceChange", "1:a",
          "end"}},
        {"\\1\\s0\\s[3]", {"clear", "hideballoon0", "surface1:10", "event:OnSurfaceChange", "surface1:3",
                            "event:OnSurfaceChange", "end"}},
        {"\\s[smile]\\s[nosuchname]", {"clear", "hideballoon1", "surface0:6", "event:OnSurfaceChange", "surface0:0",
                                        "event:OnSurfaceChange", "end"}},
        {"\\s[-1]", {"clear", "hideballoon1", "hidechar0", "event:OnSurfaceChange", "end"}},
        {"\\_m[41]\\_u[0x00e9]\\_u[00E9]", {"clear", "hideballoon1", "0:A", "0:U+233", "0:U+233", "end"}},
        // Four digits exactly: a shorter or longer code draws nothing.
        {"\\_u[e9]\\_u[0xe9]\\_u[0x0e9]\\_u[000e9]\\_u[0x]\\_u[]", {"clear", "hideballoon1", "end"}},
        {"a\x01\x03" "b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"\\q0[id0][Yes]\\q1[http://x/][Web]",
         {"clear", "hideballoon1", "choice0:0:id0:Yes", "choice0:1:http://x/:Web", "end"}},
        {"\\i[3]\\i[200]\\i[x]", {"clear", "hideballoon1", "anim0:3", "end"}},
        {"\\m[1024,2,x]", {"clear", "hideballoon1", "post:1024,2,0", "end"}},
        // Only application messages: nothing below WM_USER (WM_CLOSE is 16) or above 0xFFFF.
        {"\\m[16,0,0]\\m[1023]\\m[-5]\\m[65536]\\m[49152,3,4]", {"clear", "hideballoon1", "post:49152,3,4", "end"}},
        {"\\_b[missing.png,1,2]a\\_b[p.png]b",
         {"clear", "hideballoon1", "picture:missing.png,1,2", "0:a", "picture:p.png", "0:b", "end"}},
        {"\\b2\\b[-1]", {"clear", "hideballoon1", "balloon0:2", "hideballoon0", "end"}},
        {"\\j[greet]", {"clear", "hideballoon1", "clear", "hideballoon1", "clearballoon0", "0:h", "0:i", "end"}},
        {"\\j[http://example/]", {"clear", "hideballoon1", "open:http://example/", "end"}},
        {"\\j[file://readme.txt]", {"clear", "hideballoon1", "file:readme.txt", "end"}},
        {"\\-a", {"clear", "hideballoon1", "quit"}},  // the host closes; nothing more plays
        {"\\+a", {"clear", "hideballoon1", "ghost:next", "end"}},
        {"\\_v[a.wav]\\x", {"clear", "hideballoon1", "sound:a.wav", "clickwait"}},
        {"\\n[half", {"clear", "hideballoon1", "newline0", "end"}},
        {"\\c", {"clear", "hideballoon1", "clearballoon0", "end"}},
        // Names of sounds and pictures stay inside the ghost's folder.
        {"\\_v[..\\..\\x.wav]\\_v[C:\\x.wav]\\_v[sub\\b.wav]", {"clear", "hideballoon1", "sound:sub\\b.wav", "end"}},
        {"\\_b[..\\p.png,0,0]a", {"clear", "hideballoon1", "0:a", "end"}},
        // Every sound list is checked the way the sound player splits it: at "+" (and ",").
        {"\\8[a.wav+\\windows\\media\\x.wav]\\8[..\\x.wav]\\8[a.wav,b.wav]\\8[a.wav+s\\b.wav]\\8[beep]\\8[]",
         {"clear", "hideballoon1", "soundfiles:a.wav,b.wav", "soundfiles:a.wav+s\\b.wav", "soundfiles:beep", "end"}},
        {"\\8[a.wav,..\\b.wav]\\8[+a.wav]", {"clear", "hideballoon1", "end"}},
        // Animations 0 to 127 only.
        {"\\i[0]\\i[127]\\i[128]\\i[-1]", {"clear", "hideballoon1", "anim0:0", "anim0:127", "end"}},
        // The short "\_u" form inside a caption ends at its own "]": the text after the choice shows.
        {"\\q0[id][\\_u[3042]]xyz\\e",
         {"clear", "hideballoon1", "choice0:0:id:\\_u[3042]", "0:x", "0:y", "0:z", "end"}},
        // "\u" or "\1" anywhere in the first 8 bytes hides the first balloon.
        {"\\s[0]\\uhi", {"clear", "hideballoon0", "surface0:0", "event:OnSurfaceChange", "1:h", "1:i", "end"}},
        {"\\s[0]a\\1hi", {"clear", "hideballoon0", "surface0:0", "event:OnSurfaceChange", "0:a", "1:h", "1:i", "end"}},
        {"\\s[0]ab\\1h", {"clear", "hideballoon1", "surface0:0", "event:OnSurfaceChange", "0:a", "0:b", "1:h", "end"}},
        // "、" and "。" are shown and then wait; control bytes show nothing.
        {"\x81\x41\x81\x42\t\r\n", {"clear", "hideballoon1", "0:\x81\x41", "0:\x81\x42", "end"}},
        {"\\_m[5c]\\_m[0a]\\k", {"clear", "hideballoon1", "0:\\", "0:\n", "0:\\k", "end"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Effects(c.script), c.effects) << c.script;
}

// The origin and folder rules come from the tag table, whatever the handler does.
TEST(ScriptInterpreter, TagTableRules)
{
    struct Case { const char* token; tremoterule remote; tfolderrule folder; };
    const Case cases[] = {
        {"\\-", tremoterule::quitrefused, tfolderrule::none},  {"\\j", tremoterule::linksrefused, tfolderrule::none},
        {"\\_v", tremoterule::allowed, tfolderrule::whole},    {"\\_b", tremoterule::allowed, tfolderrule::firstfield},
        {"\\8", tremoterule::allowed, tfolderrule::soundlist}, {"\\q", tremoterule::allowed, tfolderrule::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindScriptTag(c.token).remote, c.remote) << c.token;
        EXPECT_EQ(FindScriptTag(c.token).folder, c.folder) << c.token;
    }
    EXPECT_EQ(FindScriptTag("\\k").name, nullptr);  // no tag: drawn as text
    EXPECT_EQ(FindScriptTag("ab").name, nullptr);
    EXPECT_STREQ(FindScriptTag("\x81\x42").name, "\x81\x42");
    EXPECT_STREQ(FindScriptTag("\\c").name, "\\c");
    EXPECT_EQ(FindScriptTag("\t").handler, FindScriptTag("\r").handler);  // the control bytes' row
    EXPECT_TRUE(RemoteMayUse("greet", tremoterule::linksrefused));
    EXPECT_FALSE(RemoteMayUse("file://x", tremoterule::linksrefused));
    EXPECT_TRUE(NamesInsideFolder("a.wav+b\\c.wav", tfolderrule::soundlist));
    EXPECT_FALSE(NamesInsideFolder("a.wav+C:\\x.wav", tfolderrule::soundlist));
    EXPECT_FALSE(NamesInsideFolder("a.wav,\\x.wav", tfolderrule::soundlist));
    EXPECT_TRUE(NamesInsideFolder("p.png,..,3", tfolderrule::firstfield));
}

// The tags the cleaning of SSTP scripts removes are a column of the same table; "\9", "\2" and
// "\_i" have rows for it alone and are still drawn as text.
TEST(ScriptInterpreter, TagTableSstpColumn)
{
    for (const char* token : {"\\+", "\\_+", "\\-", "\\9", "\\5", "\\4", "\\3", "\\2", "\\7", "\\6", "\\l",
                              "\\*", "\\_c", "\\_i", "\\i"})
        EXPECT_TRUE(SstpRemovesTag(token)) << token;
    for (const char* token : {"\\j", "\\q", "\\s", "\\k", "\\_I", "a", "\x01", "\\e"})
        EXPECT_FALSE(SstpRemovesTag(token)) << token;
    EXPECT_EQ(FindScriptTag("\\9").handler, FindScriptTag("\\k").handler);
    EXPECT_EQ(Effects("\\9\\2\\_i"), (V{"clear", "hideballoon1", "0:\\9", "0:\\2", "0:\\_i", "end"}));
}

// One reader takes a tag's argument(s) for the interpreter and for the SSTP cleaning.
TEST(ScriptInterpreter, TagArgumentsByForm)
{
    const std::string script = "5[a]x";
    size_t position = 0;
    EXPECT_EQ(ReadTagArguments(targumentform::none, script, position).argument, "");
    EXPECT_EQ(position, 0u);
    const ttagarguments choice = ReadTagArguments(targumentform::choice, script, position);
    EXPECT_EQ(choice.argument, "5");
    EXPECT_EQ(choice.id, "a");
    EXPECT_EQ(choice.caption, "");
    EXPECT_EQ(position, 4u);
    position = 1;
    const ttagarguments bracket = ReadTagArguments(targumentform::characterorbracket, script, position);
    EXPECT_TRUE(bracket.bracket);
    EXPECT_EQ(bracket.argument, "a");
    const ttagarguments character = ReadTagArguments(targumentform::characterorbracket, script, position);
    EXPECT_FALSE(character.bracket);
    EXPECT_EQ(character.argument, "x");
    EXPECT_EQ(position, script.size());
}

TEST(ScriptInterpreter, RemoteScriptsCannotQuitOrOpen)
{
    const std::string script = "\\j[http://example/]\\j[file://x.exe]a\\-b";
    EXPECT_EQ(Effects(script, tscriptorigin::remotesstp), (V{"clear", "hideballoon1", "0:a", "0:b", "end"}));
    EXPECT_EQ(Effects(script, tscriptorigin::localsstp),
              (V{"clear", "hideballoon1", "open:http://example/", "file:x.exe", "0:a", "quit"}));
}

// A script that plays for a remote peer but is no text the peer sent (the module's answer to its
// request, which may echo the peer's references) runs none of the tags the cleaning removes; a
// local peer's and the ghost's own keep them.
TEST(ScriptInterpreter, ARemotePeersScriptRunsNoTagTheCleaningRemovesWhoeverWroteIt)
{
    struct Case { std::string script; tscriptorigin origin; V effects; };
    const Case cases[] = {
        {"a\\+b", tscriptorigin::remotesstp, {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\_+b", tscriptorigin::remotesstp, {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\l\\*\\_c[x]\\3[site]b", tscriptorigin::remotesstp, {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\+b", tscriptorigin::localsstp, {"clear", "hideballoon1", "0:a", "ghost:next", "end"}},
        {"a\\_+b", tscriptorigin::ghost, {"clear", "hideballoon1", "0:a", "ghost:random", "end"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Effects(c.script, c.origin), c.effects) << c.script << " " << static_cast<int>(c.origin);
}

// A stage whose variables expand for real, "%j[name]" from its entries.
struct texpandingstage : trecordingstage, testing_support::tvariablesourcestandin {
    std::string ExpandVariables(const std::string& s) override
    {
        return ::ExpandVariables(s, static_cast<tvariablesource&>(*this));
    }
    std::string FindSstpEntry(const std::string& key) override { return trecordingstage::FindSstpEntry(key); }
};

// What a script does on such a stage with these entries, played as what a peer sent or (`sent`
// false) as the ghost's own script of that origin.
V PlayedWithEntries(const std::string& script, tscriptorigin origin, const std::map<std::string, std::string>& entries,
                    bool sent = true)
{
    texpandingstage stage;
    stage.entries = entries;
    tscriptplayer player(stage);
    if (sent) {
        player.PlaySentScript(script, origin);
        RunScript(player, stage, std::string(), origin);
    } else {
        RunScript(player, stage, script, origin);
    }
    return stage.effects;
}

// What a peer sent runs none of the tags the server removes, whatever the player's own steps join
// out of the cleaned text: the deletion of double blanks, the expansion of "%j" (also inside
// brackets, where "\%" is not protected) and the jump to an entry. The ghost's own scripts keep
// them; an entry they jump to is still the sender's text.
TEST(ScriptInterpreter, SentTextRunsNoRemovedTag)
{
    const std::map<std::string, std::string> entries = {{"plus", "+"}, {"minus", "-"}, {"walk", "\\5"}, {"quit", "x\\  -y"}};
    struct Case { std::string script; V effects; };
    const Case cases[] = {
        {"a\\  -b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\  +b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\_  +b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\  6\\  7\\  l\\  *b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\_  c[x]\\  i[3]\\  3[site]b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\  9\\  2\\_  ib", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a\\_%j[plus]b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"a[\\%j[minus]b", {"clear", "hideballoon1", "0:a", "0:[", "0:b", "end"}},
        {"a\\j[quit]b", {"clear", "hideballoon1", "0:a", "clear", "hideballoon1", "clearballoon0", "0:x", "0:y", "end"}},
    };
    for (tscriptorigin origin : {tscriptorigin::localsstp, tscriptorigin::remotesstp})
        for (const Case& c : cases)
            EXPECT_EQ(PlayedWithEntries(c.script, origin, entries), c.effects) << c.script;
    // The ghost's own script that jumps to a peer's entry: the entry is still what the peer sent.
    for (tscriptorigin origin : {tscriptorigin::ghost, tscriptorigin::localsstp})
        EXPECT_EQ(PlayedWithEntries("a\\j[quit]b", origin, entries, false),
                  (V{"clear", "hideballoon1", "0:a", "clear", "hideballoon1", "clearballoon0", "0:x", "0:y", "end"}))
            << static_cast<int>(origin);
    EXPECT_EQ(Effects("a\\  -b", tscriptorigin::localsstp), (V{"clear", "hideballoon1", "0:a", "quit"}));
    EXPECT_EQ(Effects("a\\+b"), (V{"clear", "hideballoon1", "0:a", "ghost:next", "end"}));
}

// The cleaning removes every "\j" of a sent script that jumps to a web address; a jump to one
// that the player's own steps build (an entry's text in the bracket, a double blank before "[",
// an entry reached by a jump) opens nothing either, in any letter case. The ghost's own "\j" and
// the user's click on a sent choice still open their address; other jumps still play.
TEST(ScriptInterpreter, SentTextOpensNoWebAddressByJump)
{
    const std::map<std::string, std::string> entries = {{"u", "http://example.com/1"},
                                                        {"up", "HTTP://example.com/3"},
                                                        {"blanks", "\\j  [http://example.com/4]z"},
                                                        {"greet", "hi"}};
    const V skipped = {"clear", "hideballoon1", "0:a", "0:b", "end"};
    struct Case { std::string script; V effects; };
    const Case cases[] = {
        {"a\\j[%j[u]]b\\e", skipped},
        {"a\\j  [http://example.com/2]b\\e", skipped},
        {"a\\j[%j[up]]b\\e", skipped},
        {"a\\j[hTtP://example.com/5]b\\e", skipped},
        {"a\\j[blanks]b", {"clear", "hideballoon1", "0:a", "clear", "hideballoon1", "clearballoon0", "0:z", "end"}},
        {"a\\j[greet]b", {"clear", "hideballoon1", "0:a", "clear", "hideballoon1", "clearballoon0", "0:h", "0:i", "end"}},
    };
    for (tscriptorigin origin : {tscriptorigin::localsstp, tscriptorigin::remotesstp})
        for (const Case& c : cases)
            EXPECT_EQ(PlayedWithEntries(c.script, origin, entries), c.effects) << c.script;
    // Not sent: the ghost's own script opens its address, and so does a local peer's (the cleaning
    // leaves no such jump in what it sends).
    for (tscriptorigin origin : {tscriptorigin::ghost, tscriptorigin::localsstp})
        EXPECT_EQ(PlayedWithEntries("a\\j[%j[u]]b", origin, entries, false),
                  (V{"clear", "hideballoon1", "0:a", "open:http://example.com/1", "0:b", "end"}));

    // A choice a local peer sent: the user's click opens its address.
    texpandingstage stage;
    stage.entries = entries;
    tscriptplayer player(stage);
    player.PlaySentScript("\\q0[%j[u]][go]\\e", tscriptorigin::localsstp);
    RunScript(player, stage, std::string(), tscriptorigin::localsstp);
    ASSERT_EQ(player.playerstate, tscriptplayer::choicewait);
    player.SelectChoice("http://example.com/1", "go", tscriptorigin::localsstp);
    EXPECT_EQ(stage.effects.end()[-2], "open:http://example.com/1");
}

// Entries that jump to each other end: a script jumps at most JumpLimit times, also in a quick
// section, which plays on inside one step. The count is the script's own: the next script jumps
// again.
TEST(ScriptInterpreter, JumpsBetweenEntriesEnd)
{
    struct tstage : trecordingstage {
        bool Quitting() override { return pumps > 100000; }
    } stage;
    stage.entries["a"] = "\\j[a]";
    stage.entries["greet"] = "hi";
    tscriptplayer player(stage);
    RunScript(player, stage, "\\_q\\j[a]x", tscriptorigin::localsstp);
    EXPECT_LT(stage.pumps, 100000);
    EXPECT_EQ(std::count(stage.effects.begin(), stage.effects.end(), "clearballoon0"), tscriptplayer::JumpLimit);
    EXPECT_EQ(stage.effects.back(), "end");
    stage.effects.clear();
    RunScript(player, stage, "\\j[greet]", tscriptorigin::localsstp);
    EXPECT_EQ(stage.effects, (V{"clear", "hideballoon1", "clear", "hideballoon1", "clearballoon0", "0:h", "0:i", "end"}));
}

// A step shows at most one character; scope changes, surfaces, choices and waits continue.
TEST(ScriptInterpreter, OneCharacterPerStep)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    EXPECT_EQ(RunScript(player, stage, "\\0\\s[2]ab\\e"), 3);
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
    EXPECT_FALSE(stage.server_busy);
}

TEST(ScriptInterpreter, WaitsFollowTheClock)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    player.PlayScript("\\w5a\\wxb");
    // Each step is run with the fake clock standing still, then moved on by hand.
    auto step = [&] {
        player.StepTimerTick();
        player.StepMessage();
    };
    step();  // "\w5" sets the wait; "a" waits for it
    EXPECT_EQ(stage.effects.back(), "hideballoon1");
    stage.clock += 249;
    step();
    EXPECT_EQ(stage.effects.back(), "hideballoon1");
    stage.clock += 1;
    step();
    EXPECT_EQ(stage.effects.back(), "0:a");
    step();  // "\wx" consumes the "x" and waits 0
    EXPECT_EQ(stage.effects.back(), "0:b");
}

TEST(ScriptInterpreter, HugeWaitIsClampedAndWrapsSafely)
{
    trecordingstage stage;
    stage.clock = 0xFFFFFF00u;  // the millisecond clock is about to wrap
    tscriptplayer player(stage);
    player.PlayScript("\\_w[2000000000]a");
    player.StepTimerTick();
    player.StepMessage();
    EXPECT_EQ(player.waitlength, tscriptplayer::MaxWaitMs);
    stage.clock += tscriptplayer::MaxWaitMs - 1;
    player.StepTimerTick();
    player.StepMessage();
    EXPECT_EQ(stage.effects.back(), "hideballoon1");
    stage.clock += 1;
    player.StepTimerTick();
    player.StepMessage();
    EXPECT_EQ(stage.effects.back(), "0:a");
}

TEST(ScriptInterpreter, QuickSectionPlaysInOneStepButWaitsHold)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    std::string text(200, 'x');
    const int steps = RunScript(player, stage, "\\_q" + text + "\\w9y\\_qz");
    EXPECT_LE(steps, 3);
    EXPECT_GE(stage.pumps, 450);  // the wait of 450 ms was sat out inside the step
    EXPECT_EQ(stage.effects.back(), "end");
}

TEST(ScriptInterpreter, CtrlPlaysOnWithoutTheTimer)
{
    trecordingstage stage;
    stage.ctrl = true;
    tscriptplayer player(stage);
    EXPECT_EQ(RunScript(player, stage, "abcdef"), 1);
    EXPECT_EQ(stage.effects.size(), 9u);
}

TEST(ScriptInterpreter, SynchronizedSpeechShowsEachCharacterTwice)
{
    EXPECT_EQ(Effects("\\_sab\\_s"), (V{"clear", "hideballoon1", "0:a", "1:a", "1:b", "0:b", "end"}));
}

TEST(ScriptInterpreter, SoundWaitHoldsThePlayer)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    player.PlayScript("\\_V" "a");
    stage.sound_playing = true;
    for (int i = 0; i < 3; ++i) {
        player.StepTimerTick();
        player.StepMessage();
    }
    EXPECT_EQ(stage.effects.back(), "hideballoon1");
    stage.sound_playing = false;
    player.StepTimerTick();
    player.StepMessage();
    EXPECT_EQ(stage.effects.back(), "0:a");
}

TEST(ScriptInterpreter, InsertedAnswerPlaysNext)
{
    trecordingstage stage;
    stage.answers["_c"] = "yz";
    tscriptplayer player(stage);
    RunScript(player, stage, "a\\_c[hello]b");
    EXPECT_EQ(stage.effects, (V{"clear", "hideballoon1", "0:a", "communicate:hello", "0:y", "0:z", "0:b", "end"}));
    EXPECT_EQ(stage.communicate_surface, "0,10");  // both characters' surfaces
}

// A click during a click wait inside synchronized speech goes on after the "\x".
TEST(ScriptInterpreter, ClickPassesTheClickWaitOfSynchronizedSpeech)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    RunScript(player, stage, "\\_sa\\xb\\_s\\e");
    EXPECT_EQ(player.playerstate, tscriptplayer::clickwait);
    for (int click = 0; click < 3 && player.playerstate == tscriptplayer::clickwait; ++click) {
        player.StartPlaying();
        for (int i = 0; i < 20 && stage.timer_running; ++i) {
            player.StepTimerTick();
            player.StepMessage();
        }
    }
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
    const V tail(stage.effects.end() - 3, stage.effects.end());
    // The start of playing gives the first character the first turn.
    EXPECT_EQ(tail, (V{"0:b", "1:b", "end"}));
}

// "\a" replaces the script by a random talk; an empty answer ends the script as "\e" does.
TEST(ScriptInterpreter, RandomTalk)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    RunScript(player, stage, "a\\ab");
    EXPECT_EQ(stage.effects, (V{"clear", "hideballoon1", "0:a", "end"}));
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
    EXPECT_FALSE(stage.timer_running);
    EXPECT_TRUE(stage.close_timer);
    player.WaitScriptEnd();  // returns at once
    EXPECT_EQ(stage.pumps, 0);

    trecordingstage talk;
    talk.answers["random"] = "xy";
    tscriptplayer p2(talk);
    RunScript(p2, talk, "a\\ab");
    EXPECT_EQ(talk.effects, (V{"clear", "hideballoon1", "0:a", "clear", "hideballoon1", "0:x", "0:y", "end"}));
}

TEST(ScriptInterpreter, ChoiceCountIsTheLastIndexPlusOne)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    RunScript(player, stage, "\\q1[id][cap]");
    EXPECT_EQ(player.choicecount, 2);
    EXPECT_EQ(player.playerstate, tscriptplayer::choicewait);
}

// "\t" keeps the host busy until the script ends; the end clears it with the other modes.
TEST(ScriptInterpreter, TimeCriticalSectionKeepsTheHostBusy)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    player.PlayScript("\\t\\*ab", tscriptorigin::ghost, true);
    player.StepTimerTick();
    player.StepMessage();
    EXPECT_TRUE(player.modalbusy);
    EXPECT_TRUE(stage.server_busy);
    while (stage.timer_running) {
        player.StepTimerTick();
        player.StepMessage();
        if (stage.timer_running) {
            EXPECT_TRUE(stage.server_busy);
        }
    }
    EXPECT_FALSE(player.modalbusy);
    EXPECT_FALSE(player.nochoicetimeout);
    EXPECT_FALSE(player.notranslate);
    EXPECT_FALSE(stage.server_busy);
}

// A dialog opened while a script plays keeps the host busy after the script ends (whether or not
// the script set "\t"); the host is free once every dialog has closed.
TEST(ScriptInterpreter, AnOpenDialogKeepsTheHostBusyPastTheEndOfAScript)
{
    for (const char* script : {"ab", "\tab"}) {
        SCOPED_TRACE(script);
        trecordingstage stage;
        tscriptplayer player(stage);
        player.PlayScript(script, tscriptorigin::ghost, true);
        player.OpenDialog();
        player.OpenDialog();
        EXPECT_TRUE(stage.server_busy);
        while (stage.timer_running) {
            player.StepTimerTick();
            player.StepMessage();
        }
        EXPECT_EQ(player.playerstate, tscriptplayer::idle);
        EXPECT_TRUE(player.modalbusy);
        EXPECT_TRUE(stage.server_busy);
        player.CloseDialog();
        EXPECT_TRUE(stage.server_busy);
        player.CloseDialog();
        EXPECT_FALSE(player.modalbusy);
        EXPECT_FALSE(stage.server_busy);
    }
}

}  // namespace

namespace {

// A jump to an entry plays it with the rights of the request that brought the entries, whoever
// jumps: the ghost's own script that jumps to a remote peer's entry opens no file through it and
// does not quit; a local sender's entry still opens its file.
TEST(ScriptInterpreter, AJumpedEntryHasItsSendersRights)
{
    for (tscriptorigin sender : {tscriptorigin::remotesstp, tscriptorigin::localsstp}) {
        texpandingstage stage;
        stage.entries["e"] = "\\j[file://x.exe]x\\-y";
        stage.entry_origin = sender;
        tscriptplayer player(stage);
        RunScript(player, stage, "a\\j[e]", tscriptorigin::ghost);
        const V opened = sender == tscriptorigin::localsstp ? V{"file:x.exe"} : V{};
        V effects{"clear", "hideballoon1", "0:a", "clear", "hideballoon1", "clearballoon0"};
        effects.insert(effects.end(), opened.begin(), opened.end());
        effects.insert(effects.end(), {"0:x", "0:y", "end"});
        EXPECT_EQ(stage.effects, effects) << static_cast<int>(sender);
        EXPECT_EQ(player.origin, sender);
    }
}

}  // namespace
