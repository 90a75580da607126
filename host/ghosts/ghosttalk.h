#pragma once
// Ghost-to-ghost talk: an answer of the conversation module that names another ghost ("To") is
// told to that ghost as a COMMUNICATE request once its script has played.
#include <cstdint>
#include <string>

class tstringlistex;

// One talk waiting for its ghost. It keeps the script the answer played, so that a later try
// (when the ghost was not running at first) tells that script, not whatever played last.
struct tghosttalk {
    std::string to;
    std::string sentence;
    int32_t age = 0;
    std::string references[8];
};

// "COMMUNICATE SSTP/1.2" with "Sender", "Sentence" (the script, 0x01, the first character's
// name, 0x01, the age), "Surface" (both surfaces apart by 0x01), the non-empty references and
// "HWnd"; lines ended by CR LF, closed by an empty line. No value can carry CR, LF or NUL.
std::string GhostTalkRequest(const tghosttalk& talk, const std::string& first_name, int first_surface,
                             int second_surface, int64_t own_window);

// The main window of the running ghost `name`: the second field of the first "name,window" line
// of the peer list whose name matches byte for byte; -1 when none matches or the field is no
// number.
int64_t FindPeerWindow(const tstringlistex& peers, const std::string& name);
