#pragma once

#include "balloonscript/scriptstage.h"

class Tmainform;

// The host's commands a script starts. The close path ("\-"), the ghost change, the TEACH and
// COMMUNICATE boxes, the test talk and the headlines are the window's own.
class tmainformcommands final : public tstagecommands {
public:
    explicit tmainformcommands(Tmainform& form) : form_(form) {}

    void TestButton() override;
    // The input box in TEACH and COMMUNICATE mode ("\__t", "\__c").
    void TeachBox() override;
    void CommunicateBox() override;
    // "\3": a page of a headline site; a choice with an empty id: the next page.
    void ShowHeadline(const std::string& site, bool next) override;
    bool NextHeadlinePage() override;
    void TimeCheck(bool quiet) override;
    // The script's ghost change ("\\+", "\\_+") is the ghost manager's.
    bool CanChangeGhost() override;
    void ChangeGhost(bool random) override;
    // The goodbye script ended: the window gets WM_QUERYENDSESSION directly.
    void QueryEndSession() override;

private:
    Tmainform& form_;
};
