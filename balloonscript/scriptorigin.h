#pragma once

// Where a script came from. Scripts from a remote SSTP peer may not quit the program, open files
// or start programs.
enum class tscriptorigin {
    ghost,        // the character's own modules (SHIORI, PIRO, menus, events)
    localsstp,    // SSTP from this machine (127.0.0.1 or a window message)
    remotesstp,   // SSTP from another machine
    inputbox,     // typed by the user
};

inline bool IsRemoteOrigin(tscriptorigin origin)
{
    return origin == tscriptorigin::remotesstp;
}

inline bool IsSstpOrigin(tscriptorigin origin)
{
    return origin == tscriptorigin::localsstp || origin == tscriptorigin::remotesstp;
}
