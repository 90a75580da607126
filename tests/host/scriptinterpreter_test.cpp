/*
 * Tests tscriptplayer by playing scripts against a trecordingstage. The stage logs each visible
 * effect as a short string, such as "0:a" for a character in scope 0 or "surface1:10" for a
 * surface change, and lets tests set its clock, keys, sound state and answers. RunScript plays a
 * script and returns how many steps that took. The other tests step the player by hand, a timer
 * tick then a message, to watch waits hold and release.
 */
#include "host/scriptinterpreter.h"

#include <gtest/gtest.h>

#include "tests/host/recordingstage.h"

namespace {

using V = std::vector<std::string>;

// The alias smile lists surfaces 5 and 6 for scope 0, and random_pick 1 selects index 1, so
// \s[smile] shows 6. The entry greet holds "hi" for \j[greet].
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
    // Some worked readings. \_u takes hex with or without 0x, so 0x00e9 and e9 both give 233. \m
    // turns the non-number x into 0. \i[200] and \i[x] show nothing. \j[greet] starts the entry as
    // a new script, hence the second clear. \-a ends in quit and \x ends in clickwait, neither
    // reaching end.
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
        {"\\_m[41]\\_u[0x00e9]\\_u[e9]", {"clear", "hideballoon1", "0:A", "0:U+233", "0:U+233", "end"}},
        {"a\x01\x03" "b", {"clear", "hideballoon1", "0:a", "0:b", "end"}},
        {"\\q0[id0][Yes]\\q1[http://x/][Web]",
         {"clear", "hideballoon1", "choice0:0:id0:Yes", "choice0:1:http://x/:Web", "end"}},
        {"\\i[3]\\i[200]\\i[x]", {"clear", "hideballoon1", "anim0:3", "end"}},
        {"\\m[1024,2,x]", {"clear", "hideballoon1", "post:1024,2,0", "end"}},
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
    };
    // The script is printed with each failure to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(Effects(c.script), c.effects) << c.script;
}

TEST(ScriptInterpreter, RemoteScriptsCannotQuitOrOpen)
{
    const std::string script = "\\j[http://example/]\\j[file://x.exe]a\\-b";
    // From a remote origin, both \j targets and the quit are dropped, so b still plays and end is
    // reached. From a local origin all three act, and nothing plays after quit.
    EXPECT_EQ(Effects(script, tscriptorigin::remotesstp), (V{"clear", "hideballoon1", "0:a", "0:b", "end"}));
    EXPECT_EQ(Effects(script, tscriptorigin::localsstp),
              (V{"clear", "hideballoon1", "open:http://example/", "file:x.exe", "0:a", "quit"}));
}

// A step shows at most one character; scope changes, surfaces, choices and waits continue.
TEST(ScriptInterpreter, OneCharacterPerStep)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // The first step runs \0, \s[2] and a. Then b takes one step and the end takes another, for 3.
    EXPECT_EQ(RunScript(player, stage, "\\0\\s[2]ab\\e"), 3);
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
    // After the end the player is idle and the stage is no longer busy.
    EXPECT_FALSE(stage.server_busy);
}

TEST(ScriptInterpreter, WaitsFollowTheClock)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // \wN waits N times 50 ms, so \w5 is 250 ms, as the checks at 249 and 250 ms below show.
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
    // Adding MaxWaitMs from here carries the clock past zero, yet the wait still ends exactly
    // MaxWaitMs later, not sooner.
    stage.clock = 0xFFFFFF00u;  // the millisecond clock is about to wrap
    tscriptplayer player(stage);
    player.PlayScript("\\_w[2000000000]a");
    player.StepTimerTick();
    player.StepMessage();
    // The requested 2000000000 ms is cut down to MaxWaitMs.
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
    // \w9 is 9 × 50 = 450 ms, and the 200 characters of the quick section do not each take a step.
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
    // Nine effects come out in one step: clear, hideballoon1, the six characters and end.
    EXPECT_EQ(stage.effects.size(), 9u);
}

TEST(ScriptInterpreter, SynchronizedSpeechShowsEachCharacterTwice)
{
    // Each character shows in both scopes. a goes to scope 0 then 1, and b goes to scope 1 then 0.
    EXPECT_EQ(Effects("\\_sab\\_s"), (V{"clear", "hideballoon1", "0:a", "1:a", "1:b", "0:b", "end"}));
}

TEST(ScriptInterpreter, SoundWaitHoldsThePlayer)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    player.PlayScript("\\_V" "a");
    stage.sound_playing = true;
    // Three ticks while the sound plays leave a unshown.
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
    // The answer stored under _c plays before the rest of the script, so y and z come between
    // communicate:hello and b.
    stage.answers["_c"] = "yz";
    tscriptplayer player(stage);
    RunScript(player, stage, "a\\_c[hello]b");
    EXPECT_EQ(stage.effects, (V{"clear", "hideballoon1", "0:a", "communicate:hello", "0:y", "0:z", "0:b", "end"}));
}

}  // namespace
