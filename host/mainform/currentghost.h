// The ghost in use as the main window knows it: its names, its icon and balloon, and where a
// change of ghost or shell stands. The ghost change (host/mainform/mainformghosts.cpp) writes it;
// every other role reads it. No windows.h.
#pragma once

#include <string>

struct tcurrentghost {
    // The master folder's and the shell's folder names.
    std::string mastername, shellname;
    // The characters' names, from the master's and the shell's descriptions.
    std::string sakuraname, keroname;
    // The master's id and its own first name; the first name of the ghost before the last change.
    std::string ghostid, mastersakuraname, oldsakuraname;
    // The ghost's icon file (full path), empty for none.
    std::string iconfile;
    // The first balloon window's balloon name.
    std::string balloonname;
    // A shell change waits for its answer's end; the new shell's name as the menu shows it.
    std::string newshellname;
    bool shellchangedpending = false;
    // A ghost change waits for its answer's end.
    bool ghostchangedpending = false;
    // The change was asked for by the script.
    bool scriptghostchange = false;
    // The ghost starts for the first time ("firstboot" of its profile).
    bool firstboot = false;
};
