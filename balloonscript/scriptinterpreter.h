#pragma once
#include <string>

#include "balloonscript/scriptplayer.h"
#include "balloonscript/scripttags.h"

// One step of the balloon script interpreter: reads tokens from the pending script until
// something visible or timed happens. What each tag does is a row of balloonscript/scripttags.cpp; the
// members below the step are what those rows use.
class tscriptinterpreter {
public:
    explicit tscriptinterpreter(tscriptplayer& player) : player_(player), stage_(player.Stage()) {}

    void Step();

    // The surface number of an alias or number text for a character.
    int PickSurfaceAlias(int scope, const std::string& name);

    tscriptplayer& Player() { return player_; }
    tscriptstage& Stage() { return stage_; }
    // The next wait: the step does nothing until `ms` (at most MaxWaitMs) have passed.
    void StartWait(uint32_t ms);
    // Ends the step without the synchronized second pass ("\_q", "\_s").
    void StopStep() { stop_ = true; }
    // The clock at the last wait check; "\_q" renews it.
    uint32_t StepTime() const { return steptime_; }
    void RenewStepTime() { steptime_ = stage_.loop.ClockMs(); }
    // The end of the script ("\e" and the end of the text).
    void EndOfScript();
    // Both characters' current surfaces as "first,second".
    std::string SurfaceText();

private:
    // Reads and carries out tokens until one ends the step; `check_wait` is off only for the
    // first token of the synchronized second pass.
    void RunTokens(bool check_wait);
    bool WaitPending();
    tflow Dispatch(const std::string& token);

    tscriptplayer& player_;
    tscriptstage& stage_;
    bool stop_ = false;
    bool ended_ = false;
    uint32_t steptime_ = 0;
    int tokenscope_ = 0;
};
