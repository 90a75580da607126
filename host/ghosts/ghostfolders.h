// The folders and description files of one ghost: the conversion of the older flat layout, the
// shell that a load starts with, and the description the master and the shell folders give
// together. Folder arguments end with "\".
#pragma once

#include <string>

#include "foundation/tstringlistex.h"

// The "マスター" display name of the one shell of a converted ghost without "surface.txt".
extern const char* const MasterShellDisplayName;
// "ユーザさん": the user name when the ghost names none.
extern const char* const DefaultUserName;

// The key and value lines of description files read as one: the first file given wins for a key
// it holds. Missing files add nothing; nothing is created or written by reading.
class tghostdescription {
public:
    // Adds the file's lines after those already read (so they lose to them).
    void Add(const std::string& path);
    // Adds the lines of another description, read before, after those already read.
    void Add(const tghostdescription& other);
    std::string Read(const std::string& key, const std::string& fallback) const;
    int Integer(const std::string& key, int fallback) const;
    bool Has(const std::string& key) const;

private:
    tstringlistex lines_;
};

// The lines of a file ("" lines kept); empty when it does not exist.
tstringlistex ReadLinesOf(const std::string& path);

// The older flat layout is converted only when the shell folder holds no folder at all (a
// current ghost, whatever its shells are called, is left alone). True when it converted.
bool NeedsLayoutConversion(const std::string& ghostdir);
// Rearranges a ghost of the older flat layout: the master's files and folders into
// "ghost\master\", the shells named by "surface.txt" into "shell\". Every move stays inside the
// ghost folder; a move that fails leaves its file or folder where it was (the next load tries
// again). Lines of "surface.txt" whose folder is not one plain name of an existing direct
// subfolder are skipped.
void ConvertOldLayout(const std::string& ghostdir);

// The default shell of the ghost: "master" when "shell\master" exists, else the master
// description's "seriko.defaultsurfacedirectoryname" (default "surface").
std::string DefaultShellName(const std::string& ghostdir, const std::string& masterdir);
// The shell a load starts with: "lastshell" of the ghost's "profile.txt" when it is one plain name
// of an existing shell folder, else "surface", or "master" when the shell folder holds "master".
std::string StartingShellName(const std::string& ghostdir, const std::string& masterdir);
