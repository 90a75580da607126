#pragma once
// The mail count dialogue over POP3 (log in with USER and PASS or with APOP, STAT, QUIT), one
// received line at a time. No operating system: the socket side is tmailcountchecker's.
#include <cstdint>
#include <string>
#include <vector>

// The APOP digest: lower-case hex MD5 of the greeting's "<...>" part followed by the password.
std::string ApopDigest(const std::string& timestamp, const std::string& password);
// The greeting from its first "<" to the first ">" after it, both included; empty when there is
// no such part (the server offers no APOP).
std::string ApopTimestamp(const std::string& greeting);

class tpop3dialogue {
public:
    // 0 USER and PASS, 1 APOP.
    void Reset(uint8_t mode, const std::string& user, const std::string& password);
    // Takes one received line (without CR LF) and gives the line to send (without CR LF), empty
    // when nothing is sent.
    std::string Answer(const std::string& line);
    // The result once the peer closed: more than four lines and none holding "-ERR", and the
    // log-in not refused by this side.
    bool Succeeded() const;
    // Every line sent and received, in order; the password or digest of "PASS" and "APOP"
    // lines is masked, so the list can go to any log.
    const std::vector<std::string>& Lines() const { return lines_; }

    int32_t messagecount = -1;
    int32_t totalsize = -1;
    uint8_t step = 0;
    std::string apoptimestamp;
    std::string apopdigest;
    // APOP was asked for but the greeting carried no "<...>": nothing unsalted is sent.
    bool refused = false;

private:
    std::string Send(const std::string& line, const std::string& shown);
    uint8_t mode_ = 0;
    std::string user_, password_;
    std::vector<std::string> lines_;
    bool erred_ = false;
};
