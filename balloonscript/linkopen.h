#pragma once
// Links and files a script opens: the targets of choices and of "\j". The plan is made here,
// without touching the system, so that every rule on outside input is in one place; the main
// window carries it out through the program-runner and shell-open seams.
#include <string>

class tstagelinks;

struct tlinkopen {
    enum tkind { refused, shellopen, run };
    tkind kind = refused;
    std::string file;         // shellopen: the file or URL opened
    std::string parameters;   // shellopen: the parameters, passed apart from the file
    std::string commandline;  // run: the whole command line
};

// A URL: with no browser set the system opens it (the URL as the file, no parameters); otherwise
// the browser runs with the URL as its one argument, both quoted. A URL holding blanks, quotes or
// control bytes is refused, so it cannot add arguments of its own.
tlinkopen PlanLinkOpen(const std::string& url, const std::string& browser);

// The text after "file://": split at its first blank into file and parameters; the file is cut
// to its last path component ("/", "\" and ":" all separate) and opened from the ghost's master
// folder, or refused when that component is not a plain name of the folder.
tlinkopen PlanFileOpen(const std::string& target, const std::string& master_folder);

// What follows the last "/", "\" or ":" of the text, at most 255 bytes; double-byte characters
// are kept whole.
std::string LastPathComponent(const std::string& path);

// The one routine of choices and "\j": "http://" targets go to OpenLink, "file://" targets (the
// text after it) to OpenFile. False when the text is no link.
bool OpenScriptLink(tstagelinks& links, const std::string& target);
// The text begins "http://" or "file://".
bool IsScriptLink(const std::string& target);
