#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/scriptorigin.h"

// Everything the script player and interpreter ask of the world around them: the main window's
// balloons and characters, the module hosts, timers, sounds, the clock and the keyboard. The main
// window implements it; tests record the calls. Every hook has a harmless default.
class tscriptstage {
public:
    virtual ~tscriptstage() = default;

    // Clock, keyboard and the message loop.
    virtual uint32_t ClockMs() { return 0; }
    virtual bool CtrlKeyDown() { return false; }
    // Sleeps 1 ms and handles the pending window messages once.
    virtual void PumpOnce() {}
    virtual bool Quitting() { return false; }

    // Timers: messagetimer2 (the steps), closemessageboxtimer, restorefacetimer.
    virtual void StartStepTimer() {}
    virtual void StopStepTimer() {}
    virtual void PostStepMessage() {}
    virtual void PostAnimationMessage() {}
    virtual void SetCloseTimer(bool enabled, uint32_t interval_ms) { (void)enabled; (void)interval_ms; }
    virtual void SetRestoreFaceTimer(bool enabled) { (void)enabled; }

    // Settings and surroundings.
    virtual uint32_t CloseMessageInterval() { return 16000; }
    virtual bool AutoClose() { return true; }
    virtual bool ActivateOnTalk() { return false; }
    virtual bool TalkLogEnabled() { return false; }
    virtual void AppendTalkLog(const std::string& script) { (void)script; }
    virtual bool HostWindowInForeground() { return false; }
    virtual bool FirstBalloonInTestDisplay() { return false; }
    virtual int LineHeight() { return 12; }

    // SSTP server.
    virtual void SetServerBusy(bool busy) { (void)busy; }
    virtual bool SstpWaitingForChoice() { return false; }
    virtual std::string SstpChoiceResult() { return std::string(); }
    virtual void SetSstpChoiceResult(const std::string& result) { (void)result; }
    virtual std::string FindSstpEntry(const std::string& key) { (void)key; return std::string(); }
    virtual void PostReplyMessage(int message, int wparam, int lparam) { (void)message; (void)wparam; (void)lparam; }

    // Modules.
    virtual std::string Translate(const std::string& script) { return script; }
    virtual std::string ExpandVariables(const std::string& script) { return script; }
    // A request to the SHIORI module; returns the script it answered.
    virtual std::string SendShioriRequest(const std::string& request) { (void)request; return std::string(); }
    virtual std::string CommunicateSentence(const std::string& sentence) { (void)sentence; return std::string(); }
    virtual std::string RandomSentence() { return std::string(); }

    // Balloons.
    virtual void SelectFirstBalloonSide() {}
    virtual void ResetChoices() {}
    virtual void ResetChoiceHighlight() {}
    virtual void ClearBalloons() {}
    virtual void SetBalloonMarker(const std::string& marker) { (void)marker; }
    virtual void SetClickMarker(bool on) { (void)on; }
    virtual void HideBalloon(int scope) { (void)scope; }
    virtual void HideBothBalloons() {}
    virtual void SelectBalloonImage(int scope, int image) { (void)scope; (void)image; }
    virtual void RepaintBalloons() {}

    // Text in the balloon. `text` is what one character shows (escapes already resolved).
    virtual void DrawText(int scope, const std::string& text, bool quick) { (void)scope; (void)text; (void)quick; }
    virtual void DrawUtf16(int scope, uint16_t unit) { (void)scope; (void)unit; }
    virtual void NewLine(int scope, bool half) { (void)scope; (void)half; }
    virtual void ClearBalloon(int scope) { (void)scope; }
    virtual void MovePen(int scope, const std::string& argument) { (void)scope; (void)argument; }
    // Returns false when the picture's file does not exist.
    virtual bool BalloonPicture(int scope, const std::string& argument) { (void)scope; (void)argument; return false; }
    virtual void TranscriptLine(int scope) { (void)scope; }
    virtual void CopyTranscript(const std::string& transcript) { (void)transcript; }
    virtual void Choice(int scope, int index, const std::string& id, const std::string& caption, tscriptorigin origin)
    {
        (void)scope; (void)index; (void)id; (void)caption; (void)origin;
    }

    // Characters.
    virtual void ShowScopeWindows(int scope) { (void)scope; }
    // The alternatives of the surface alias `name` of a character; false when there is none.
    virtual bool SurfaceAlias(int scope, const std::string& name, std::vector<std::string>& alternatives)
    {
        (void)scope; (void)name; (void)alternatives; return false;
    }
    virtual int RandomBelow(int n) { (void)n; return 0; }
    virtual void ChangeSurface(int scope, int surface) { (void)scope; (void)surface; }
    virtual void HideCharacter(int scope) { (void)scope; }
    virtual int CurrentSurface(int scope) { (void)scope; return 0; }
    virtual void StartAnimation(int scope, int animation) { (void)scope; (void)animation; }
    virtual void WalkUp(int scope) { (void)scope; }
    virtual void StepAway(int scope) { (void)scope; }
    virtual void BringToFrontQuietly() {}
    // The ghost-to-ghost talk and the "yen-e" animations at the end of a script.
    virtual void EndOfScript() {}

    // Sounds, links, programs.
    virtual bool SoundPlaying() { return false; }
    virtual void PlayScriptSound(const std::string& file) { (void)file; }
    virtual void PlaySoundFiles(const std::string& file) { (void)file; }
    virtual void OpenLink(const std::string& url) { (void)url; }
    virtual void OpenFile(const std::string& target) { (void)target; }
    virtual void ShowHeadline(const std::string& site, bool next) { (void)site; (void)next; }
    virtual void TimeCheck(bool quiet) { (void)quiet; }

    // Menu commands and the host's life.
    virtual void TestButton() {}
    virtual void TeachBox() {}
    virtual void CommunicateBox() {}
    // More than one ghost is installed, so that the ghost can change.
    virtual bool CanChangeGhost() { return false; }
    virtual void ChangeGhost(bool random) { (void)random; }
    virtual void QueryEndSession() {}
};
