#include "balloonscript/scriptplayer.h"

#include "foundation/texthelpers.h"
#include "balloonscript/linkopen.h"
#include "balloonscript/scriptinterpreter.h"
#include "balloonscript/scripttokenizer.h"

void tscriptplayer::PlayScript(const std::string& script, tscriptorigin from, bool skip_translator)
{
    Play(script, from, skip_translator, false);
}

void tscriptplayer::PlaySentScript(const std::string& script, tscriptorigin from, bool skip_translator)
{
    Play(script, from, skip_translator, true);
}

void tscriptplayer::Play(const std::string& script, tscriptorigin from, bool skip_translator, bool sent)
{
    if (script.empty() || stage_.sstp.SstpWaitingForChoice())
        return;
    // A new script starts with none of the old one's modes.
    waitlength = 0;
    quickmode = false;
    syncmode = false;
    soundwait = false;
    nochoicetimeout = false;
    notranslate = skip_translator;
    origin = from;
    senttext = sent;
    jumps = 0;
    pendingscript = stage_.modules.ExpandVariables(script);
    StartPlaying();
}

void tscriptplayer::StartPlaying()
{
    stage_.balloons.SelectFirstBalloonSide();
    stage_.balloons.ResetChoices();
    talkcount = 0;
    pendingscript = DeleteAll(pendingscript, "  ");
    transcript.clear();
    if (stage_.loop.ActivateOnTalk() && HasDbcsChar(pendingscript))
        stage_.loop.BringToFrontQuietly();
    if (!notranslate)
        pendingscript = stage_.modules.Translate(pendingscript);
    if (stage_.loop.TalkLogEnabled())
        stage_.loop.AppendTalkLog(pendingscript);
    stage_.balloons.SetClickMarker(false);
    stage_.loop.StopStepTimer();
    stage_.loop.SetCloseTimer(false, stage_.loop.CloseMessageInterval());
    stage_.loop.SetRestoreFaceTimer(false);
    if (playerstate != clickwait)
        scriptposition = 0;
    stage_.balloons.ClearBalloons();

    stage_.balloons.SetBalloonMarker(sendermark);
    if (!sendermark.empty())
        transcript = sendermark + "\r\n";
    // A script with a choice and "\z" keeps the mark for the script that answers it.
    const bool keepmark = pendingscript.find("\\q") != std::string::npos && pendingscript.find("\\z") != std::string::npos;
    if (!keepmark)
        sendermark.clear();

    if (scriptposition == 0) {
        // The balloon of the character that does not speak first starts hidden.
        const std::string head = pendingscript.substr(0, 8);
        const bool second_first = head.find("\\u") != std::string::npos || head.find("\\1") != std::string::npos;
        stage_.balloons.HideBalloon(second_first ? 0 : 1);
    }
    scope = 0;
    SetPlayerState(playing);
    stage_.loop.StartStepTimer();
}

void tscriptplayer::WaitScriptEnd()
{
    const std::string copy = pendingscript;
    while (pendingscript == copy && playerstate != idle && !stage_.loop.Quitting())
        stage_.loop.PumpOnce();
}

bool tscriptplayer::Busy() const
{
    return networkbusy || modalbusy || (playerstate != idle && playerstate != playing);
}

void tscriptplayer::SetPlayerState(State state)
{
    playerstate = state;
    stage_.sstp.SetServerBusy(Busy());
}

bool tscriptplayer::SetNetworkBusy(bool busy)
{
    networkbusy = busy;
    stage_.sstp.SetServerBusy(Busy());
    stage_.balloons.RepaintBalloons();
    return Busy();
}

void tscriptplayer::SetModalBusy(bool busy)
{
    scriptmodal = busy;
    modalbusy = scriptmodal || opendialogs > 0;
    stage_.sstp.SetServerBusy(Busy());
}

void tscriptplayer::OpenDialog()
{
    ++opendialogs;
    SetModalBusy(scriptmodal);
}

void tscriptplayer::CloseDialog()
{
    if (opendialogs > 0)
        --opendialogs;
    SetModalBusy(scriptmodal);
}

void tscriptplayer::StepTimerTick()
{
    int32_t none = 0;
    if (stepposted.compare_exchange_strong(none, 1))
        stage_.loop.PostStepMessage();
}

void tscriptplayer::AnimationTimerTick(bool main_window_visible)
{
    int32_t none = 0;
    if (main_window_visible && animationposted.compare_exchange_strong(none, 1))
        stage_.loop.PostAnimationMessage();
}

void tscriptplayer::StepMessage()
{
    tscriptinterpreter(*this).Step();
}

void tscriptplayer::CloseMessageBoxTick()
{
    stage_.loop.SetRestoreFaceTimer(true);
    if (playerstate != choicewait) {
        stage_.loop.SetCloseTimer(false, stage_.loop.CloseMessageInterval());
        if (stage_.loop.AutoClose() && !networkbusy && !modalbusy && !stage_.balloons.FirstBalloonInTestDisplay())
            stage_.balloons.HideBothBalloons();
        return;
    }
    if (stage_.loop.HostWindowInForeground() || nochoicetimeout)
        return;
    TimeOutChoice();
}

void tscriptplayer::TimeOutChoice()
{
    if (playerstate != choicewait)
        return;
    EndChoiceWait();
    stage_.sstp.SetSstpChoiceResult("timeout");
    const std::string answer = stage_.modules.RaiseEvent("OnChoiceTimeout", {pendingscript});
    PlayScript(answer, AnswerOrigin(origin));
}

void tscriptplayer::EndChoiceWait()
{
    stage_.loop.SetCloseTimer(false, ChoiceTimeoutMs);
    SetPlayerState(idle);
    stage_.balloons.ResetChoiceHighlight();
    stage_.loop.StopStepTimer();
    SetModalBusy(false);
    nochoicetimeout = false;
}

void tscriptplayer::SelectChoice(const std::string& id, const std::string& caption, tscriptorigin from)
{
    if (IsScriptLink(id)) {
        SetPlayerState(idle);
        stage_.balloons.ResetChoiceHighlight();
        SetModalBusy(false);
        stage_.balloons.HideBothBalloons();
        // What a remote peer offered opens nothing, as its "\j" would not.
        if (!IsRemoteOrigin(from))
            OpenScriptLink(stage_.links, id);
        stage_.sstp.SetSstpChoiceResult(caption);
        return;
    }
    if (id.empty()) {
        // The wait goes on while the headlines have a next page to show.
        if (stage_.commands.NextHeadlinePage())
            return;
        SetPlayerState(idle);
        stage_.balloons.ResetChoiceHighlight();
        SetModalBusy(false);
        stage_.balloons.HideBothBalloons();
        stage_.sstp.SetSstpChoiceResult(caption);
        return;
    }
    SetPlayerState(idle);
    stage_.balloons.ResetChoiceHighlight();
    std::string answer = stage_.modules.RaiseEvent("OnChoiceSelect", {id});
    const bool entry = answer.empty();
    if (entry)
        answer = stage_.sstp.FindSstpEntry(id);
    stage_.sstp.SetSstpChoiceResult(caption);
    stage_.sstp.EndSstpChoiceWait();
    // An entry is its sender's text, whoever offered the choice: it plays with the rights of the
    // request that brought it, never with the ghost's. The module's answer to a remote peer's
    // choice (which may echo its id) plays with that peer's rights.
    if (entry)
        Play(answer, stage_.sstp.SstpEntryOrigin(), false, true);
    else
        Play(answer, AnswerOrigin(from), false, false);
}

bool tscriptplayer::BreakChoice(const std::string& marker)
{
    if (marker.empty() || marker == "nodescript")
        return false;
    // The SEND that brought the script still waits for its choice: the server's wait ends once
    // it sees "break".
    const bool senderwaits = stage_.sstp.SstpWaitingForChoice();
    stage_.sstp.SetSstpChoiceResult("break");
    waitlength = 0;
    // The sender hears the break, so its choice is over as after a time-out: its captions act no
    // more and the host serves peers again, whichever window stays in front. A sender that waits
    // broke its whole script, also before the choice is reached (a wait, a click wait): it plays
    // no further, or it would offer a choice nobody waits for and keep the host busy. A step
    // posted before the break reads the script's end.
    if (senderwaits) {
        EndChoiceWait();
        stage_.balloons.SetClickMarker(false);
        scriptposition = static_cast<uint32_t>(pendingscript.size());
    } else if (playerstate == choicewait) {
        EndChoiceWait();
    }
    const std::string answer = stage_.modules.RaiseEvent("OnSSTPBreak", {pendingscript});
    PlayScript(answer, AnswerOrigin(origin));
    return true;
}
