#pragma once
#include <string>

#include "host/scriptplayer.h"

// One step of the balloon script interpreter: reads tokens from the pending script until
// something visible or timed happens.
class tscriptinterpreter {
public:
    explicit tscriptinterpreter(tscriptplayer& player) : player_(player), stage_(player.Stage()) {}

    void Step();

    // The surface number of an alias or number text for a character.
    int PickSurfaceAlias(int scope, const std::string& name);

private:
    enum class Flow { continues, ends };

    bool WaitPending();
    Flow Dispatch(std::string token);
    void EndOfScript();
    void StartWait(uint32_t ms);
    Flow Surface(bool bracket, const std::string& argument);
    Flow Choice();
    Flow Jump(const std::string& target);
    // Both characters' current surfaces, "first,second".
    std::string SurfaceText();

    tscriptplayer& player_;
    tscriptstage& stage_;
    bool stop_ = false;
    bool ended_ = false;
    uint32_t steptime_ = 0;
    int tokenscope_ = 0;
};
