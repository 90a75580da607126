/*
 * Maps each script token to one row of a table holding its argument form, its rules for remote
 * peers, SSTP cleaning and folder names, and its handler, and supplies the handlers themselves.
 * FindScriptTag picks the row and ReadTagArguments reads the argument that row names.
 * SentTextSkips, NamesInsideFolder and OriginMayUse let the caller choose between the row's
 * handler and its refused handler. Handlers work on the interpreter's player state (scope, quick
 * and sync modes, pending script and position, jump count) and on the stage's balloons,
 * characters, modules, sounds, links, SSTP side and commands. Each handler returns whether the
 * step goes on to the next token or ends there.
 */
#include "balloonscript/scripttags.h"

#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tstringlistex.h"
#include "balloonscript/linkopen.h"
#include "balloonscript/scriptinterpreter.h"
#include "balloonscript/scripttokenizer.h"

namespace {

using I = tscriptinterpreter;
using C = ttagcall;

// "0x" + exactly four hexadecimal digits, the code high byte first (the "0x" may be left out);
// false for anything else, which then draws nothing.
bool ParseUtf16Unit(std::string text, uint16_t& unit)
{
    // The prefix is optional: "0x1234" and "1234" both leave "1234" to parse.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    // Exactly four digits are needed once the prefix is gone, so "0x123" and "12345" both fail.
    if (text.size() != 4)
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
        // Four hex digits reach at most 0xFFFF, so the cast below never truncates. For example,
        // "1234" goes 1, 18, 291, 4660.
        value = value * 16 + static_cast<unsigned>(d);
    }
    unit = static_cast<uint16_t>(value);
    return true;
}

int Digit(const std::string& d)
{
    // Only a single ASCII digit counts. An empty string, "12" and "a" all give 0, so "\w" with no
    // digit waits 0 ms and "\q" with no digit offers one choice.
    return d.size() == 1 && d[0] >= '0' && d[0] <= '9' ? d[0] - '0' : 0;
}

// Text and the things shown like text.

// The two script bytes after the token: a "、" or "。" there may hang past the wrap limit.
std::string NextBytes(I& in)
{
    const std::string& script = in.Player().pendingscript;
    const size_t position = in.Player().scriptposition;
    // The position check keeps substr from throwing past the end. At the very end the result is
    // empty, and with one byte left it holds one byte.
    return position < script.size() ? script.substr(position, 2) : std::string();
}

tflow Text(I& in, const C& c)
{
    // Text passes false as the fourth argument; Escape is the one caller here that passes true.
    in.Stage().balloons.DrawBalloonText(c.scope, c.token, NextBytes(in), false, in.Player().quickmode);
    return tflow::ends;
}

// "\ ", "\\" and "\%" show their second byte.
tflow Escape(I& in, const C& c)
{
    // substr(1) drops the leading backslash, so "\\" draws one "\" and "\%" draws "%".
    in.Stage().balloons.DrawBalloonText(c.scope, c.token.substr(1), NextBytes(in), true, in.Player().quickmode);
    return tflow::ends;
}

// "、" and "。": drawn, and the next step waits.
tflow Comma(I& in, const C& c)
{
    // The wait is started before the text is drawn. The punctuation shows at once and the next
    // step waits 100 ms (200 ms after a period).
    in.StartWait(100);
    return Text(in, c);
}

tflow Period(I& in, const C& c)
{
    in.StartWait(200);
    return Text(in, c);
}

// Used by the control-byte row, "\z" and "\y": the token is consumed, nothing is drawn and the
// step ends.
tflow Nothing(I&, const C&)
{
    return tflow::ends;
}

tflow HexByte(I& in, const C& c)
{
    // Draws the single byte that HexByteValue gives for the bracket argument, with the same
    // lookahead as plain text.
    in.Stage().balloons.DrawBalloonText(c.scope, std::string(1, static_cast<char>(HexByteValue(c.argument))),
                                        NextBytes(in), false, in.Player().quickmode);
    return tflow::ends;
}

tflow Utf16(I& in, const C& c)
{
    uint16_t unit = 0;
    // An argument ParseUtf16Unit rejects draws nothing, but the step still ends as if it had
    // drawn.
    if (ParseUtf16Unit(c.argument, unit))
        in.Stage().balloons.DrawUtf16(c.scope, unit);
    return tflow::ends;
}

tflow FirstScope(I& in, const C&)
{
    // Switching scope continues the step, so "\0" or "\h" costs no step of its own; the transcript
    // gets a line for scope 0.
    in.Player().scope = 0;
    in.Stage().balloons.TranscriptLine(0);
    return tflow::continues;
}

tflow SecondScope(I& in, const C&)
{
    in.Player().scope = 1;
    in.Stage().balloons.TranscriptLine(1);
    return tflow::continues;
}

tflow NewLine(I& in, const C& c)
{
    // Only the exact argument "half" asks for a half line; any other argument, empty included,
    // asks for a full one.
    in.Stage().balloons.NewLine(c.scope, c.argument == "half");
    return tflow::ends;
}

tflow ClearBalloon(I& in, const C& c)
{
    in.Stage().balloons.ClearBalloon(c.scope);
    return tflow::ends;
}

tflow MovePen(I& in, const C& c)
{
    in.Stage().balloons.MovePen(c.scope, c.argument);
    return tflow::ends;
}

tflow Picture(I& in, const C& c)
{
    // When BalloonPicture returns false the step continues with the next token, the same as
    // PictureRefused, so a missing picture and a refused name behave alike.
    return in.Stage().balloons.BalloonPicture(c.scope, c.argument) ? tflow::ends : tflow::continues;
}

// A picture that cannot be named inside the ghost's folder counts as a missing file.
tflow PictureRefused(I&, const C&)
{
    return tflow::continues;
}

tflow HideBalloon(I& in, const C& c)
{
    in.Stage().balloons.HideBalloon(c.scope);
    return tflow::ends;
}

tflow BalloonImage(I& in, const C& c)
{
    // Only the exact text "-1" hides the balloon; any other argument goes through ArgumentNumber
    // with 0 and selects that balloon image.
    if (c.argument == "-1")
        in.Stage().balloons.HideBalloon(c.scope);
    else
        in.Stage().balloons.SelectBalloonImage(c.scope, ArgumentNumber(c.argument, 0));
    return tflow::ends;
}

tflow CopyTranscript(I& in, const C&)
{
    in.Stage().balloons.CopyTranscript(in.Player().transcript);
    return tflow::ends;
}

// Timing modes.

tflow Quick(I& in, const C&)
{
    // RenewStepTime resets the step time that WaitMs measures against in quick mode, so toggling
    // quick mode does not count time spent before the toggle.
    in.Player().quickmode = !in.Player().quickmode;
    in.RenewStepTime();
    in.Stage().balloons.RepaintBalloons();
    in.StopStep();
    return tflow::ends;
}

tflow Synchronized(I& in, const C&)
{
    // Toggles sync mode, writes a transcript line with index 2, then stops the step, just as Quick
    // does.
    in.Player().syncmode = !in.Player().syncmode;
    in.Stage().balloons.TranscriptLine(2);
    in.StopStep();
    return tflow::ends;
}

tflow Wait(I& in, const C& c)
{
    // Waits 50 ms per digit: "\w5" waits 250 ms, "\w9" 450 ms, and a non-digit waits 0 ms.
    in.StartWait(static_cast<uint32_t>(Digit(c.argument)) * 50);
    in.Stage().balloons.RepaintBalloons();
    return tflow::continues;
}

tflow WaitMs(I& in, const C& c)
{
    // In quick mode the time already spent in this step is taken off: "\_w[1000]" with 300 ms gone
    // waits 700 ms. When more than 1000 ms is gone the wait drops to 0.
    long long ms = ArgumentNumber(c.argument, 0);
    if (in.Player().quickmode)
        ms -= static_cast<long long>(in.Stage().loop.ClockMs() - in.StepTime());
    if (ms < 0)
        ms = 0;
    // Large requests are capped at MaxWaitMs before the narrowing cast, so a huge bracket number
    // cannot wrap around in uint32_t.
    in.StartWait(ms > tscriptplayer::MaxWaitMs ? tscriptplayer::MaxWaitMs : static_cast<uint32_t>(ms));
    in.Stage().balloons.RepaintBalloons();
    return tflow::continues;
}

tflow NoChoiceTimeout(I& in, const C&)
{
    in.Player().nochoicetimeout = true;
    return tflow::ends;
}

tflow TimeCritical(I& in, const C&)
{
    in.Player().SetModalBusy(true);
    return tflow::ends;
}

// Characters.

tflow Surface(I& in, const C& c)
{
    tscriptstage& stage = in.Stage();
    // A bracket is needed to hide the character, because the one-byte form can never carry the two
    // bytes of "-1".
    if (c.bracket && c.argument == "-1") {
        stage.characters.HideCharacter(c.scope);
    } else {
        int n = in.PickSurfaceAlias(c.scope, c.argument);
        if (!c.bracket && c.scope == 1)
            n += 10;
        stage.characters.ChangeSurface(c.scope, n);
    }
    // The event always reports both characters' current surfaces after the change or hide,
    // whichever scope was addressed.
    const std::string first = std::to_string(stage.characters.CurrentSurface(0));
    const std::string second = std::to_string(stage.characters.CurrentSurface(1));
    stage.modules.RaiseEvent("OnSurfaceChange", {first, second});
    return tflow::continues;
}

tflow Animation(I& in, const C& c)
{
    // The default of -1 makes an unreadable argument fail the range check, so only 0 to 127 start
    // an animation.
    const int n = ArgumentNumber(c.argument, -1);
    if (n >= 0 && n <= 127)
        in.Stage().characters.StartAnimation(c.scope, n);
    return tflow::ends;
}

tflow WalkUp(I& in, const C& c)
{
    in.Stage().characters.WalkUp(c.scope);
    return tflow::ends;
}

tflow StepAway(I& in, const C& c)
{
    in.Stage().characters.StepAway(c.scope);
    return tflow::ends;
}

tflow Front(I& in, const C&)
{
    in.Stage().loop.BringToFrontQuietly();
    return tflow::ends;
}

tflow Choice(I& in, const C& c)
{
    tscriptplayer& player = in.Player();
    tscriptstage& stage = in.Stage();
    // The digit is the last choice index: "\q2" gives choicecount 3, and a missing digit gives 1.
    const int n = Digit(c.argument);
    stage.characters.ShowScopeWindows(c.scope);
    stage.balloons.Choice(c.scope, n, c.id, c.caption, player.origin);
    player.choicecount = n + 1;
    player.SetPlayerState(tscriptplayer::choicewait);
    // Both close timers, for false and for true, get the same choice timeout.
    stage.loop.SetCloseTimer(false, tscriptplayer::ChoiceTimeoutMs);
    stage.loop.SetCloseTimer(true, tscriptplayer::ChoiceTimeoutMs);
    stage.balloons.RepaintBalloons();
    // Quick and sync modes are cleared, so text after the choice plays at normal pace.
    player.quickmode = false;
    player.syncmode = false;
    return tflow::continues;
}

// The end of the script and the waits of the player.

tflow End(I& in, const C&)
{
    in.EndOfScript();
    return tflow::ends;
}

tflow ClickWait(I& in, const C&)
{
    // The player waits in clickwait with its step timer stopped and the click marker shown; the
    // script resumes only when something outside this handler moves the player on.
    in.Player().SetPlayerState(tscriptplayer::clickwait);
    in.Stage().loop.StopStepTimer();
    in.Stage().balloons.SetClickMarker(true);
    return tflow::ends;
}

// The module.

tflow Communicate(I& in, const C& c)
{
    tscriptstage& stage = in.Stage();
    // The module's answer, after variable expansion, is spliced into the pending script at the
    // current position. Its own tags then play as part of the script.
    const std::string said = stage.modules.CommunicateSentence(c.argument, in.SurfaceText());
    const std::string answer = stage.modules.ExpandVariables(said);
    std::string& script = in.Player().pendingscript;
    const size_t at = in.Player().scriptposition;
    // The check keeps insert from throwing when the position has somehow run past the end; in that
    // case the answer is dropped.
    if (at <= script.size())
        script.insert(at, answer);
    return tflow::ends;
}

// A random talk replaces the script. An empty answer ends the script as "\e" does: the player
// must not stay playing with its timer stopped.
tflow RandomTalk(I& in, const C&)
{
    tscriptstage& stage = in.Stage();
    // The step timer is stopped before the module is asked, so no further step runs while the
    // answer is fetched.
    stage.loop.StopStepTimer();
    const std::string answer = stage.modules.ExpandVariables(stage.modules.RandomSentence());
    if (answer.empty()) {
        in.EndOfScript();
        return tflow::ends;
    }
    // PlayScript starts the answer as a new script with ghost origin, taking the place of what was
    // pending.
    in.Player().PlayScript(answer, tscriptorigin::ghost);
    return tflow::ends;
}

// Sounds.

tflow Sound(I& in, const C& c)
{
    // A new sound clears any earlier "\_V" wait request.
    in.Player().soundwait = false;
    in.Stage().sounds.PlayScriptSound(c.argument);
    return tflow::ends;
}

// A name outside the ghost's folder is played as a missing file is: not at all.
tflow SoundRefused(I& in, const C&)
{
    in.Player().soundwait = false;
    return tflow::ends;
}

tflow SoundWait(I& in, const C&)
{
    in.Player().soundwait = true;
    return tflow::ends;
}

tflow SoundFiles(I& in, const C& c)
{
    in.Stage().sounds.PlaySoundFiles(c.argument);
    return tflow::ends;
}

// Links, jumps and the SSTP side.

tflow Jump(I& in, const C& c)
{
    // A link that OpenScriptLink handles ends the step without touching the jump count.
    if (OpenScriptLink(in.Stage().links, c.argument))
        return tflow::ends;
    // A jump past the limit is skipped: the script plays on after it.
    if (++in.Player().jumps > tscriptplayer::JumpLimit)
        return tflow::continues;
    // The "\c" prefix makes the entry start by clearing the balloon, since "\c" is the
    // ClearBalloon row.
    in.Player().pendingscript = "\\c" + in.Stage().sstp.FindSstpEntry(c.argument);
    // An entry is what an SSTP sender wrote, whoever jumps to it: it plays with that sender's rights.
    in.Player().senttext = true;
    in.Player().origin = in.Stage().sstp.SstpEntryOrigin();
    // The entry replaces the pending script, and StartPlaying starts it from scratch.
    in.Player().StartPlaying();
    return tflow::ends;
}

// Only application messages go to the reply window: the system's own (below WM_USER, 0x400), such
// as WM_CLOSE, and the reserved numbers above 0xFFFF are dropped.
tflow PostMessage(I& in, const C& c)
{
    // For "1025,3,4" the message is 1025 and the two values posted with it are 3 and 4; missing
    // fields read as 0.
    const int message = ArgumentNumber(NthCommaField(c.argument, 0), 0);
    if (message < 0x0400 || message > 0xFFFF)
        return tflow::ends;
    in.Stage().sstp.PostReplyMessage(message, ArgumentNumber(NthCommaField(c.argument, 1), 0),
                                     ArgumentNumber(NthCommaField(c.argument, 2), 0));
    return tflow::ends;
}

// Commands.

tflow TeachBox(I& in, const C&)
{
    in.Stage().commands.TeachBox();
    return tflow::ends;
}

tflow CommunicateBox(I& in, const C&)
{
    in.Stage().commands.CommunicateBox();
    return tflow::ends;
}

tflow TestTalk(I& in, const C&)
{
    // The step timer stops before the test button is pressed, so the current script takes no
    // further steps.
    in.Stage().loop.StopStepTimer();
    in.Stage().commands.TestButton();
    return tflow::ends;
}

tflow QuietTimeCheck(I& in, const C&)
{
    // "\6" checks the time quietly (true); "\7" below passes false.
    in.Stage().commands.TimeCheck(true);
    return tflow::ends;
}

tflow TimeCheck(I& in, const C&)
{
    in.Stage().commands.TimeCheck(false);
    return tflow::ends;
}

tflow Headline(I& in, const C& c)
{
    // For "\3[text,next]" the flag is true only when the second comma field is exactly "next".
    in.Stage().commands.ShowHeadline(NthCommaField(c.argument, 0), NthCommaField(c.argument, 1) == "next");
    return tflow::ends;
}

tflow ChangeGhost(I& in, const C& c)
{
    if (in.Stage().commands.CanChangeGhost()) {
        // Clearing the pending script and its position first keeps any tags left in the old script
        // from playing after the change; nothing is cleared when CanChangeGhost refuses.
        in.Player().pendingscript.clear();
        in.Player().scriptposition = 0;
        // "\_+" passes true; "\+" passes false.
        in.Stage().commands.ChangeGhost(c.token == "\\_+");
    }
    return tflow::ends;
}

tflow Quit(I& in, const C&)
{
    // The closing flag is set and the step timer stopped before the session end is queried.
    in.Player().closingflag = true;
    in.Stage().loop.StopStepTimer();
    in.Stage().commands.QueryEndSession();
    return tflow::ends;
}

using A = targumentform;
using R = tremoterule;
using S = tsstprule;
using F = tfolderrule;

// The first row takes the control bytes 0x01 to 0x0D (tab, CR, LF and the like), the last row
// anything that is no tag; both are found by what the token is, the others by name.
const tscripttag kTags[] = {
    // name             argument                 remote            sstp         folder          handler            refused
    {nullptr,           A::none,                 R::allowed,       S::kept,     F::none,        Nothing,           nullptr},
    {"\x81\x41",        A::none,                 R::allowed,       S::kept,     F::none,        Comma,             nullptr},
    {"\x81\x42",        A::none,                 R::allowed,       S::kept,     F::none,        Period,            nullptr},
    {"\\_m",            A::bracket,              R::allowed,       S::kept,     F::none,        HexByte,           nullptr},
    {"\\_u",            A::bracket,              R::allowed,       S::kept,     F::none,        Utf16,             nullptr},
    {"\\0",             A::none,                 R::allowed,       S::kept,     F::none,        FirstScope,        nullptr},
    {"\\h",             A::none,                 R::allowed,       S::kept,     F::none,        FirstScope,        nullptr},
    {"\\1",             A::none,                 R::allowed,       S::kept,     F::none,        SecondScope,       nullptr},
    {"\\u",             A::none,                 R::allowed,       S::kept,     F::none,        SecondScope,       nullptr},
    {"\\__t",           A::none,                 R::allowed,       S::kept,     F::none,        TeachBox,          nullptr},
    {"\\__c",           A::none,                 R::allowed,       S::kept,     F::none,        CommunicateBox,    nullptr},
    {"\\_q",            A::none,                 R::allowed,       S::kept,     F::none,        Quick,             nullptr},
    {"\\_l",            A::bracket,              R::allowed,       S::kept,     F::none,        MovePen,           nullptr},
    {"\\_c",            A::bracket,              R::allowed,       S::removed,  F::none,        Communicate,       nullptr},
    {"\\_e",            A::none,                 R::allowed,       S::kept,     F::none,        HideBalloon,       nullptr},
    {"\\i",             A::bracket,              R::allowed,       S::removed,  F::none,        Animation,         nullptr},
    {"\\m",             A::bracket,              R::allowed,       S::kept,     F::none,        PostMessage,       nullptr},
    {"\\*",             A::none,                 R::allowed,       S::removed,  F::none,        NoChoiceTimeout,   nullptr},
    {"\\6",             A::none,                 R::allowed,       S::removed,  F::none,        QuietTimeCheck,    nullptr},
    {"\\7",             A::none,                 R::allowed,       S::removed,  F::none,        TimeCheck,         nullptr},
    {"\\5",             A::none,                 R::allowed,       S::removed,  F::none,        WalkUp,            nullptr},
    {"\\4",             A::none,                 R::allowed,       S::removed,  F::none,        StepAway,          nullptr},
    {"\\3",             A::bracket,              R::allowed,       S::removed,  F::none,        Headline,          nullptr},
    {"\\_v",            A::bracket,              R::allowed,       S::kept,     F::whole,       Sound,             SoundRefused},
    {"\\_V",            A::none,                 R::allowed,       S::kept,     F::none,        SoundWait,         nullptr},
    {"\\8",             A::bracket,              R::allowed,       S::kept,     F::soundlist,   SoundFiles,        nullptr},
    {"\\l",             A::none,                 R::allowed,       S::removed,  F::none,        CopyTranscript,    nullptr},
    {"\\_s",            A::none,                 R::allowed,       S::kept,     F::none,        Synchronized,      nullptr},
    {"\\_b",            A::bracket,              R::allowed,       S::kept,     F::firstfield,  Picture,           PictureRefused},
    {"\\b",             A::characterorbracket,   R::allowed,       S::kept,     F::none,        BalloonImage,      nullptr},
    {"\\s",             A::characterorbracket,   R::allowed,       S::kept,     F::none,        Surface,           nullptr},
    {"\\v",             A::none,                 R::allowed,       S::kept,     F::none,        Front,             nullptr},
    {"\\_a",            A::none,                 R::allowed,       S::kept,     F::none,        TestTalk,          nullptr},
    {"\\a",             A::none,                 R::allowed,       S::kept,     F::none,        RandomTalk,        nullptr},
    {"\\t",             A::none,                 R::allowed,       S::kept,     F::none,        TimeCritical,      nullptr},
    {"\\j",             A::bracket,              R::linksrefused,  S::webjump,  F::none,        Jump,              nullptr},
    {"\\+",             A::none,                 R::allowed,       S::removed,  F::none,        ChangeGhost,       nullptr},
    {"\\_+",            A::none,                 R::allowed,       S::removed,  F::none,        ChangeGhost,       nullptr},
    {"\\-",             A::none,                 R::quitrefused,   S::removed,  F::none,        Quit,              nullptr},
    {"\\z",             A::none,                 R::allowed,       S::kept,     F::none,        Nothing,           nullptr},
    {"\\y",             A::none,                 R::allowed,       S::kept,     F::none,        Nothing,           nullptr},
    {"\\q",             A::choice,               R::allowed,       S::kept,     F::none,        Choice,            nullptr},
    {"\\e",             A::none,                 R::allowed,       S::kept,     F::none,        End,               nullptr},
    {"\\x",             A::none,                 R::allowed,       S::kept,     F::none,        ClickWait,         nullptr},
    {"\\n",             A::bracket,              R::allowed,       S::kept,     F::none,        NewLine,           nullptr},
    {"\\w",             A::character,            R::allowed,       S::kept,     F::none,        Wait,              nullptr},
    {"\\_w",            A::bracket,              R::allowed,       S::kept,     F::none,        WaitMs,            nullptr},
    {"\\c",             A::none,                 R::allowed,       S::kept,     F::none,        ClearBalloon,      nullptr},
    {"\\ ",             A::none,                 R::allowed,       S::kept,     F::none,        Escape,            nullptr},
    {"\\\\",            A::none,                 R::allowed,       S::kept,     F::none,        Escape,            nullptr},
    {"\\%",             A::none,                 R::allowed,       S::kept,     F::none,        Escape,            nullptr},
    // No tags here (drawn as text, as the last row draws any unknown tag), but a script sent by
    // SSTP may not carry them.
    {"\\9",             A::none,                 R::allowed,       S::removed,  F::none,        Text,              nullptr},
    {"\\2",             A::none,                 R::allowed,       S::removed,  F::none,        Text,              nullptr},
    {"\\_i",            A::none,                 R::allowed,       S::removed,  F::none,        Text,              nullptr},
    {nullptr,           A::none,                 R::allowed,       S::kept,     F::none,        Text,              nullptr},
};

// The count includes both unnamed rows, so the last row sits at kTagCount - 1.
constexpr size_t kTagCount = sizeof(kTags) / sizeof(kTags[0]);

}  // namespace

const tscripttag& FindScriptTag(const std::string& token)
{
    // A token of one byte from 0x01 to 0x0D takes row 0, which does nothing.
    if (token.size() == 1 && token[0] >= 0x01 && token[0] <= 0x0D)
        return kTags[0];
    // Plain text is most of a script: of the tokens that do not begin with "\", only the two
    // punctuation rows that follow the control bytes are named.
    if (token.empty() || token[0] != '\\') {
        // Rows 1 and 2 are the only named rows without a leading backslash. Row 0 and the last row
        // have null names and are never compared here.
        for (size_t i = 1; i <= 2; ++i)
            if (token == kTags[i].name)
                return kTags[i];
        // Any other text token draws as text through the last row.
        return kTags[kTagCount - 1];
    }
    // The loop runs from row 3 to the row before last, so it never compares against the last row's
    // null name. An unknown tag such as "\k" then falls through to the text row.
    for (size_t i = 3; i + 1 < kTagCount; ++i)
        if (token == kTags[i].name)
            return kTags[i];
    return kTags[kTagCount - 1];
}

ttagarguments ReadTagArguments(targumentform form, const std::string& script, size_t& position)
{
    ttagarguments read;
    switch (form) {
    case targumentform::none:
        break;
    case targumentform::character:
        read.argument = ReadCharArgument(script, position);
        break;
    case targumentform::bracket:
        read.argument = ReadBracketArgument(script, position);
        read.bracket = true;
        break;
    case targumentform::characterorbracket:
        // The "[" is only peeked at, not consumed; at the end of the script the one-byte form is
        // read.
        read.bracket = position < script.size() && script[position] == '[';
        read.argument = read.bracket ? ReadBracketArgument(script, position) : ReadCharArgument(script, position);
        break;
    case targumentform::choice:
        // The order matters: the digit first, then "[id]", then "[caption]", each read from where
        // the previous read stopped.
        read.argument = ReadCharArgument(script, position);
        read.id = ReadBracketArgument(script, position);
        read.caption = ReadBracketArgument(script, position);
        break;
    }
    return read;
}

bool SstpRemovesTag(const std::string& token)
{
    return FindScriptTag(token).sstp == tsstprule::removed;
}

bool SstpRemovesWebJump(const std::string& token)
{
    return FindScriptTag(token).sstp == tsstprule::webjump;
}

bool SentTextSkips(const tscripttag& tag, const std::string& argument)
{
    switch (tag.sstp) {
    case tsstprule::kept:
        return false;
    case tsstprule::removed:
        return true;
    case tsstprule::webjump: {
        // The cleaning's test, "http://" in any letter case.
        static const char web[] = "http://";
        if (argument.size() < sizeof web - 1)
            return false;
        for (size_t i = 0; i + 1 < sizeof web; ++i) {
            const char c = argument[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != web[i])
                return false;
        }
        return true;
    }
    }
    return false;
}

bool NamesInsideFolder(const std::string& argument, tfolderrule rule)
{
    switch (rule) {
    case tfolderrule::none:
        // A row with no folder rule names no file, so it always passes.
        return true;
    case tfolderrule::whole:
        return IsSafeRelativePath(argument);
    case tfolderrule::firstfield:
        // For "pic.png,10,20" only "pic.png" is checked; the number fields are not.
        return IsSafeRelativePath(NthCommaField(argument, 0));
    case tfolderrule::soundlist: {
        // "beep" names no file. Otherwise every part the sound player would take ("+"), and every
        // part of a list joined by ",", must stay inside.
        if (argument == "beep")
            return true;
        tstringlistex parts;
        // "a.wav+b.wav,c.wav" splits into "a.wav" and "b.wav,c.wav", and the second part is then
        // split into "b.wav" and "c.wav"; every one of these names is checked.
        SplitByChar(argument, '+', parts);
        // A split that yields no parts at either level is refused rather than passed.
        if (parts.Count() == 0)
            return false;
        for (int i = 0; i < parts.Count(); ++i) {
            tstringlistex names;
            SplitByChar(parts[i], ',', names);
            if (names.Count() == 0)
                return false;
            for (int j = 0; j < names.Count(); ++j)
                if (!IsSafeRelativePath(names[j]))
                    return false;
        }
        return true;
    }
    }
    return false;
}

bool RemoteMayUse(const std::string& argument, tremoterule rule)
{
    switch (rule) {
    case tremoterule::allowed:
        return true;
    case tremoterule::refused:
        return false;
    case tremoterule::linksrefused:
        // Only these two prefixes are refused; any other jump argument passes.
        return !StartsWith(argument, "http://") && !StartsWith(argument, "file://");
    case tremoterule::quitrefused:
        // A remote peer can never quit the program.
        return false;
    }
    return false;
}

bool OriginMayUse(tscriptorigin origin, const std::string& argument, tremoterule rule)
{
    // For a remote origin, RemoteMayUse alone decides.
    if (IsRemoteOrigin(origin))
        return RemoteMayUse(argument, rule);
    // The user's own line may do anything but quit the program.
    if (origin == tscriptorigin::inputbox)
        return rule != tremoterule::quitrefused;
    // Any other origin may use every row.
    return true;
}
