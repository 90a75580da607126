/*
 * These tests drive tscriptplayer against trecordingstage, which records each visible effect as a
 * string and exposes flags for its timers, busy state and pending answers. Step stands for one
 * step timer tick followed by the step message it posts; each Step shows one character or the
 * script's end. Tests check effects in order, and they set player fields and stage flags directly
 * to reach a state. The close timer's tick, CloseMessageBoxTick, handles choice timeouts and
 * hiding the balloons.
 */
#include "balloonscript/scriptplayer.h"

#include <gtest/gtest.h>

#include "tests/balloonscript/recordingstage.h"

namespace {

using V = std::vector<std::string>;

void Step(tscriptplayer& player)
{
    // The tick only posts; the message does the work, so one Step advances the script once.
    player.StepTimerTick();
    player.StepMessage();
}

TEST(ScriptPlayer, ASecondScriptReplacesTheFirst)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    player.PlayScript("abc");
    Step(player);
    // After "0:a", the new script restarts at position 0, clears again and needs three more steps:
    // "x", "y" and the end.
    player.PlayScript("xy");
    EXPECT_EQ(player.scriptposition, 0u);
    Step(player);
    Step(player);
    Step(player);
    EXPECT_EQ(stage.effects, (V{"clear", "hideballoon1", "0:a", "clear", "hideballoon1", "0:x", "0:y", "end"}));
}

TEST(ScriptPlayer, ClickWaitResumesWhereItStopped)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // "a" is one character and "\x" two, so the click wait stops at position 3; the new script
    // "0123456789" resumes there and shows "3".
    RunScript(player, stage, "a\\xbcd");
    EXPECT_EQ(player.playerstate, tscriptplayer::clickwait);
    EXPECT_TRUE(stage.server_busy);  // a click wait makes the host busy, playing does not
    EXPECT_FALSE(stage.timer_running);
    // A new script during the click wait is read from the old position.
    player.PlayScript("0123456789");
    EXPECT_EQ(player.scriptposition, 3u);
    Step(player);
    EXPECT_EQ(stage.effects.back(), "0:3");
    EXPECT_FALSE(stage.server_busy);

    // A position past the new script's end reads as its end.
    trecordingstage stage2;
    tscriptplayer player2(stage2);
    // The wait stops at 8, past the end of "z", so the next step ends the script at once and the
    // player goes idle.
    RunScript(player2, stage2, "abcdef\\x");
    player2.PlayScript("z");
    Step(player2);
    EXPECT_EQ(stage2.effects.back(), "end");
    EXPECT_EQ(player2.playerstate, tscriptplayer::idle);
}

TEST(ScriptPlayer, EmptyAfterTranslationEndsInsteadOfPlayingForEver)
{
    trecordingstage stage;
    stage.translate = true;
    // A translation that yields nothing must still reach "end" and stop the timer.
    stage.translate_to = "";
    tscriptplayer player(stage);
    RunScript(player, stage, "abc");
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
    EXPECT_FALSE(stage.timer_running);
    EXPECT_EQ(stage.effects.back(), "end");
}

TEST(ScriptPlayer, IgnoredWhileSstpWaitsAndWhenEmpty)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // An empty script causes no effect, and while an SSTP wait is on, a script is dropped without
    // becoming pending.
    player.PlayScript("");
    EXPECT_TRUE(stage.effects.empty());
    stage.sstp_waiting = true;
    player.PlayScript("abc");
    EXPECT_TRUE(stage.effects.empty());
    EXPECT_EQ(player.pendingscript, "");
}

TEST(ScriptPlayer, ModesAreResetByANewScript)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // The trailing true sets notranslate, as the check below shows; four steps carry the player
    // past the tags at the front.
    player.PlayScript("\\_s\\_V\\*\\w9abc", tscriptorigin::ghost, true);
    for (int i = 0; i < 4; ++i)
        Step(player);
    EXPECT_TRUE(player.syncmode);
    EXPECT_TRUE(player.soundwait);
    EXPECT_TRUE(player.nochoicetimeout);
    EXPECT_NE(player.waitlength, 0u);
    EXPECT_TRUE(player.notranslate);
    player.PlayScript("x");
    EXPECT_FALSE(player.syncmode);
    EXPECT_FALSE(player.soundwait);
    EXPECT_FALSE(player.nochoicetimeout);
    EXPECT_EQ(player.waitlength, 0u);
    EXPECT_FALSE(player.notranslate);
}

TEST(ScriptPlayer, DoubleBlanksOutsideBracketsAreDeleted)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // A pair of blanks is removed entirely ("a  b" becomes "ab"), while the pair inside the
    // brackets stays.
    player.PlayScript("a  b\\_l[1,  2]");
    EXPECT_EQ(player.pendingscript, "ab\\_l[1,  2]");
}

TEST(ScriptPlayer, ChoiceWaitsAndTimesOut)
{
    trecordingstage stage;
    stage.answers["OnChoiceTimeout"] = "late";
    tscriptplayer player(stage);
    RunScript(player, stage, "\\q0[a][A]\\e");
    EXPECT_EQ(player.playerstate, tscriptplayer::choicewait);  // the choice outlives its script
    EXPECT_TRUE(stage.server_busy);
    // While a host window is in front the choice never times out.
    stage.foreground = true;
    // With a host window in front, the tick leaves the choice waiting; the next tick without it
    // reports "timeout", raises the event and queues the answer "late".
    player.CloseMessageBoxTick();
    EXPECT_EQ(player.playerstate, tscriptplayer::choicewait);
    stage.foreground = false;
    player.CloseMessageBoxTick();
    EXPECT_EQ(stage.choice_result, "timeout");
    EXPECT_EQ(player.pendingscript, "late");
    const V tail(stage.effects.end() - 4, stage.effects.end());
    EXPECT_EQ(tail, (V{"result:timeout", "event:OnChoiceTimeout", "clear", "hideballoon1"}));
}

// A SEND waits for a choice whenever its script holds "\q", even one that never shows: such a
// script gets "timeout" at its end; a shown choice still waits.
TEST(ScriptPlayer, ASendWaitingForAChoiceThatNeverShowsGetsTimeoutAtTheEnd)
{
    struct Case { const char* script; const char* result; };
    // "\\q0" is an escaped backslash, so no choice shows; in the second case "\e" ends the script
    // before the choice. Both still hold "\q" and get "timeout". A shown choice leaves the result
    // empty while it waits.
    const Case cases[] = {{"\\\\q0[a][A]\\e", "timeout"}, {"a\\e\\q0[a][A]", "timeout"}, {"\\q0[a][A]\\e", ""}};
    for (const Case& c : cases) {
        trecordingstage stage;
        tscriptplayer player(stage);
        player.PlayScript(c.script);
        stage.sstp_waiting = true;
        // The 50-step bound stops the loop if the timer never stops.
        for (int i = 0; i < 50 && stage.timer_running; ++i) {
            player.StepTimerTick();
            player.StepMessage();
        }
        EXPECT_EQ(stage.choice_result, c.result) << c.script;
    }
}

TEST(ScriptPlayer, NoTimeoutWithStar)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // "\*" turns the timeout off, so the close tick leaves the choice waiting.
    RunScript(player, stage, "\\*\\q0[a][A]");
    EXPECT_TRUE(player.nochoicetimeout);
    player.CloseMessageBoxTick();
    EXPECT_EQ(player.playerstate, tscriptplayer::choicewait);
}

TEST(ScriptPlayer, AutoCloseHidesBalloonsUnlessBusy)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    RunScript(player, stage, "a");
    // A modal busy state keeps the close tick from hiding the balloons.
    player.SetModalBusy(true);
    player.CloseMessageBoxTick();
    EXPECT_NE(stage.effects.back(), "hideballoons");
    player.SetModalBusy(false);
    player.CloseMessageBoxTick();
    EXPECT_EQ(stage.effects.back(), "hideballoons");
}

TEST(ScriptPlayer, AtMostOneStepIsPosted)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    player.PlayScript("abc");
    player.StepTimerTick();
    player.StepTimerTick();
    player.StepTimerTick();
    // Extra ticks post nothing until StepMessage takes the posted step; then the next tick posts
    // again.
    EXPECT_EQ(stage.posted, 1);
    player.StepMessage();
    player.StepTimerTick();
    EXPECT_EQ(stage.posted, 2);
}

TEST(ScriptPlayer, AtMostOneAnimationTickIsPostedAndOnlyWhenVisible)
{
    struct CountingStage : trecordingstage {
        int animations = 0;
        void PostAnimationMessage() override { ++animations; }
    } stage;
    tscriptplayer player(stage);
    // An invisible tick posts nothing; after one posted tick, more wait until AnimationDone.
    player.AnimationTimerTick(false);
    EXPECT_EQ(stage.animations, 0);
    player.AnimationTimerTick(true);
    player.AnimationTimerTick(true);
    EXPECT_EQ(stage.animations, 1);
    player.AnimationDone();
    player.AnimationTimerTick(true);
    EXPECT_EQ(stage.animations, 2);
}

TEST(ScriptPlayer, WaitScriptEndReturnsWhenIdleReplacedOrQuitting)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    player.PlayScript("ab");
    // Setting idle by hand makes WaitScriptEnd return without pumping.
    player.playerstate = tscriptplayer::idle;
    player.WaitScriptEnd();  // idle: returns at once
    EXPECT_EQ(stage.pumps, 0);

    struct QuittingStage : trecordingstage {
        int left = 5;
        // Quitting turns true on its sixth call (left goes 4, 3, 2, 1, 0, -1), which ends the wait
        // on a "\x" that never finishes.
        bool Quitting() override { return --left < 0; }
    } quitting;
    tscriptplayer p2(quitting);
    p2.PlayScript("\\x");
    p2.WaitScriptEnd();
    EXPECT_GT(quitting.pumps, 0);
}

// The sender mark shows once: a script with a choice and "\z" keeps it for the script that answers.
TEST(ScriptPlayer, SenderMarkIsKeptOnlyByAChoiceWithZ)
{
    struct Case { const char* script; bool kept; };
    const Case cases[] = {
        {"\\q0[a][A]", false}, {"a\\z", false}, {"\\q0[a][A]\\z", true}, {"\\z\\q0[a][A]", true}, {"ab", false},
    };
    for (const Case& c : cases) {
        trecordingstage stage;
        tscriptplayer player(stage);
        player.sendermark = "from x (127.0.0.1)";
        player.PlayScript(c.script);
        // The mark is written once with CRLF; only a choice together with "\z", in either order,
        // keeps it for the next script.
        EXPECT_EQ(player.transcript, "from x (127.0.0.1)\r\n") << c.script;
        EXPECT_EQ(player.sendermark.empty(), !c.kept) << c.script;
    }
}

// After a script the close timer gets "closemessageinterval" (16000 ms while a choice waits); its
// tick lets the face be restored and hides the balloons.
TEST(ScriptPlayer, CloseTimerIntervals)
{
    trecordingstage stage;
    stage.close_message_interval = 5000;
    tscriptplayer player(stage);
    player.PlayScript("ab");
    // PlayScript alone starts neither timer; they start once the script has run.
    EXPECT_FALSE(stage.close_timer);
    EXPECT_FALSE(stage.restoreface_timer);
    RunScript(player, stage, "ab");
    EXPECT_TRUE(stage.close_timer);
    EXPECT_EQ(stage.close_interval, 5000u);
    // The tick stops the close timer, starts the face restore timer and hides the balloons.
    player.CloseMessageBoxTick();
    EXPECT_TRUE(stage.restoreface_timer);
    EXPECT_FALSE(stage.close_timer);
    EXPECT_EQ(stage.effects.back(), "hideballoons");

    RunScript(player, stage, "\\q0[a][A]\\e");
    EXPECT_TRUE(stage.close_timer);
    EXPECT_EQ(stage.close_interval, tscriptplayer::ChoiceTimeoutMs);
}

// "notranslate" passes one script by the translator; the next one is translated again.
TEST(ScriptPlayer, NoTranslateHoldsForOneScript)
{
    trecordingstage stage;
    stage.translate = true;
    stage.translate_to = "T";
    tscriptplayer player(stage);
    // The last argument sets notranslate for this script only; the next run is translated to "T"
    // as a whole.
    RunScript(player, stage, "ab", tscriptorigin::localsstp, 10000, true);
    EXPECT_EQ(stage.effects, (V{"clear", "hideballoon1", "0:a", "0:b", "end"}));
    stage.effects.clear();
    RunScript(player, stage, "ab");
    EXPECT_EQ(stage.effects, (V{"clear", "hideballoon1", "0:T", "end"}));
}

// The server is busy while the network works, whatever the player does.
TEST(ScriptPlayer, BusyWithNetwork)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    // SetNetworkBusy returns the busy state that results: true with the network, false once it
    // stops while playing, true again during a click wait.
    EXPECT_TRUE(player.SetNetworkBusy(true));
    EXPECT_TRUE(stage.server_busy);
    player.PlayScript("ab");  // playing: busy only through the network
    EXPECT_TRUE(stage.server_busy);
    EXPECT_FALSE(player.SetNetworkBusy(false));
    EXPECT_FALSE(stage.server_busy);
    RunScript(player, stage, "a\\x");
    EXPECT_TRUE(player.SetNetworkBusy(false));  // a click wait stays busy
}

TEST(ScriptPlayer, WaitScriptEndReturnsWhenAnotherScriptReplacesIt)
{
    struct ReplacingStage : trecordingstage {
        tscriptplayer* player = nullptr;
        void PumpOnce() override
        {
            trecordingstage::PumpOnce();
            // A replacement script on the third pump makes WaitScriptEnd return after exactly
            // three pumps, with "other" pending.
            if (pumps == 3)
                player->PlayScript("other");
        }
    } stage;
    tscriptplayer player(stage);
    stage.player = &player;
    player.PlayScript("\\x");
    player.WaitScriptEnd();
    EXPECT_EQ(stage.pumps, 3);
    EXPECT_EQ(player.pendingscript, "other");
}

}  // namespace
