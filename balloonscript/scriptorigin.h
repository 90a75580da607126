#pragma once

// Where a script came from. Scripts from a remote SSTP peer may not quit the program, open files
// or start programs, and run none of the tags the SSTP cleaning removes, whoever wrote them.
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

// The origin a module's answer plays with when it answers what a script of this origin did (a
// choice it offered, its break, its choice's time-out). The module may echo the peer's text in
// it, so a remote peer's answer keeps the peer's origin; every other answer is the ghost's own.
inline tscriptorigin AnswerOrigin(tscriptorigin asked)
{
    return IsRemoteOrigin(asked) ? asked : tscriptorigin::ghost;
}
