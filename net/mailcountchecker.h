#pragma once
// Counts the messages waiting in a POP3 mailbox: one short dialogue (see pop3dialogue.h) over a
// ttcpipclient, driven by the client's window notifications.
//
// The check always ends. Only a whole line taken from the peer is progress: it restores
// `timeoutcount`, while bytes that still wait for their line end do not, so a peer that drips a
// line byte by byte runs out of time as a silent one does. Once "QUIT" has been sent, the first
// line that comes back ends the dialogue and this side closes the connection, whatever else the
// peer sends; until that line the count is held to `QuitGraceSeconds`, and a count that runs out
// there ends the check as that line would have (a slow goodbye costs no result). Received bytes waiting for
// their line end are kept up to `PendingLimit`; a peer that sends more without one is cut off.
// And the whole check ends `deadlinems` after its start, however steadily lines come: it is then
// aborted, neither failed nor succeeded, which the owner reports as a time-out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/pop3dialogue.h"

class ttcpipclient;

class tmailcountchecker {
public:
    enum State : uint8_t { idle = 0, connecting = 1, connected = 2, receiving = 3 };
    static constexpr int32_t TimeoutSeconds = 20;
    // What is left of the time-out once "QUIT" has gone out.
    static constexpr int32_t QuitGraceSeconds = 3;
    // The most received bytes kept while they wait for their line's end.
    static constexpr size_t PendingLimit = 65536;
    // A whole check (five short lines each way) takes a few seconds; this bounds a peer that
    // answers every line just before the count runs out.
    static constexpr uint32_t DefaultDeadlineMs = 60 * 1000;

    tmailcountchecker();
    ~tmailcountchecker();
    tmailcountchecker(const tmailcountchecker&) = delete;
    tmailcountchecker& operator=(const tmailcountchecker&) = delete;

    // False when the host is empty or the connection cannot even be started. "host" or
    // "host:port" (110 by default).
    bool Start();
    // Pumps window messages until the dialogue has ended, or `quitting` says the program ends
    // (the check is then aborted).
    void Wait(const std::function<bool()>& quitting);
    // Closes the connection (its close steps run) and goes back to idle, neither failed nor
    // succeeded.
    void Abort();
    // The owner's count ran out. Before "QUIT" the check is aborted (false: a time-out). After
    // it, the mailbox's answers are all in hand and only the goodbye is missing: the connection
    // is closed as the answer to "QUIT" would have closed it, the close steps decide the result
    // from the dialogue, and true is returned.
    bool CountRanOut();

    std::string host, username, password;
    uint8_t mode = 0;  // 0 USER and PASS, 1 APOP
    int32_t timeoutcount = TimeoutSeconds;
    uint8_t state = idle;
    bool failed = false;
    bool success = false;
    // Milliseconds from the start after which the check is aborted (`expired`), counted by Wait
    // and at every read.
    uint32_t deadlinems = DefaultDeadlineMs;
    // The last check ran into its deadline; cleared by the next start.
    bool expired = false;
    int32_t MessageCount() const { return dialogue_.messagecount; }
    int32_t TotalSize() const { return dialogue_.totalsize; }
    // Every line sent and received; passwords and digests masked.
    const std::vector<std::string>& Lines() const { return dialogue_.Lines(); }
    const tpop3dialogue& Dialogue() const { return dialogue_; }

    std::function<void(tmailcountchecker&)> ondata, onconnect, ondisconnect;

private:
    void Read();
    void Closed();
    void Retire();
    // The dialogue has sent "QUIT": only the peer's last answer is still awaited.
    bool Quitting() const;
    bool PastDeadline() const;

    tpop3dialogue dialogue_;
    std::string pending_;
    // The tick count at the start of the check in hand.
    uint32_t starttick_ = 0;
    std::unique_ptr<ttcpipclient> client_;
    // A client whose own close handler is still on the stack: freed on the next call.
    std::unique_ptr<ttcpipclient> retired_;
};
