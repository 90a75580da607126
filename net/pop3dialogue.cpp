/*
 * Runs the client side of a POP3 mail count one received line at a time, each line choosing the
 * command sent in reply: the greeting leads to USER or APOP, then PASS (USER mode only), STAT and
 * QUIT. Reset must come before the first Answer. Sent and received lines go into one list, with
 * secrets masked, and Succeeded judges that list once the peer has closed.
 */
#include "net/pop3dialogue.h"

#include "foundation/olvar.h"

namespace {

// A decimal number of at most nine digits, else -1.
int32_t Number(const std::string& text)
{
    // Nine digits at most keep the value at or below 999,999,999, under the int32 limit, so the
    // loop cannot overflow; a sign or any other byte gives -1.
    if (text.empty() || text.size() > 9)
        return -1;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string ApopDigest(const std::string& timestamp, const std::string& password)
{
    return Md5Text(timestamp + password);
}

std::string ApopTimestamp(const std::string& greeting)
{
    const size_t open = greeting.find('<');
    if (open == std::string::npos)
        return std::string();
    // The search for ">" starts at "<", so for "+OK ready <1.2@host>" the result is "<1.2@host>",
    // with both brackets kept.
    const size_t close = greeting.find('>', open);
    if (close == std::string::npos)
        return std::string();
    return greeting.substr(open, close - open + 1);
}

void tpop3dialogue::Reset(uint8_t mode, const std::string& user, const std::string& password)
{
    // Everything is cleared so one dialogue can serve check after check; -1 marks a count or size
    // not yet read from a STAT answer.
    mode_ = mode;
    user_ = user;
    password_ = password;
    lines_.clear();
    step = 0;
    messagecount = -1;
    totalsize = -1;
    apoptimestamp.clear();
    apopdigest.clear();
    refused = false;
    erred_ = false;
}

std::string tpop3dialogue::Send(const std::string& line, const std::string& shown)
{
    // Only the shown text is recorded, so masking changes the log but never what goes on the wire.
    lines_.push_back(shown);
    return line;
}

std::string tpop3dialogue::Answer(const std::string& line)
{
    lines_.push_back(line);
    // "-ERR" anywhere in a received line marks the whole dialogue as failed.
    if (line.find("-ERR") != std::string::npos)
        erred_ = true;
    // `at` is the step before the increment, so the Nth received line selects the Nth case.
    const uint8_t at = step++;
    // Values sent in a command line cannot carry a line break of their own.
    auto clean = [](std::string v) {
        for (char& c : v)
            if (c == '\r' || c == '\n' || c == '\0')
                c = ' ';
        return v;
    };
    switch (at) {
    case 0:
        if (mode_ == 1) {
            // The extra increment skips the PASS step: the answer to APOP is met with STAT.
            ++step;
            apoptimestamp = ApopTimestamp(line);
            if (apoptimestamp.empty()) {
                // A digest without the server's salt would be the same on every log-in.
                refused = true;
                // Step 4 makes the next line fall to the default case, so nothing follows QUIT.
                step = 4;
                return Send("QUIT", "QUIT");
            }
            apopdigest = ApopDigest(apoptimestamp, password_);
            return Send("APOP " + clean(user_) + " " + apopdigest, "APOP " + clean(user_) + " ********");
        }
        return Send("USER " + clean(user_), "USER " + clean(user_));
    case 1:
        return Send("PASS " + clean(password_), "PASS ********");
    case 2:
        return Send("STAT", "STAT");
    case 3: {
        // For "+OK 3 1200" the spaces sit at 3 and 5, giving a count of 3 and a size of 1200; a
        // reply without two spaces leaves both at -1.
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        if (second != std::string::npos) {
            messagecount = Number(line.substr(first + 1, second - first - 1));
            totalsize = Number(line.substr(second + 1));
        } else {
            messagecount = -1;
            totalsize = -1;
        }
        return Send("QUIT", "QUIT");
    }
    default:
        return std::string();
    }
}

bool tpop3dialogue::Succeeded() const
{
    // The list holds sent and received lines alike, so a full USER run records nine and an APOP
    // run seven.
    return !refused && !erred_ && lines_.size() > 4;
}
