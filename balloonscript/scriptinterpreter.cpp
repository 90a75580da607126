#include "balloonscript/scriptinterpreter.h"

#include "foundation/texthelpers.h"
#include "balloonscript/scripttokenizer.h"

void tscriptinterpreter::Step()
{
    player_.quickmode = false;
    stop_ = false;
    ended_ = false;
    player_.lineheight = stage_.loop.LineHeight();
    uint32_t stepstart = player_.scriptposition;
    for (;;) {
        RunTokens(true);
        // Synchronized speech: the same tokens once more for the other character. A click wait
        // keeps its place after the "\x": the second pass would show nothing (the loop top stops
        // at a click wait), and going back would make the click read the same "\x" again.
        if (player_.syncmode && !stop_ && !ended_ && player_.playerstate != tscriptplayer::clickwait) {
            stop_ = true;
            player_.scriptposition = stepstart;
            player_.scope = 1 - player_.scope;
            RunTokens(false);
        }
        // The fast path: a quick section or a held Ctrl plays on without waiting for the timer;
        // waits still hold. It stops at a click wait and when the program quits.
        const bool playing =
            player_.playerstate == tscriptplayer::playing || player_.playerstate == tscriptplayer::choicewait;
        if (ended_ || !playing || stage_.loop.Quitting() ||
            !(stage_.loop.CtrlKeyDown() || (player_.quickmode && stage_.sstp.SstpChoiceResult() != "break")))
            break;
        stage_.loop.PumpOnce();
        stop_ = false;
        stepstart = player_.scriptposition;
    }
    player_.stepposted.fetch_sub(1);
}

void tscriptinterpreter::RunTokens(bool check_wait)
{
    for (;; check_wait = true) {
        if (check_wait && WaitPending()) {
            stop_ = true;
            return;
        }
        if (player_.playerstate == tscriptplayer::clickwait)
            return;
        tokenscope_ = player_.scope;
        if (player_.soundwait && stage_.sounds.SoundPlaying())
            return;
        if (player_.pendingscript.empty()) {
            // Nothing left to play (empty after expansion or translation): end as "\e" does, so
            // the player does not stay "playing" for ever.
            EndOfScript();
            return;
        }
        size_t position = player_.scriptposition;
        if (position > player_.pendingscript.size())
            position = player_.pendingscript.size();
        const std::string token = ReadScriptToken(player_.pendingscript, position);
        player_.scriptposition = static_cast<uint32_t>(position);
        if (Dispatch(token) == tflow::ends)
            return;
    }
}

bool tscriptinterpreter::WaitPending()
{
    const uint32_t now = stage_.loop.ClockMs();
    if (player_.waitlength != 0 && now - player_.waitstart < player_.waitlength)
        return true;
    player_.waitlength = 0;
    steptime_ = now;
    return false;
}

void tscriptinterpreter::StartWait(uint32_t ms)
{
    if (ms > tscriptplayer::MaxWaitMs)
        ms = tscriptplayer::MaxWaitMs;
    player_.waitstart = stage_.loop.ClockMs();
    player_.waitlength = ms;
}

int tscriptinterpreter::PickSurfaceAlias(int scope, const std::string& name)
{
    std::vector<std::string> alternatives;
    if (stage_.characters.SurfaceAlias(scope, name, alternatives)) {
        if (alternatives.empty())
            return 0;
        int pick = stage_.loop.RandomBelow(static_cast<int>(alternatives.size()));
        if (pick < 0 || pick >= static_cast<int>(alternatives.size()))
            pick = 0;
        return ArgumentNumber(alternatives[static_cast<size_t>(pick)], 0);
    }
    return ArgumentNumber(name, 0);
}

// Finds the token's row, reads the argument the row names, applies the row's origin and folder
// rules, and runs the handler (or the row's answer to a refused use).
tflow tscriptinterpreter::Dispatch(const std::string& token)
{
    const tscripttag& tag = FindScriptTag(token);
    size_t position = player_.scriptposition;
    const ttagcall call{ReadTagArguments(tag.argument, player_.pendingscript, position), token, tokenscope_};
    player_.scriptposition = static_cast<uint32_t>(position);

    // The server cleaned the text a sender sent, but the player's own steps (the variable
    // expansion, the deletion of double blanks) can join bytes into a tag the cleaning removes,
    // or into a jump to a web address: in such text the tag is skipped with its argument here,
    // where it would run. A script that plays for a remote peer is held to the same tags whoever
    // wrote it: a module's answer to the peer's request may echo what the peer sent.
    if ((player_.senttext || IsRemoteOrigin(player_.origin)) && SentTextSkips(tag, call.argument))
        return tflow::continues;
    const bool allowed =
        OriginMayUse(player_.origin, call.argument, tag.remote) && NamesInsideFolder(call.argument, tag.folder);
    if (allowed)
        return tag.handler(*this, call);
    return tag.refused ? tag.refused(*this, call) : tflow::ends;
}

std::string tscriptinterpreter::SurfaceText()
{
    return std::to_string(stage_.characters.CurrentSurface(0)) + "," +
           std::to_string(stage_.characters.CurrentSurface(1));
}

void tscriptinterpreter::EndOfScript()
{
    stage_.loop.StopStepTimer();
    const bool choice = player_.playerstate == tscriptplayer::choicewait;
    if (!choice)
        player_.SetPlayerState(tscriptplayer::idle);
    stage_.loop.SetCloseTimer(true, choice ? tscriptplayer::ChoiceTimeoutMs : stage_.loop.CloseMessageInterval());
    player_.SetModalBusy(false);
    // "\*" is for the choice that waits beyond the script's end: keep it while one waits.
    if (!choice)
        player_.nochoicetimeout = false;
    player_.notranslate = false;
    // A SEND that waits for a choice this script never offered (an escaped "\\q", one after the
    // end, one the translator removed) would wait for ever: it gets the time-out's answer.
    if (!choice && stage_.sstp.SstpWaitingForChoice() && stage_.sstp.SstpChoiceResult().empty())
        stage_.sstp.SetSstpChoiceResult("timeout");
    stage_.characters.EndOfScript();
    stage_.balloons.RepaintBalloons();
    player_.quickmode = false;
    player_.syncmode = false;
    ended_ = true;
}
