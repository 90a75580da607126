#pragma once
// What a network flow (the update, the headline sensing, the mail and time checks, the banner
// downloads) needs of the host it runs in, and nothing more. The main window's real site gives
// each; tests stand in through their own.
#include <string>
#include <vector>

#include "balloonscript/scriptorigin.h"

struct teventrequest;

// The ghost a flow started with, read once at its start: the flow works on these folders and names
// to its end, whatever ghost the host has changed to meanwhile.
struct tghostinuse {
    std::string ghostdir;   // the ghost's folder, with its "\"
    std::string masterdir;  // its "ghost\master\", with its "\"
    std::string sakuraname;
    // The current shell's surface file names, lower case.
    std::vector<std::string> surfacenames;
};

class tservicesite {
public:
    virtual ~tservicesite() = default;
    // Raises the event to the ghost and plays its answer as the ghost's own (nothing plays without
    // one): references numbered from 0, or a request that names its lines.
    virtual void RaiseAndPlay(const std::string& event, const std::vector<std::string>& references) = 0;
    virtual void RaiseAndPlay(const teventrequest& request) = 0;
    // The ghost's answer to the event, not played.
    virtual std::string AskEvent(const teventrequest& request) = 0;
    // Plays a script with the rights of its origin.
    virtual void PlayScript(const std::string& script, tscriptorigin origin) = 0;
    // Waits until the script in hand has ended (or the program quits).
    virtual void WaitScriptEnd() = 0;
    // Network flows run one at a time, and the host refuses requests while one does: a flow takes
    // the busy part for its whole run and gives it back at its end.
    virtual bool NetworkBusy() = 0;
    virtual void TakeBusy() = 0;
    virtual void GiveBackBusy() = 0;
    // The program is ending (its goodbye plays, or it quits): a flow tells the ghost nothing more.
    virtual bool Ending() = 0;
    virtual tghostinuse CurrentGhost() = 0;
};
