/*
 * Declares the site through which network flows raise events, play and await scripts, hold the
 * busy flag and read the current ghost.
 */
#pragma once
#include "host/services/servicesite.h"

class Tmainform;

// What the main window offers the network flows.
class tmainformservicesite : public tservicesite {
public:
    explicit tmainformservicesite(Tmainform& form) : form_(form) {}
    void RaiseAndPlay(const std::string& event, const std::vector<std::string>& references) override;
    void RaiseAndPlay(const teventrequest& request) override;
    std::string AskEvent(const teventrequest& request) override;
    void PlayScript(const std::string& script, tscriptorigin origin) override;
    void WaitScriptEnd() override;
    bool NetworkBusy() override;
    void TakeBusy() override;
    void GiveBackBusy() override;
    bool Ending() override;
    tghostinuse CurrentGhost() override;

private:
    // Held by reference, so the form must outlive the site.
    Tmainform& form_;
};
