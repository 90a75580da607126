/*
 * Runs the balloon script one step at a time. Step reads tokens from the player's pending script
 * at its script position and hands each to Dispatch, whose Flow answer decides whether the step
 * reads on (continues) or stops (ends); Surface, Choice and Jump handle the longer commands. Timed
 * waits, the sound wait, click waits, synchronized speech and the Ctrl or quick-mode fast path act
 * at the loop top or the step end. State is shared through the player's fields and the members
 * stop_, ended_, steptime_ and tokenscope_, which each Step resets or refreshes.
 */
#include "host/scriptinterpreter.h"

#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "host/scripttokenizer.h"

namespace {

const char kIdeographicComma[] = "\x81\x41";
const char kIdeographicPeriod[] = "\x81\x42";

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// "0x" + up to four hexadecimal digits (the "0x" may be left out); false when malformed.
bool ParseUtf16Unit(std::string text, uint16_t& unit)
{
    // "0x1F" and "1F" both give 31; "", "0x" and "12345" are malformed.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    unit = static_cast<uint16_t>(value);
    return true;
}

// Sound and picture names of a script are joined to the ghost's folder: each must stay inside it.
bool FileListInsideFolder(const std::string& files)
{
    tstringlistex names;
    SplitByChar(files, ',', names);
    for (int i = 0; i < names.Count(); ++i)
        if (!IsSafeRelativePath(names[i]))
            return false;
    // An empty list is refused as well, so "\8[]" plays nothing.
    return names.Count() > 0;
}

}  // namespace

void tscriptinterpreter::Step()
{
    // Quick mode set by "\_q" lasts only within one call: the fast path below keeps the call going
    // while it holds.
    player_.quickmode = false;
    stop_ = false;
    ended_ = false;
    // The position synchronized speech rewinds to.
    uint32_t stepstart = player_.scriptposition;
    player_.lineheight = stage_.loop.LineHeight();

    // Left false right after the synchronized rewind, so a wait started in the first pass does not
    // stop the replay for the other character.
    bool check_wait = true;
    for (;;) {
        // With a wait pending no token is read; the step end may still take the fast path, which
        // checks the wait again after each pump.
        if (check_wait && WaitPending()) {
            stop_ = true;
        } else {
            check_wait = true;
            // The loop top.
            bool reached_end = false;
            if (player_.playerstate == tscriptplayer::clickwait) {
                reached_end = true;
            } else {
                // Dispatch works with the scope as it was before this token, so "\0" or "\1"
                // affects only the tokens after it.
                tokenscope_ = player_.scope;
                // Set by "\_V": the step holds until the sound stops.
                if (player_.soundwait && stage_.sounds.SoundPlaying()) {
                    reached_end = true;
                } else if (player_.pendingscript.empty()) {
                    // Nothing left to play (empty after expansion or translation): end as "\e"
                    // does, so the player does not stay "playing" for ever.
                    EndOfScript();
                    reached_end = true;
                } else {
                    size_t position = player_.scriptposition;
                    std::string token;
                    // Clamped so the read stays inside the script even if the stored position runs
                    // past its end.
                    if (position > player_.pendingscript.size())
                        position = player_.pendingscript.size();
                    token = ReadScriptToken(player_.pendingscript, position);
                    player_.scriptposition = static_cast<uint32_t>(position);
                    // Flow::continues reads the next token in the same step; ends finishes it.
                    if (Dispatch(token) == Flow::continues)
                        continue;
                    reached_end = true;
                }
            }
            (void)reached_end;
        }

        // The step end.
        if (player_.syncmode && !stop_ && !ended_) {
            // Synchronized speech: the same tokens once more for the other character.
            stop_ = true;
            player_.scriptposition = stepstart;
            // Example: a step spoken in scope 0 is played again from stepstart in scope 1; stop_
            // set here keeps the replay from being replayed.
            player_.scope = 1 - player_.scope;
            check_wait = false;
            continue;
        }
        const bool playing =
            player_.playerstate == tscriptplayer::playing || player_.playerstate == tscriptplayer::choicewait;
        // Ctrl held, or quick mode unless the SSTP choice result is "break", plays on at once;
        // stepstart moves so a later synchronized rewind starts from here.
        if (!ended_ && playing && !stage_.loop.Quitting() &&
            (stage_.loop.CtrlKeyDown() || (player_.quickmode && stage_.sstp.SstpChoiceResult() != "break"))) {
            // The fast path: play on without waiting for the timer; waits still hold.
            stage_.loop.PumpOnce();
            stop_ = false;
            stepstart = player_.scriptposition;
            continue;
        }
        break;
    }
    // Counts this posted step as handled; each call takes one off.
    player_.stepposted.fetch_sub(1);
}

bool tscriptinterpreter::WaitPending()
{
    const uint32_t now = stage_.loop.ClockMs();
    // Unsigned subtraction keeps the test right across clock wraparound: start 0xFFFFFF00 and now
    // 0x100 are 512 ms apart.
    if (player_.waitlength != 0 && now - player_.waitstart < player_.waitlength)
        return true;
    player_.waitlength = 0;
    // steptime_ is the base from which "\_w" in quick mode measures elapsed time.
    steptime_ = now;
    return false;
}

void tscriptinterpreter::StartWait(uint32_t ms)
{
    // Longer waits are cut to tscriptplayer::MaxWaitMs.
    if (ms > tscriptplayer::MaxWaitMs)
        ms = tscriptplayer::MaxWaitMs;
    player_.waitstart = stage_.loop.ClockMs();
    player_.waitlength = ms;
}

int tscriptinterpreter::PickSurfaceAlias(int scope, const std::string& name)
{
    std::vector<std::string> alternatives;
    if (stage_.characters.SurfaceAlias(scope, name, alternatives)) {
        // An alias with no alternatives is surface 0; otherwise one is chosen at random, and an
        // out-of-range pick falls back to the first.
        if (alternatives.empty())
            return 0;
        int pick = stage_.loop.RandomBelow(static_cast<int>(alternatives.size()));
        if (pick < 0 || pick >= static_cast<int>(alternatives.size()))
            pick = 0;
        return ArgumentNumber(alternatives[static_cast<size_t>(pick)], 0);
    }
    // Not an alias: the text itself is read as a number, with 0 as the default.
    return ArgumentNumber(name, 0);
}

tscriptinterpreter::Flow tscriptinterpreter::Dispatch(std::string token)
{
    std::string& script = player_.pendingscript;
    size_t position = player_.scriptposition;
    const int scope = tokenscope_;
    // Both lambdas read from the shared local position and store the advanced position back, so an
    // argument counts as consumed even when the command then does nothing.
    auto bracket = [&]() {
        std::string a = ReadBracketArgument(script, position);
        player_.scriptposition = static_cast<uint32_t>(position);
        return a;
    };
    auto character = [&]() {
        std::string a = ReadCharArgument(script, position);
        player_.scriptposition = static_cast<uint32_t>(position);
        return a;
    };
    const bool remote = IsRemoteOrigin(player_.origin);

    // The wait starts here and the mark is still drawn below, so the pause follows it at the next
    // step.
    if (token == kIdeographicComma)
        StartWait(100);
    else if (token == kIdeographicPeriod)
        StartWait(200);
    // Single control bytes 0x01 to 0x0D, line breaks included, end the step and show nothing.
    if (token.size() == 1 && token[0] >= 0x01 && token[0] <= 0x0D)
        return Flow::ends;
    if (token == "\\_m")
        token = std::string(1, static_cast<char>(HexByteValue(bracket())));

    if (token == "\\_u") {
        uint16_t unit = 0;
        // A malformed unit draws nothing, but its argument is still consumed.
        if (ParseUtf16Unit(bracket(), unit))
            stage_.balloons.DrawUtf16(scope, unit);
        return Flow::ends;
    }
    if (token == "\\0" || token == "\\h" || token == "\\1" || token == "\\u") {
        player_.scope = (token == "\\0" || token == "\\h") ? 0 : 1;
        stage_.balloons.TranscriptLine(player_.scope);
        // Continues, so the next token, now in the new scope, is read in the same step.
        return Flow::continues;
    }
    if (token == "\\__t") {
        stage_.commands.TeachBox();
        return Flow::ends;
    }
    if (token == "\\__c") {
        stage_.commands.CommunicateBox();
        return Flow::ends;
    }
    if (token == "\\_q") {
        player_.quickmode = !player_.quickmode;
        // Resets the base that "\_w" subtracts elapsed time from in quick mode; stop_ keeps the
        // toggling step from a synchronized replay.
        steptime_ = stage_.loop.ClockMs();
        stage_.balloons.RepaintBalloons();
        stop_ = true;
        return Flow::ends;
    }
    if (token == "\\_l") {
        stage_.balloons.MovePen(scope, bracket());
        return Flow::ends;
    }
    if (token == "\\_c") {
        const std::string sentence = bracket();
        const std::string answer = stage_.modules.ExpandVariables(stage_.modules.CommunicateSentence(sentence, SurfaceText()));
        const size_t at = player_.scriptposition;
        // The answer goes in at the current position, so the next tokens read are its own.
        if (at <= script.size())
            script.insert(at, answer);
        return Flow::ends;
    }
    if (token == "\\_e") {
        stage_.balloons.HideBalloon(scope);
        return Flow::ends;
    }
    if (token == "\\i") {
        const int n = ArgumentNumber(bracket(), -1);
        // Anything outside 0..127, unparsable text included, starts no animation.
        if (n >= 0 && n <= 127)
            stage_.characters.StartAnimation(scope, n);
        return Flow::ends;
    }
    if (token == "\\m") {
        const std::string a = bracket();
        // Each field is read as a number with 0 as the default.
        stage_.sstp.PostReplyMessage(ArgumentNumber(NthCommaField(a, 0), 0), ArgumentNumber(NthCommaField(a, 1), 0),
                                ArgumentNumber(NthCommaField(a, 2), 0));
        return Flow::ends;
    }
    if (token == "\\*") {
        // Cleared by EndOfScript unless a choice is still waiting.
        player_.nochoicetimeout = true;
        return Flow::ends;
    }
    if (token == "\\6" || token == "\\7") {
        stage_.commands.TimeCheck(token == "\\6");
        return Flow::ends;
    }
    if (token == "\\5") {
        stage_.characters.WalkUp(scope);
        return Flow::ends;
    }
    if (token == "\\4") {
        stage_.characters.StepAway(scope);
        return Flow::ends;
    }
    if (token == "\\3") {
        const std::string a = bracket();
        stage_.commands.ShowHeadline(NthCommaField(a, 0), NthCommaField(a, 1) == "next");
        return Flow::ends;
    }
    if (token == "\\_v") {
        const std::string file = bracket();
        // Clears any sound wait; the file must stay inside the ghost's folder.
        player_.soundwait = false;
        if (IsSafeRelativePath(file))
            stage_.sounds.PlayScriptSound(file);
        return Flow::ends;
    }
    if (token == "\\_V") {
        player_.soundwait = true;
        return Flow::ends;
    }
    if (token == "\\8") {
        const std::string files = bracket();
        if (FileListInsideFolder(files))
            stage_.sounds.PlaySoundFiles(files);
        return Flow::ends;
    }
    if (token == "\\l") {
        stage_.balloons.CopyTranscript(player_.transcript);
        return Flow::ends;
    }
    if (token == "\\_s") {
        // stop_ keeps the step that toggles sync mode from being replayed itself.
        player_.syncmode = !player_.syncmode;
        stage_.balloons.TranscriptLine(scope);
        stop_ = true;
        return Flow::ends;
    }
    if (token == "\\_b") {
        // A picture that cannot be named inside the ghost's folder counts as a missing file.
        const std::string argument = bracket();
        if (!IsSafeRelativePath(NthCommaField(argument, 0)))
            return Flow::continues;
        return stage_.balloons.BalloonPicture(scope, argument) ? Flow::ends : Flow::continues;
    }
    if (token == "\\b") {
        // The bracket form when "[" follows, else a single character: "\b2" and "\b[2]" pick the
        // same image.
        const std::string a = position < script.size() && script[position] == '[' ? bracket() : character();
        if (a == "-1")
            stage_.balloons.HideBalloon(scope);
        else
            stage_.balloons.SelectBalloonImage(scope, ArgumentNumber(a, 0));
        return Flow::ends;
    }
    if (token == "\\s") {
        const bool is_bracket = position < script.size() && script[position] == '[';
        return Surface(is_bracket, is_bracket ? bracket() : character());
    }
    if (token == "\\v") {
        stage_.loop.BringToFrontQuietly();
        return Flow::ends;
    }
    if (token == "\\_a") {
        stage_.loop.StopStepTimer();
        stage_.commands.TestButton();
        return Flow::ends;
    }
    if (token == "\\a") {
        stage_.loop.StopStepTimer();
        const std::string answer = stage_.modules.ExpandVariables(stage_.modules.RandomSentence());
        // The random sentence, with its variables expanded, is played as a script of ghost origin.
        player_.PlayScript(answer, tscriptorigin::ghost);
        return Flow::ends;
    }
    if (token == "\\t") {
        player_.SetModalBusy(true);
        return Flow::ends;
    }
    if (token == "\\j")
        return Jump(bracket());
    if (token == "\\+" || token == "\\_+") {
        if (stage_.commands.CanChangeGhost()) {
            // Nothing more of this script is read once the ghost changes.
            player_.pendingscript.clear();
            player_.scriptposition = 0;
            stage_.commands.ChangeGhost(token == "\\_+");
        }
        return Flow::ends;
    }
    if (token == "\\-") {
        // A script from another machine does not quit the program.
        if (!remote) {
            player_.closingflag = true;
            stage_.loop.StopStepTimer();
            stage_.commands.QueryEndSession();
        }
        return Flow::ends;
    }
    if (token == "\\z" || token == "\\y")
        return Flow::ends;
    if (token == "\\q")
        return Choice();
    if (token == "\\e") {
        EndOfScript();
        return Flow::ends;
    }
    if (token == "\\x") {
        // Step reads no tokens while the state is clickwait.
        player_.SetPlayerState(tscriptplayer::clickwait);
        stage_.loop.StopStepTimer();
        stage_.balloons.SetClickMarker(true);
        return Flow::ends;
    }
    if (token == "\\n") {
        stage_.balloons.NewLine(scope, bracket() == "half");
        return Flow::ends;
    }
    if (token == "\\w") {
        const std::string d = character();
        // "\w5" waits 250 ms; no digit gives 0, which means no wait.
        const uint32_t digit = d.size() == 1 && d[0] >= '0' && d[0] <= '9' ? static_cast<uint32_t>(d[0] - '0') : 0;
        StartWait(digit * 50);
        stage_.balloons.RepaintBalloons();
        // Continues, so the loop top finds the wait pending at once and stops the step there.
        return Flow::continues;
    }
    if (token == "\\_w") {
        long long ms = ArgumentNumber(bracket(), 0);
        // In quick mode the time since steptime_ counts toward the wait: "\_w[500]" 200 ms later
        // waits 300 ms.
        if (player_.quickmode)
            ms -= static_cast<long long>(stage_.loop.ClockMs() - steptime_);
        if (ms < 0)
            ms = 0;
        StartWait(ms > tscriptplayer::MaxWaitMs ? tscriptplayer::MaxWaitMs : static_cast<uint32_t>(ms));
        stage_.balloons.RepaintBalloons();
        return Flow::continues;
    }
    if (token == "\\c") {
        stage_.balloons.ClearBalloon(scope);
        return Flow::ends;
    }

    // Anything else is drawn as one character; the escapes show their second byte.
    std::string shown = token;
    // Other unknown "\" tokens are drawn as they stand.
    if (token == "\\ ")
        shown = " ";
    else if (token == "\\\\")
        shown = "\\";
    else if (token == "\\%")
        shown = "%";
    stage_.balloons.DrawBalloonText(scope, shown, player_.quickmode);
    return Flow::ends;
}

tscriptinterpreter::Flow tscriptinterpreter::Surface(bool bracket, const std::string& argument)
{
    const int scope = tokenscope_;
    // Only "\s[-1]" hides the character.
    if (bracket && argument == "-1") {
        stage_.characters.HideCharacter(scope);
    } else {
        int n = PickSurfaceAlias(scope, argument);
        // The single-character form counts from 10 for scope 1: "\s3" there gives surface 13,
        // while "\s[3]" gives 3.
        if (!bracket && scope == 1)
            n += 10;
        stage_.characters.ChangeSurface(scope, n);
    }
    // Reports both current surfaces to SHIORI after every change; the answer is not used.
    stage_.modules.SendShioriRequest("GET Sentence SHIORI/2.2\r\nEvent: OnSurfaceChange\r\nReference0: " +
                             std::to_string(stage_.characters.CurrentSurface(0)) + "\r\nReference1: " +
                             std::to_string(stage_.characters.CurrentSurface(1)) + "\r\n\r\n");
    // Continues: a surface change does not end the step.
    return Flow::continues;
}

tscriptinterpreter::Flow tscriptinterpreter::Choice()
{
    std::string& script = player_.pendingscript;
    size_t position = player_.scriptposition;
    const std::string d = ReadCharArgument(script, position);
    // "\q2[id][caption]" reads index 2; a missing digit gives 0.
    const int n = d.size() == 1 && d[0] >= '0' && d[0] <= '9' ? d[0] - '0' : 0;
    const std::string id = ReadBracketArgument(script, position);
    const std::string caption = ReadBracketArgument(script, position);
    player_.scriptposition = static_cast<uint32_t>(position);

    stage_.characters.ShowScopeWindows(tokenscope_);
    stage_.balloons.Choice(tokenscope_, n, id, caption, player_.origin);
    // The count is one past the highest index seen.
    player_.choicecount = n + 1;
    player_.SetPlayerState(tscriptplayer::choicewait);
    // The close timer is turned off, then on with the choice timeout.
    stage_.loop.SetCloseTimer(false, tscriptplayer::ChoiceTimeoutMs);
    stage_.loop.SetCloseTimer(true, tscriptplayer::ChoiceTimeoutMs);
    stage_.balloons.RepaintBalloons();
    player_.quickmode = false;
    // Quick and sync modes end at a choice.
    player_.syncmode = false;
    return Flow::continues;
}

tscriptinterpreter::Flow tscriptinterpreter::Jump(const std::string& target)
{
    const bool remote = IsRemoteOrigin(player_.origin);
    if (StartsWith(target, "http://")) {
        if (!remote)
            stage_.links.OpenLink(target);
        return Flow::ends;
    }
    if (StartsWith(target, "file://")) {
        if (!remote)
            stage_.links.OpenFile(target.substr(7));
        return Flow::ends;
    }
    // The leading "\c" clears the balloon before the entry plays.
    player_.pendingscript = "\\c" + stage_.sstp.FindSstpEntry(target);
    player_.StartPlaying();
    return Flow::ends;
}

std::string tscriptinterpreter::SurfaceText()
{
    // Example: "0,10".
    return std::to_string(stage_.characters.CurrentSurface(0)) + "," + std::to_string(stage_.characters.CurrentSurface(1));
}

void tscriptinterpreter::EndOfScript()
{
    stage_.loop.StopStepTimer();
    // A waiting choice keeps its state and gets the choice timeout for closing; otherwise the
    // player goes idle and closes after the stage's interval.
    const bool choice = player_.playerstate == tscriptplayer::choicewait;
    if (!choice)
        player_.SetPlayerState(tscriptplayer::idle);
    stage_.loop.SetCloseTimer(true, choice ? tscriptplayer::ChoiceTimeoutMs : stage_.loop.CloseMessageInterval());
    player_.SetModalBusy(false);
    // "\*" is for the choice that waits beyond the script's end: keep it while one waits.
    if (!choice)
        player_.nochoicetimeout = false;
    player_.notranslate = false;
    stage_.characters.EndOfScript();
    stage_.balloons.RepaintBalloons();
    player_.quickmode = false;
    player_.syncmode = false;
    // ended_ keeps Step from replaying or fast-pathing past the end.
    ended_ = true;
}
