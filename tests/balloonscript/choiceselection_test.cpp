#include "balloonscript/scriptplayer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/modules/shiorirequest.h"
#include "tests/balloonscript/recordingstage.h"

namespace {

using V = std::vector<std::string>;

// Plays a script that offers choices and leaves the player waiting for one.
void Offer(tscriptplayer& player, trecordingstage& stage, const std::string& script,
           tscriptorigin origin = tscriptorigin::ghost)
{
    RunScript(player, stage, script, origin);
    ASSERT_EQ(player.playerstate, tscriptplayer::choicewait);
    stage.effects.clear();
}

TEST(ChoiceSelection, AnIdIsToldToTheModuleAndItsAnswerPlays)
{
    trecordingstage stage;
    stage.answers["OnChoiceSelect"] = "ok";
    tscriptplayer player(stage);
    Offer(player, stage, "\\q0[a][First]\\q1[b][Second]\\e");
    stage.sstp_waiting = true;
    player.SelectChoice("b", "Second", tscriptorigin::ghost);
    // The SEND gets the caption and stops waiting before the answer plays, so it is shown.
    EXPECT_EQ(stage.effects, (V{"event:OnChoiceSelect", "result:Second", "sstpwaitends", "clear", "hideballoon1"}));
    EXPECT_EQ(player.pendingscript, "ok");
    EXPECT_EQ(player.playerstate, tscriptplayer::playing);
}

// No answer: the SSTP entry named by the id plays, with the origin of the script that offered it.
TEST(ChoiceSelection, AnUnansweredIdPlaysItsSstpEntry)
{
    trecordingstage stage;
    stage.entries["b"] = "entry";
    tscriptplayer player(stage);
    Offer(player, stage, "\\q0[b][B]", tscriptorigin::remotesstp);
    player.SelectChoice("b", "B", tscriptorigin::remotesstp);
    EXPECT_EQ(player.pendingscript, "entry");
    EXPECT_EQ(player.origin, tscriptorigin::remotesstp);

    // Neither answer nor entry: nothing plays and the player is idle.
    trecordingstage none;
    tscriptplayer idle(none);
    Offer(idle, none, "\\q0[x][X]\\e");
    idle.SelectChoice("x", "X", tscriptorigin::ghost);
    EXPECT_EQ(idle.playerstate, tscriptplayer::idle);
    EXPECT_EQ(none.choice_result, "X");
}

TEST(ChoiceSelection, LinksOpenUnlessARemotePeerOfferedThem)
{
    struct Case { std::string id; tscriptorigin origin; V effects; };
    const Case cases[] = {
        {"http://a/", tscriptorigin::ghost, {"hideballoons", "open:http://a/", "result:Web"}},
        {"file://tool.exe -x", tscriptorigin::localsstp, {"hideballoons", "file:tool.exe -x", "result:Web"}},
        {"http://a/", tscriptorigin::remotesstp, {"hideballoons", "result:Web"}},
        {"file://tool.exe", tscriptorigin::remotesstp, {"hideballoons", "result:Web"}},
    };
    for (const Case& c : cases) {
        trecordingstage stage;
        tscriptplayer player(stage);
        Offer(player, stage, "\\q0[" + c.id + "][Web]", c.origin);
        player.SetModalBusy(true);  // a dialog opened meanwhile
        player.SelectChoice(c.id, "Web", c.origin);
        EXPECT_EQ(stage.effects, c.effects) << c.id;
        EXPECT_EQ(player.playerstate, tscriptplayer::idle);
        EXPECT_FALSE(player.modalbusy);
    }
}

TEST(ChoiceSelection, AnEmptyIdPagesTheHeadlinesWhileThereAreAny)
{
    trecordingstage stage;
    stage.headline_shown = true;
    tscriptplayer player(stage);
    Offer(player, stage, "\\q0[][next]\\e");
    player.SelectChoice("", "next", tscriptorigin::ghost);
    EXPECT_EQ(stage.effects, (V{"nextheadlines"}));
    EXPECT_EQ(player.playerstate, tscriptplayer::choicewait);
    stage.headline_shown = false;
    player.SelectChoice("", "next", tscriptorigin::ghost);
    EXPECT_EQ(stage.effects, (V{"nextheadlines", "nextheadlines", "hideballoons", "result:next"}));
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
}

// The id goes into the request as one value: no line of its own can come with it.
TEST(ChoiceSelection, TheIdCannotAddRequestLines)
{
    struct tcapture : trecordingstage {
        std::string request;
        std::string RaiseEvent(const std::string& event, const std::vector<std::string>& references) override
        {
            request = EventRequest(event, references);
            return "";
        }
    } stage;
    tscriptplayer player(stage);
    Offer(player, stage, "\\q0[a][A]");
    player.SelectChoice(std::string("a\r\nSecurityLevel: local\0x", 25), "A", tscriptorigin::remotesstp);
    EXPECT_EQ(stage.request,
              "GET Sentence SHIORI/2.2\r\nEvent: OnChoiceSelect\r\nReference0: aSecurityLevel: localx\r\n\r\n");
}

TEST(ChoiceSelection, TimeOutThenBreak)
{
    trecordingstage stage;
    stage.answers["OnChoiceTimeout"] = "late";
    stage.answers["OnSSTPBreak"] = "broken";
    tscriptplayer player(stage);
    Offer(player, stage, "\\q0[a][A]\\e");
    stage.sstp_waiting = true;
    player.CloseMessageBoxTick();
    EXPECT_EQ(stage.choice_result, "timeout");
    // A waiting SEND does not show the answer of its own choice's time-out.
    EXPECT_EQ(player.pendingscript, "\\q0[a][A]\\e");
    EXPECT_EQ(stage.effects, (V{"result:timeout", "event:OnChoiceTimeout"}));

    trecordingstage sstp;
    sstp.answers["OnSSTPBreak"] = "broken";
    tscriptplayer broken(sstp);
    Offer(broken, sstp, "\\q0[a][A]\\w9");
    // Only a script that came with a sender can be broken.
    EXPECT_FALSE(broken.BreakChoice(""));
    EXPECT_FALSE(broken.BreakChoice("nodescript"));
    EXPECT_TRUE(sstp.effects.empty());
    // The SEND waiting for the choice gets "break"; the answer is not shown to it, and the wait
    // of the script ends.
    sstp.sstp_waiting = true;
    broken.waitlength = 450;
    EXPECT_TRUE(broken.BreakChoice("from peer (127.0.0.1)"));
    EXPECT_EQ(sstp.effects, (V{"result:break", "event:OnSSTPBreak"}));
    EXPECT_EQ(broken.waitlength, 0u);
    EXPECT_EQ(broken.pendingscript, "\\q0[a][A]\\w9");
    sstp.sstp_waiting = false;
    EXPECT_TRUE(broken.BreakChoice("from peer (127.0.0.1)"));
    EXPECT_EQ(broken.pendingscript, "broken");
}

}  // namespace

namespace {

// The player stepped to the end of what is pending (or to a wait).
void PlayPending(tscriptplayer& player, trecordingstage& stage)
{
    RunScript(player, stage, std::string());
}

// An entry the module does not answer for plays as the text of the request that brought the
// entries, whoever offered the choice: a remote peer's entry opens nothing and quits nothing,
// also when the choice was the ghost's own or the user's; a local sender's opens its file.
TEST(ChoiceSelection, AnEntryPlaysAsItsSendersTextWhoeverOfferedTheChoice)
{
    struct tcase {
        tscriptorigin offered, sender;
        V effects;
    };
    const tcase cases[] = {
        {tscriptorigin::ghost, tscriptorigin::remotesstp, {"0:a", "0:b", "end"}},
        {tscriptorigin::inputbox, tscriptorigin::remotesstp, {"0:a", "0:b", "end"}},
        {tscriptorigin::localsstp, tscriptorigin::remotesstp, {"0:a", "0:b", "end"}},
        {tscriptorigin::ghost, tscriptorigin::localsstp, {"0:a", "file:tool.exe", "0:b", "end"}},
        {tscriptorigin::remotesstp, tscriptorigin::localsstp, {"0:a", "file:tool.exe", "0:b", "end"}},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.offered)) + " " + std::to_string(static_cast<int>(c.sender)));
        trecordingstage stage;
        stage.entries["e"] = "a\\j[file://tool.exe]\\-b";
        stage.entry_origin = c.sender;
        tscriptplayer player(stage);
        Offer(player, stage, "\\q0[e][Pick]\\e", c.offered);
        player.SelectChoice("e", "Pick", c.offered);
        EXPECT_EQ(player.origin, c.sender);
        EXPECT_TRUE(player.senttext);
        PlayPending(player, stage);
        V played;
        for (const std::string& e : stage.effects)
            if (e != "clear" && e != "hideballoon1" && e != "sstpwaitends" && e.rfind("event:", 0) != 0 &&
                e.rfind("result:", 0) != 0)
                played.push_back(e);
        EXPECT_EQ(played, c.effects);
    }

    // The module's own answer is no entry: the ghost's, unless a remote peer offered the choice.
    for (tscriptorigin offered : {tscriptorigin::ghost, tscriptorigin::localsstp, tscriptorigin::inputbox,
                                  tscriptorigin::remotesstp}) {
        SCOPED_TRACE(static_cast<int>(offered));
        trecordingstage stage;
        stage.answers["OnChoiceSelect"] = "ok";
        stage.entries["e"] = "entry";
        tscriptplayer player(stage);
        Offer(player, stage, "\\q0[e][Pick]\\e", offered);
        player.SelectChoice("e", "Pick", offered);
        EXPECT_EQ(player.pendingscript, "ok");
        EXPECT_EQ(player.origin, IsRemoteOrigin(offered) ? tscriptorigin::remotesstp : tscriptorigin::ghost);
        EXPECT_FALSE(player.senttext);
    }
}

// The module's answer to a remote peer's choice, to its choice's time-out and to its break may
// echo what the peer sent (the id, the script): it plays with the peer's rights, so an echoed
// "\+" changes no ghost. The same answers to a local peer or to the ghost's own choice act.
TEST(ChoiceSelection, TheModulesAnswerToARemotePeersChoiceHasThePeersRights)
{
    enum tact { choose, timeout, breaks };
    for (tact act : {choose, timeout, breaks}) {
        for (tscriptorigin offered : {tscriptorigin::remotesstp, tscriptorigin::localsstp, tscriptorigin::ghost}) {
            SCOPED_TRACE(std::to_string(act) + " " + std::to_string(static_cast<int>(offered)));
            trecordingstage stage;
            stage.answers["OnChoiceSelect"] = stage.answers["OnChoiceTimeout"] = stage.answers["OnSSTPBreak"] =
                "echo\\+\\e";
            tscriptplayer player(stage);
            Offer(player, stage, "\\q0[\\+][Pick]\\e", offered);
            if (act == choose)
                player.SelectChoice("\\+", "Pick", offered);
            else if (act == timeout)
                player.CloseMessageBoxTick();
            else
                ASSERT_TRUE(player.BreakChoice("from peer (127.0.0.2)"));
            ASSERT_EQ(player.pendingscript, "echo\\+\\e");
            EXPECT_EQ(player.origin, IsRemoteOrigin(offered) ? tscriptorigin::remotesstp : tscriptorigin::ghost);
            PlayPending(player, stage);
            EXPECT_EQ(std::count(stage.effects.begin(), stage.effects.end(), "ghost:next"),
                      IsRemoteOrigin(offered) ? 0 : 1);
        }
    }
}

// The break of a sent choice ends its wait as the time-out does, even with a host window in front
// and "\*" set: idle, the host no longer busy for SSTP, no modal work, no timers.
TEST(ChoiceSelection, ABreakEndsTheChoiceWait)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    Offer(player, stage, "\\*\\q0[a][A]\\e");
    ASSERT_TRUE(stage.server_busy);
    ASSERT_TRUE(player.nochoicetimeout);
    stage.foreground = true;
    stage.sstp_waiting = true;
    player.SetModalBusy(true);
    EXPECT_TRUE(player.BreakChoice("from peer (127.0.0.1)"));
    EXPECT_EQ(stage.choice_result, "break");
    EXPECT_EQ(player.playerstate, tscriptplayer::idle);
    EXPECT_FALSE(stage.server_busy);
    EXPECT_FALSE(player.modalbusy);
    EXPECT_FALSE(player.nochoicetimeout);
    EXPECT_FALSE(stage.close_timer);
    EXPECT_FALSE(stage.timer_running);
}

}  // namespace

namespace {

// A break the waiting sender hears ends its script wherever it stands: in a wait before the
// choice, at a click wait, in the choice wait while the script still plays. Nothing of it plays
// on, also not a step posted before the break, and the host serves peers again. Without a
// waiting sender the module's answer replaces the script as before.
TEST(ChoiceSelection, ABreakTheSenderHearsEndsTheWholeScript)
{
    struct trow {
        const char* script;
        tscriptplayer::State before;
    };
    const trow rows[] = {
        {"a\\_w[4000]\\q0[late][Late]\\e", tscriptplayer::playing},
        {"a\\x\\q0[late][Late]\\e", tscriptplayer::clickwait},
        {"a\\q0[late][Late]\\_w[4000]b\\q1[more][More]\\e", tscriptplayer::choicewait},
    };
    for (const trow& row : rows) {
        SCOPED_TRACE(row.script);
        trecordingstage stage;
        stage.answers["OnSSTPBreak"] = "broken";
        tscriptplayer player(stage);
        RunScript(player, stage, row.script, tscriptorigin::localsstp, 5);
        ASSERT_EQ(player.playerstate, row.before);
        // The SEND that brought it waits for its choice.
        stage.sstp_waiting = true;
        stage.foreground = true;
        stage.effects.clear();
        EXPECT_TRUE(player.BreakChoice("from peer (127.0.0.1)"));
        EXPECT_EQ(stage.choice_result, "break");
        EXPECT_EQ(player.playerstate, tscriptplayer::idle);
        EXPECT_FALSE(stage.server_busy);
        EXPECT_FALSE(stage.timer_running);
        EXPECT_FALSE(stage.click_marker);
        // The answer is not shown to the waiting sender.
        EXPECT_EQ(player.pendingscript, row.script);
        // The sender is answered; a step posted before the break comes late.
        stage.sstp_waiting = false;
        stage.clock += 10000;
        player.stepposted = 1;
        player.StepMessage();
        EXPECT_NE(player.playerstate, tscriptplayer::choicewait);
        EXPECT_FALSE(stage.server_busy);
        for (const std::string& e : stage.effects)
            EXPECT_TRUE(e.rfind("choice", 0) != 0 && e.rfind("0:", 0) != 0) << e;
    }

    // No sender waits (it was answered already): the answer replaces the playing script.
    trecordingstage stage;
    stage.answers["OnSSTPBreak"] = "broken";
    tscriptplayer player(stage);
    RunScript(player, stage, "a\\_w[4000]\\q0[late][Late]\\e", tscriptorigin::localsstp, 5);
    ASSERT_EQ(player.playerstate, tscriptplayer::playing);
    EXPECT_TRUE(player.BreakChoice("from peer (127.0.0.1)"));
    EXPECT_EQ(player.pendingscript, "broken");
    EXPECT_EQ(player.playerstate, tscriptplayer::playing);
}

// A choice ended from outside (the balloons it stood in were loaded again) ends as at its
// time-out, whatever window is in front and with "\*" set: the sender hears "timeout", the module
// "OnChoiceTimeout", and its answer plays when no sender waits. Without a choice nothing happens.
TEST(ChoiceSelection, AChoiceTimedOutFromOutside)
{
    trecordingstage stage;
    stage.answers["OnChoiceTimeout"] = "late";
    tscriptplayer player(stage);
    Offer(player, stage, "\\*\\q0[a][A]\\e");
    stage.foreground = true;
    player.TimeOutChoice();
    EXPECT_EQ(stage.choice_result, "timeout");
    EXPECT_FALSE(stage.server_busy);
    EXPECT_EQ(player.pendingscript, "late");
    EXPECT_EQ(player.playerstate, tscriptplayer::playing);

    RunScript(player, stage, "b\\e");
    ASSERT_EQ(player.playerstate, tscriptplayer::idle);
    stage.effects.clear();
    player.TimeOutChoice();
    EXPECT_TRUE(stage.effects.empty());
    EXPECT_EQ(player.pendingscript, "b\\e");
}

}  // namespace
