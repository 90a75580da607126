// The SSTP server's role on the stage of the script player: the busy flag, the choice wait and
// its result, the named scripts of "Entry" headers and the reply window.
#pragma once

#include "host/scriptstage.h"

class Tmainform;

class tmainformsstp final : public tstagesstp {
public:
    explicit tmainformsstp(Tmainform& form) : form_(form) {}

    void SetServerBusy(bool busy) override;
    bool SstpWaitingForChoice() override;
    std::string SstpChoiceResult() override;
    void SetSstpChoiceResult(const std::string& result) override;
    std::string FindSstpEntry(const std::string& key) override;
    void PostReplyMessage(int message, int wparam, int lparam) override;

private:
    Tmainform& form_;
};
