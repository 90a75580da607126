#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "balloonscript/scriptorigin.h"

// Everything the script player and interpreter ask of the world around them, one interface per
// role. The main window builds a `tscriptstage` from the objects that play each role: itself
// for the window, the clock and the modules, and its windows and services for the rest. None of
// these interfaces has a default body, so a hook nobody wired fails to build instead of silently
// doing nothing; the test double (tests/balloonscript/recordingstage.h) is the one place with defaults.
// Hook names are unique across the roles, so one object may play several of them.

// The main window itself: the clock, the keyboard, the message loop, its timers and the settings
// the player reads.
class tstageloop {
public:
    virtual ~tstageloop() = default;

    // The multimedia millisecond clock, wrapping at 2^32.
    virtual uint32_t ClockMs() = 0;
    virtual int RandomBelow(int n) = 0;
    virtual bool CtrlKeyDown() = 0;
    // Sleeps 1 ms and handles the pending window messages once.
    virtual void PumpOnce() = 0;
    virtual bool Quitting() = 0;

    // Timers: messagetimer2 (the steps), closemessageboxtimer, restorefacetimer.
    virtual void StartStepTimer() = 0;
    virtual void StopStepTimer() = 0;
    // Called on the multimedia timer's thread: posting is all they may do.
    virtual void PostStepMessage() = 0;
    virtual void PostAnimationMessage() = 0;
    virtual void SetCloseTimer(bool enabled, uint32_t interval_ms) = 0;
    virtual void SetRestoreFaceTimer(bool enabled) = 0;

    // Settings and surroundings.
    virtual uint32_t CloseMessageInterval() = 0;
    virtual bool AutoClose() = 0;
    virtual bool ActivateOnTalk() = 0;
    virtual bool TalkLogEnabled() = 0;
    virtual void AppendTalkLog(const std::string& script) = 0;
    // One of the host's windows (characters and balloons) is the foreground window.
    virtual bool HostWindowInForeground() = 0;
    // The first balloon's language font height.
    virtual int LineHeight() = 0;
    // Raises the main window without taking the focus.
    virtual void BringToFrontQuietly() = 0;
};

// The two balloons and the text in them.
class tstageballoons {
public:
    virtual ~tstageballoons() = default;

    virtual void SelectFirstBalloonSide() = 0;
    // Both balloons lose their choices and their highlighted choice.
    virtual void ResetChoices() = 0;
    virtual void ResetChoiceHighlight() = 0;
    virtual void ClearBalloons() = 0;
    virtual void SetBalloonMarker(const std::string& marker) = 0;
    virtual void SetClickMarker(bool on) = 0;
    virtual void HideBalloon(int scope) = 0;
    virtual void HideBothBalloons() = 0;
    virtual void SelectBalloonImage(int scope, int image) = 0;
    virtual void RepaintBalloons() = 0;
    virtual bool FirstBalloonInTestDisplay() = 0;

    // Text in the balloon. `text` is what one character shows (escapes already resolved; an
    // `escape` advances by half a line); `next` holds the two script bytes after the token, which
    // decide whether a character may hang past the wrap limit.
    virtual void DrawBalloonText(int scope, const std::string& text, const std::string& next, bool escape,
                                 bool quick) = 0;
    virtual void DrawUtf16(int scope, uint16_t unit) = 0;
    virtual void NewLine(int scope, bool half) = 0;
    virtual void ClearBalloon(int scope) = 0;
    virtual void MovePen(int scope, const std::string& argument) = 0;
    // Returns false when the picture's file does not exist.
    virtual bool BalloonPicture(int scope, const std::string& argument) = 0;
    // The name line of the transcript: scope 0 or 1 one character, 2 both (synchronized speech).
    virtual void TranscriptLine(int scope) = 0;
    virtual void CopyTranscript(const std::string& transcript) = 0;
    virtual void Choice(int scope, int index, const std::string& id, const std::string& caption,
                        tscriptorigin origin) = 0;
};

// The two characters' windows, their surfaces and animations.
class tstagecharacters {
public:
    virtual ~tstagecharacters() = default;

    // Shows the scope's character and balloon when they are hidden.
    virtual void ShowScopeWindows(int scope) = 0;
    // The alternatives of the surface alias `name` of a character; false when there is none.
    virtual bool SurfaceAlias(int scope, const std::string& name, std::vector<std::string>& alternatives) = 0;
    virtual void ChangeSurface(int scope, int surface) = 0;
    virtual void HideCharacter(int scope) = 0;
    virtual int CurrentSurface(int scope) = 0;
    virtual void StartAnimation(int scope, int animation) = 0;
    virtual void WalkUp(int scope) = 0;
    virtual void StepAway(int scope) = 0;
    // The ghost-to-ghost talk and the "yen-e" animations at the end of a script.
    virtual void EndOfScript() = 0;
};

// The module hosts: the conversation module, the translator chain and the variable expansion.
class tstagemodules {
public:
    virtual ~tstagemodules() = default;

    virtual std::string Translate(const std::string& script) = 0;
    virtual std::string ExpandVariables(const std::string& script) = 0;
    // An event for the SHIORI module with its references (Reference0 on); returns the script it
    // answered. The module role builds the request.
    virtual std::string RaiseEvent(const std::string& event, const std::vector<std::string>& references) = 0;
    // The "\_c" question: sender "velmor", empty references, age 0 and the surface text
    // "first,second".
    virtual std::string CommunicateSentence(const std::string& sentence, const std::string& surface) = 0;
    virtual std::string RandomSentence() = 0;
};

// The SSTP server's side of a script.
class tstagesstp {
public:
    virtual ~tstagesstp() = default;

    virtual void SetServerBusy(bool busy) = 0;
    // A SEND waits for the choice result of the script playing.
    virtual bool SstpWaitingForChoice() = 0;
    virtual std::string SstpChoiceResult() = 0;
    virtual void SetSstpChoiceResult(const std::string& result) = 0;
    virtual std::string FindSstpEntry(const std::string& key) = 0;
    // The origin of the request that brought the entries: every script taken from them plays as
    // that sender's text, with its rights.
    virtual tscriptorigin SstpEntryOrigin() = 0;
    // Posts a window message to the server's reply window (none when it has none).
    virtual void PostReplyMessage(int message, int wparam, int lparam) = 0;
    // A chosen choice ends the SEND's wait before its answer plays (a time-out or a break does
    // not: their answers are not shown to a waiting SEND).
    virtual void EndSstpChoiceWait() = 0;
    // Ghost-to-ghost talk to a peer listed without a window: the COMMUNICATE goes by TCP to the
    // reply address a COMMUNICATE request left; nothing when there is none.
    virtual void CommunicateByTcp(const std::string& request) = 0;
};

// Sounds. Names are relative to the ghost's master folder and already checked to stay inside it.
class tstagesounds {
public:
    virtual ~tstagesounds() = default;

    // The script's sound thread runs.
    virtual bool SoundPlaying() = 0;
    virtual void PlayScriptSound(const std::string& file) = 0;
    // "beep", one name, or names joined by "+" (see PlaySoundFiles).
    virtual void PlaySoundFiles(const std::string& files) = 0;
};

// Links and programs a script opens (never for a script from a remote peer).
class tstagelinks {
public:
    virtual ~tstagelinks() = default;

    virtual void OpenLink(const std::string& url) = 0;
    // The text after "file://".
    virtual void OpenFile(const std::string& target) = 0;
};

// The host's commands a script may start: menu items, dialogs, the ghost's life.
class tstagecommands {
public:
    virtual ~tstagecommands() = default;

    virtual void TestButton() = 0;
    virtual void TeachBox() = 0;
    virtual void CommunicateBox() = 0;
    virtual void ShowHeadline(const std::string& site, bool next) = 0;
    // A choice with an empty id: the next page of the headline site shown; false when no site
    // is shown.
    virtual bool NextHeadlinePage() = 0;
    // "\6" (quiet) and "\7": the time-server check.
    virtual void TimeCheck(bool quiet) = 0;
    // More than one ghost is installed, so that the ghost can change.
    virtual bool CanChangeGhost() = 0;
    virtual void ChangeGhost(bool random) = 0;
    virtual void QueryEndSession() = 0;
};

// The stage: who plays each role. It borrows every object; they outlive the player.
struct tscriptstage {
    tstageloop& loop;
    tstageballoons& balloons;
    tstagecharacters& characters;
    tstagemodules& modules;
    tstagesstp& sstp;
    tstagesounds& sounds;
    tstagelinks& links;
    tstagecommands& commands;
};
