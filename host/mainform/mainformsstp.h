// The SSTP server's role on the stage of the script player: the busy flag, the choice wait and
// its result, the named scripts of "Entry" headers, the reply window and the ghost-to-ghost talk
// by TCP.
#pragma once

#include "balloonscript/scriptstage.h"

#include "classlib/timer.h"

#include <cstdint>
#include <memory>
#include <vector>

class ttcpipclient;

class Tmainform;

class tmainformsstp final : public tstagesstp {
public:
    explicit tmainformsstp(Tmainform& form);

    void SetServerBusy(bool busy) override;
    bool SstpWaitingForChoice() override;
    std::string SstpChoiceResult() override;
    void SetSstpChoiceResult(const std::string& result) override;
    std::string FindSstpEntry(const std::string& key) override;
    tscriptorigin SstpEntryOrigin() override;
    void PostReplyMessage(int message, int wparam, int lparam) override;
    // The server stops waiting at once: the choice's answer, played next, would otherwise be
    // refused as a script arriving during the wait. The wait loop then replies with the result.
    void EndSstpChoiceWait() override;
    // Sends the talk to the address and port a COMMUNICATE request with "Port" left on the
    // server: one client per request, which connects, sends, disconnects and is freed. No reply is
    // read. Nothing is sent without an address or with a port that is not 1 to 65535.
    void CommunicateByTcp(const std::string& request) override;

    ~tmainformsstp() override;

    // A client that has not finished by then is dropped.
    uint32_t talktimeoutms = 5000;
    // Talks beyond this many in flight are dropped.
    static constexpr size_t MaxTalks = 8;
    // Clients still held (in flight, or finished and not yet freed).
    size_t TalksHeld() const { return talks_.size(); }

private:
    struct ttalk {
        std::unique_ptr<ttcpipclient> client;
        uint32_t started = 0;
        bool finished = false;
    };
    // Frees the finished clients and those past the time-out; never called from a client's own
    // callback.
    void SweepTalks();
    void FinishTalk(ttalk& talk);

    Tmainform& form_;
    std::vector<std::unique_ptr<ttalk>> talks_;
    TTimer sweeptimer_{"talksweep", 1000, false};
};
