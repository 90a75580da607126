#pragma once
// Counts the messages waiting in a POP3 mailbox: one short dialogue (see pop3dialogue.h) over a
// ttcpipclient, driven by the client's window notifications.
//
// The check always ends: once "QUIT" has been sent, the first line that comes back ends the
// dialogue and this side closes the connection, whatever else the peer sends; until that line,
// reads no longer restore `timeoutcount`, which is held to `QuitGraceSeconds`. Received bytes
// waiting for their line end are kept up to `PendingLimit`; a peer that sends more without one
// is cut off.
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

    std::string host, username, password;
    uint8_t mode = 0;  // 0 USER and PASS, 1 APOP
    int32_t timeoutcount = TimeoutSeconds;
    uint8_t state = idle;
    bool failed = false;
    bool success = false;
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

    tpop3dialogue dialogue_;
    std::string pending_;
    std::unique_ptr<ttcpipclient> client_;
    // A client whose own close handler is still on the stack: freed on the next call.
    std::unique_ptr<ttcpipclient> retired_;
};
