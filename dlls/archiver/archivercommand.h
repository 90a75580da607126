#pragma once
#include <string>
#include <vector>

// The command lines the host gives the archiver libraries, read exactly:
//   unlha32:  x -n -u0 [-+] "archive" "folder" ["name" ...]
//   UnZip32:  -x --i -o "archive" "folder" ["name" ...]
// Items are separated by blanks; a double-quoted part is taken as it stands (blanks and "-"
// included, no escapes), so a quoted item is never a switch. Any other command or switch is
// refused rather than guessed at: a switch this code does not know could mean something the
// caller relies on.

struct ArchiverCommand {
    std::string archive;
    std::string folder;               // the destination, as given (a trailing separator or not)
    std::vector<std::string> names;   // only these members when not empty
};

// Splits a command line into items; false for an unclosed quote. `quoted` tells, per item,
// whether any part of it was quoted.
bool SplitCommandLine(const std::string& line, std::vector<std::string>& items, std::vector<bool>& quoted);

// False with a message for the output buffer when the line is not one of the forms above.
bool ParseUnlhaCommand(const std::string& line, ArchiverCommand& command, std::string& error);
bool ParseUnzipCommand(const std::string& line, ArchiverCommand& command, std::string& error);
