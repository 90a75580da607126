#pragma once
// Stand-ins for the windows and services of the script stage that the host does not have yet.
// Each class plays one role of host/scriptstage.h the way the host behaves without that window or
// service: nothing is shown, nothing is asked, nothing is opened. The main window builds its stage
// from them; the change that brings the real window or service replaces its class here and in
// Tmainform's stage, and deletes the placeholder.
#include "host/scriptstage.h"

// Stands in for the SSTP server: no request waits for a choice, there is no reply window, no
// COMMUNICATE reply address and no entry, and the busy flag has nobody to refuse.
class tsstpplaceholder final : public tstagesstp {
public:
    void SetServerBusy(bool) override {}
    bool SstpWaitingForChoice() override { return false; }
    std::string SstpChoiceResult() override { return std::string(); }
    void SetSstpChoiceResult(const std::string&) override {}
    std::string FindSstpEntry(const std::string&) override { return std::string(); }
    void PostReplyMessage(int, int, int) override {}
    void EndSstpChoiceWait() override {}
    void CommunicateByTcp(const std::string&) override {}
};

// Stands in for the menu commands and dialogs a script starts (test talk, TEACH and COMMUNICATE
// boxes, headlines, the time check), the ghost change and the close path.
class tcommandsplaceholder final : public tstagecommands {
public:
    void TestButton() override {}
    void TeachBox() override {}
    void CommunicateBox() override {}
    void ShowHeadline(const std::string&, bool) override {}
    bool NextHeadlinePage() override { return false; }
    void TimeCheck(bool) override {}
    bool CanChangeGhost() override { return false; }
    void ChangeGhost(bool) override {}
    void QueryEndSession() override {}
};
