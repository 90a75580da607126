#pragma once
// Stand-ins for the windows and services of the script stage that the host does not have yet.
// Each class plays one role of host/scriptstage.h the way the host behaves without that window or
// service: nothing is shown, nothing is asked, nothing is opened. The main window builds its stage
// from them; the change that brings the real window or service replaces its class here and in
// Tmainform's stage, and deletes the placeholder.
#include "host/scriptstage.h"

// Stands in for the SSTP server: no request waits for a choice, there is no reply window and no
// entry, and the busy flag has nobody to refuse.
class tsstpplaceholder final : public tstagesstp {
public:
    void SetServerBusy(bool) override {}
    bool SstpWaitingForChoice() override { return false; }
    std::string SstpChoiceResult() override { return std::string(); }
    void SetSstpChoiceResult(const std::string&) override {}
    std::string FindSstpEntry(const std::string&) override { return std::string(); }
    void PostReplyMessage(int, int, int) override {}
};

// Stands in for opening links in the browser and files from the ghost's folder (the choices'
// and "\j"'s targets).
class tlinksplaceholder final : public tstagelinks {
public:
    void OpenLink(const std::string&) override {}
    void OpenFile(const std::string&) override {}
};
