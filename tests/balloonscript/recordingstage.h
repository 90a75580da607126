/*
 * Implements every tstage role in one object. Each recorded hook appends a short tag to effects,
 * so a test compares the whole log as one vector. Public flags and maps set what the queries
 * answer. ClockMs reads clock, which only PumpOnce, RunScript and the tests move, so timing is
 * exact. The conversion operator passes this object in all eight roles of a tscriptstage, and
 * RunScript plays a script and steps it until it stops.
 */
#pragma once
// A script stage that records what the player and interpreter do, driven by a fake clock. It plays
// every role of the stage; the hooks it does not record keep harmless defaults, which only this
// test double has.
#include <map>
#include <string>
#include <vector>

#include "balloonscript/scriptplayer.h"
#include "balloonscript/scriptstage.h"

class trecordingstage : public tstageloop,
                        public tstageballoons,
                        public tstagecharacters,
                        public tstagemodules,
                        public tstagesstp,
                        public tstagesounds,
                        public tstagelinks,
                        public tstagecommands {
public:
    std::vector<std::string> effects;
    // Starts at 1000. PumpOnce adds 1 and each RunScript step adds 50.
    uint32_t clock = 1000;
    // Set by StartStepTimer and cleared by StopStepTimer. RunScript keeps stepping only while it
    // is true.
    bool timer_running = false;
    bool ctrl = false;
    bool sound_playing = false;
    bool sstp_waiting = false;
    bool foreground = false;
    bool server_busy = false;
    bool headline_shown = false;
    std::string choice_result;
    // One alias map for each scope, 0 and 1, read by SurfaceAlias.
    std::map<std::string, std::vector<std::string>> aliases[2];
    std::map<std::string, std::string> entries;
    tscriptorigin entry_origin = tscriptorigin::remotesstp;  // of the request that brought the entries
    std::map<std::string, std::string> answers;  // event name -> answer
    std::string translate_to;                     // when set, every translation gives this
    bool translate = false;
    // Current surfaces of scopes 0 and 1. CurrentSurface reads them and ChangeSurface writes them.
    int surfaces[2] = {0, 10};
    // RandomBelow returns random_pick % n. With 1 and two alternatives it picks the second.
    int random_pick = 0;
    int posted = 0;
    // Counts PumpOnce calls, which shows whether a wait was sat out inside one step.
    int pumps = 0;
    std::string communicate_surface;
    bool close_timer = false;
    uint32_t close_interval = 0;
    bool restoreface_timer = false;
    // Returned as it stands by CloseMessageInterval.
    uint32_t close_message_interval = 16000;

    void Log(const std::string& e) { effects.push_back(e); }

    uint32_t ClockMs() override { return clock; }
    bool CtrlKeyDown() override { return ctrl; }
    void PumpOnce() override { ++pumps; clock += 1; }
    void StartStepTimer() override { timer_running = true; }
    void StopStepTimer() override { timer_running = false; }
    void PostStepMessage() override { ++posted; }
    void SetServerBusy(bool busy) override { server_busy = busy; }
    bool SstpWaitingForChoice() override { return sstp_waiting; }
    std::string SstpChoiceResult() override { return choice_result; }
    // Stores the result and also logs it, so the order of results among the other effects can be
    // checked.
    void SetSstpChoiceResult(const std::string& r) override { choice_result = r; Log("result:" + r); }
    // The count check keeps a lookup from inserting the key; a missing entry gives an empty
    // string.
    std::string FindSstpEntry(const std::string& key) override { return entries.count(key) ? entries[key] : ""; }
    tscriptorigin SstpEntryOrigin() override { return entry_origin; }
    std::string Translate(const std::string& s) override { return translate ? translate_to : s; }
    // The references are ignored. An event with no answer yields an empty string.
    std::string RaiseEvent(const std::string& event, const std::vector<std::string>&) override
    {
        Log("event:" + event);
        return answers.count(event) ? answers[event] : "";
    }
    std::string CommunicateSentence(const std::string& s, const std::string& surface) override
    {
        Log("communicate:" + s);
        communicate_surface = surface;
        // Reading through operator[] inserts an empty answer when none is set, so the call returns
        // "".
        return answers["_c"];
    }
    std::string RandomSentence() override { return answers["random"]; }
    void HideBalloon(int scope) override { Log("hideballoon" + std::to_string(scope)); }
    void HideBothBalloons() override { Log("hideballoons"); }
    void SelectBalloonImage(int scope, int image) override
    {
        Log("balloon" + std::to_string(scope) + ":" + std::to_string(image));
    }
    void ClearBalloons() override { Log("clear"); }
    // The two script bytes after each drawn token, and whether it was an escape.
    std::vector<std::string> next_bytes;
    std::vector<bool> escapes;
    // next_bytes and escapes grow by one for each drawn token, in step with the "scope:text"
    // effect. The last flag is not recorded.
    void DrawBalloonText(int scope, const std::string& text, const std::string& next, bool escape, bool) override
    {
        Log(std::to_string(scope) + ":" + text);
        next_bytes.push_back(next);
        escapes.push_back(escape);
    }
    void DrawUtf16(int scope, uint16_t unit) override { Log(std::to_string(scope) + ":U+" + std::to_string(unit)); }
    void NewLine(int scope, bool half) override { Log(std::string(half ? "halfline" : "newline") + std::to_string(scope)); }
    void ClearBalloon(int scope) override { Log("clearballoon" + std::to_string(scope)); }
    // A picture fails exactly when its name contains "missing".
    bool BalloonPicture(int, const std::string& a) override { Log("picture:" + a); return a.find("missing") == std::string::npos; }
    void Choice(int scope, int index, const std::string& id, const std::string& caption, tscriptorigin) override
    {
        Log("choice" + std::to_string(scope) + ":" + std::to_string(index) + ":" + id + ":" + caption);
    }
    bool SurfaceAlias(int scope, const std::string& name, std::vector<std::string>& alts) override
    {
        auto it = aliases[scope].find(name);
        if (it == aliases[scope].end())
            return false;
        alts = it->second;
        return true;
    }
    // A bound of zero or less gives 0, which avoids a modulo by zero.
    int RandomBelow(int n) override { return n <= 0 ? 0 : random_pick % n; }
    void ChangeSurface(int scope, int surface) override
    {
        surfaces[scope] = surface;
        Log("surface" + std::to_string(scope) + ":" + std::to_string(surface));
    }
    void HideCharacter(int scope) override { Log("hidechar" + std::to_string(scope)); }
    int CurrentSurface(int scope) override { return surfaces[scope]; }
    void StartAnimation(int scope, int n) override { Log("anim" + std::to_string(scope) + ":" + std::to_string(n)); }
    void EndOfScript() override { Log("end"); }
    bool SoundPlaying() override { return sound_playing; }
    void PlayScriptSound(const std::string& f) override { Log("sound:" + f); }
    void PlaySoundFiles(const std::string& f) override { Log("soundfiles:" + f); }
    void OpenLink(const std::string& url) override { Log("open:" + url); }
    void OpenFile(const std::string& t) override { Log("file:" + t); }
    void QueryEndSession() override { Log("quit"); }
    bool CanChangeGhost() override { return true; }
    void ChangeGhost(bool random) override { Log(random ? "ghost:random" : "ghost:next"); }
    bool click_marker = false;
    // Only turning the marker on is logged; turning it off just clears the flag.
    void SetClickMarker(bool on) override
    {
        click_marker = on;
        if (on)
            Log("clickwait");
    }
    void PostReplyMessage(int m, int w, int l) override
    {
        Log("post:" + std::to_string(m) + "," + std::to_string(w) + "," + std::to_string(l));
    }
    bool HostWindowInForeground() override { return foreground; }
    // Clears sstp_waiting, so every later SstpWaitingForChoice call returns false.
    void EndSstpChoiceWait() override { sstp_waiting = false; Log("sstpwaitends"); }
    void CommunicateByTcp(const std::string& request) override { Log("tcp:" + request); }
    // Each call is logged. The return value reports headline_shown, which the test switches to end
    // the paging.
    bool NextHeadlinePage() override { Log("nextheadlines"); return headline_shown; }

    // The hooks nothing records.
    bool Quitting() override { return false; }
    void PostAnimationMessage() override {}
    // Records the timer state without logging it, so tests read close_timer and close_interval
    // directly.
    void SetCloseTimer(bool enabled, uint32_t interval) override
    {
        close_timer = enabled;
        close_interval = interval;
    }
    void SetRestoreFaceTimer(bool enabled) override { restoreface_timer = enabled; }
    uint32_t CloseMessageInterval() override { return close_message_interval; }
    bool AutoClose() override { return true; }
    bool ActivateOnTalk() override { return false; }
    bool TalkLogEnabled() override { return false; }
    void AppendTalkLog(const std::string&) override {}
    int LineHeight() override { return 12; }
    void BringToFrontQuietly() override {}
    void SelectFirstBalloonSide() override {}
    void ResetChoices() override {}
    void ResetChoiceHighlight() override {}
    void SetBalloonMarker(const std::string&) override {}
    void RepaintBalloons() override {}
    bool FirstBalloonInTestDisplay() override { return false; }
    void MovePen(int, const std::string&) override {}
    void TranscriptLine(int) override {}
    void CopyTranscript(const std::string&) override {}
    void ShowScopeWindows(int) override {}
    void WalkUp(int) override {}
    void StepAway(int) override {}
    std::string ExpandVariables(const std::string& s) override { return s; }
    void TestButton() override {}
    void TeachBox() override {}
    void CommunicateBox() override {}
    void ShowHeadline(const std::string&, bool) override {}
    void TimeCheck(bool) override {}

    // The stage made of this one object.
    operator tscriptstage() { return tscriptstage{*this, *this, *this, *this, *this, *this, *this, *this}; }
};

// Plays a script and steps it, 50 ms of fake time per step, until the step timer stops or the
// step limit is reached. Returns the number of steps.
inline int RunScript(tscriptplayer& player, trecordingstage& stage, const std::string& script,
                     tscriptorigin origin = tscriptorigin::ghost, int max_steps = 10000, bool notranslate = false)
{
    player.PlayScript(script, origin, notranslate);
    int steps = 0;
    while (stage.timer_running && steps < max_steps) {
        player.StepTimerTick();
        // The loop stops as soon as a tick leaves stepposted at anything other than 1, so
        // StepMessage only runs for a posted step.
        if (player.stepposted.load() != 1)
            break;
        player.StepMessage();
        // The clock moves after each step, so a wait of N ms runs out after about N/50 steps.
        stage.clock += 50;
        ++steps;
    }
    return steps;
}
