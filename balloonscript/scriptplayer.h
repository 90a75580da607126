#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "balloonscript/scriptorigin.h"
#include "balloonscript/scriptstage.h"

// The one pending script and the player's state. Every script the host shows enters through
// PlayScript; the step timer then drives the interpreter one step at a time through a posted
// message (at most one waiting), so all player state is touched by the GUI thread alone.
class tscriptplayer {
public:
    enum State : uint8_t { idle = 0, clickwait = 1, choicewait = 2, playing = 3 };

    // A wait longer than this is cut to it: a ghost's typo must not freeze its balloon for days.
    static constexpr uint32_t MaxWaitMs = 600000;
    static constexpr uint32_t ChoiceTimeoutMs = 16000;

    explicit tscriptplayer(const tscriptstage& stage) : stage_(stage) {}

    // Replaces the pending script (never queued) and starts playing it. Ignored while an SSTP
    // SEND waits for its choice result and for an empty script. `notranslate` bypasses the
    // translator chain for this script only.
    void PlayScript(const std::string& script, tscriptorigin origin = tscriptorigin::ghost, bool notranslate = false);
    // As PlayScript, for text an SSTP peer sent (a SEND's script, one of its entries): the
    // server removed the tags a sender may not use, and the interpreter skips any that the
    // player's own steps (the variable expansion, the deletion of double blanks) join again.
    void PlaySentScript(const std::string& script, tscriptorigin origin, bool notranslate = false);
    // Starts or resumes playing the pending script (the hidden menu command, a click on a
    // balloon during a click wait, the "\j" jump).
    void StartPlaying();
    // Pumps messages until the player is idle or another script replaced the pending one (or the
    // program quits).
    void WaitScriptEnd();

    void SetPlayerState(State state);
    bool SetNetworkBusy(bool busy);
    // The modal work a script does (the time-critical section "\t"): a script's end clears it.
    void SetModalBusy(bool busy);
    // A dialog opens or closes (an install counts as one from its first step to its last). Each
    // keeps the host busy until it closes, whatever scripts end meanwhile.
    void OpenDialog();
    void CloseDialog();
    // The server's busy condition: network or modal work, or a click or choice wait.
    bool Busy() const;

    // messagetimer2's handler on the timer thread: posts one step unless one is waiting.
    void StepTimerTick();
    // The posted step, on the GUI thread.
    void StepMessage();
    // animationtimer's handler on the timer thread: posts one animation tick unless one is
    // waiting or the main window is hidden. The GUI thread calls AnimationDone after the tick.
    void AnimationTimerTick(bool main_window_visible);
    void AnimationDone() { animationposted.fetch_sub(1); }
    // closemessageboxtimer's handler: auto-close and the choice time-out.
    void CloseMessageBoxTick();
    // A waiting choice ends as an unanswered one does at its time-out: the SEND waiting for it
    // hears "timeout" and the module "OnChoiceTimeout", whose answer plays. Nothing when no
    // choice waits.
    void TimeOutChoice();

    // The user chose a choice: a link opens (never one a remote peer offered), an empty id pages
    // the headlines, any other id is told to the module ("OnChoiceSelect") and its answer (or
    // the SSTP entry of that name, as its sender's text) plays. A waiting SEND gets the caption.
    // `from` is the origin of the script that offered the choice.
    void SelectChoice(const std::string& id, const std::string& caption, tscriptorigin from);
    // The break of an SSTP script's choice (a double click on the first balloon): only while the
    // balloon's marker names a sender. A choice wait ends with it; so does the whole script
    // while its sender waits for the choice, whatever the script is doing. False when nothing
    // is broken.
    bool BreakChoice(const std::string& marker);

    tscriptstage& Stage() { return stage_; }
    // The balloons add what they show (text, line breaks, name lines, chosen captions) as they draw.
    void AppendTranscript(const std::string& text) { transcript += text; }

    // The state (names as the rest of the host uses them).
    std::string pendingscript;
    uint32_t scriptposition = 0;
    State playerstate = idle;
    bool networkbusy = false;
    // Modal work runs: a dialog or an install is open, or the script's own flag is set. Derived
    // from the two by SetModalBusy, OpenDialog and CloseDialog.
    bool modalbusy = false;
    // The script's part of it, and the dialogs and installs open now.
    bool scriptmodal = false;
    int32_t opendialogs = 0;
    int scope = 0;
    std::string sendermark;
    bool notranslate = false;
    std::string transcript;
    int32_t talkcount = 0;
    // "\j" jumps to entries since the script began. Entries may name each other for ever (in a
    // quick section such a loop never leaves its step), so a script jumps at most JumpLimit times.
    int32_t jumps = 0;
    static constexpr int32_t JumpLimit = 64;
    std::atomic<int32_t> stepposted{0};
    std::atomic<int32_t> animationposted{0};
    tscriptorigin origin = tscriptorigin::ghost;
    // The pending script is text an SSTP peer sent, not an answer of the ghost's own modules.
    bool senttext = false;

    // Interpreter modes.
    uint32_t waitstart = 0;    // clock when the pending wait began
    uint32_t waitlength = 0;   // 0: no wait
    int lineheight = 12;
    bool quickmode = false;
    bool syncmode = false;
    bool soundwait = false;
    bool nochoicetimeout = false;
    bool closingflag = false;
    int choicecount = 0;

private:
    void Play(const std::string& script, tscriptorigin from, bool skip_translator, bool sent);
    // The end of a choice wait that selects nothing (the time-out, the break): idle, no
    // highlight, no modal work, the step and close timers off, "\*" forgotten.
    void EndChoiceWait();

    tscriptstage stage_;
};
