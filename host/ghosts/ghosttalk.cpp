/*
 * Builds the COMMUNICATE request text that tells a waiting talk to another ghost, and finds that
 * ghost's main window in a peer list of "name,window" lines.
 */
#include "host/ghosts/ghosttalk.h"

#include "foundation/tstringlistex.h"
#include "host/modules/shiorirequest.h"

std::string GhostTalkRequest(const tghosttalk& talk, const std::string& first_name, int first_surface,
                             int second_surface, int64_t own_window)
{
    ShioriRequest request("COMMUNICATE SSTP/1.2");
    request.Add("Sender", first_name);
    request.Add("Sentence", talk.sentence + '\x01' + first_name + '\x01' + std::to_string(talk.age));
    request.Add("Surface", std::to_string(first_surface) + '\x01' + std::to_string(second_surface));
    // Each of the eight reference slots is sent under its own index, so an empty Reference1 is
    // left out while Reference2 keeps its number.
    for (int n = 0; n < 8; ++n)
        if (!talk.references[n].empty())
            request.Add("Reference" + std::to_string(n), talk.references[n]);
    request.Add("HWnd", std::to_string(own_window));
    return request.Text();
}

int64_t FindPeerWindow(const tstringlistex& peers, const std::string& name)
{
    for (int i = 0; i < peers.Count(); ++i) {
        const std::string& line = peers[i];
        const size_t comma = line.find(',');
        // A line without a comma gives npos, so the whole line is compared and the size check
        // rejects it; "ab" matches "ab,5" but not "abc,5".
        if (line.compare(0, comma, name) != 0 || comma != name.size())
            continue;
        // Without a second comma the length wraps past the end, so the field runs to the end of
        // the line.
        const std::string field = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
        if (field.empty() || field.size() > 19)
            return -1;
        int64_t value = 0;
        size_t k = 0;
        const bool negative = field[0] == '-';
        if (negative)
            k = 1;
        // A lone "-" has no digits and is no number.
        if (k == field.size())
            return -1;
        for (; k < field.size(); ++k) {
            if (field[k] < '0' || field[k] > '9')
                return -1;
            value = value * 10 + (field[k] - '0');
        }
        return negative ? -value : value;
    }
    return -1;
}
