#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/clock.h"  // LocalTime

// What the "%" variables of a script read: the main window's names and counters, the SSTP
// entries, and words asked from the SHIORI module. Every hook is pure: the main window's source
// (host/mainform/mainformvariables.h) answers each one; tests stand in through
// tests/balloonscript/variablesourcestandin.h.
class tvariablesource {
public:
    virtual ~tvariablesource() = default;
    virtual std::string FindSstpEntry(const std::string& key) = 0;
    // The first character's name of the ghost the last ghost change left.
    virtual std::string LastGhostName() = 0;
    // The name of the package installed last.
    virtual std::string LastObjectName() = 0;
    virtual int NtpDiffSecond() = 0;
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    virtual std::string SakuraName() = 0;
    virtual std::string KeroName() = 0;
    virtual std::string UserName() = 0;
    virtual LocalTime Now() = 0;
    virtual uint32_t TickCount() = 0;
    // 0..n-1.
    virtual int RandomBelow(int n) = 0;
    // A word from the SHIORI module: "dms" for "%dms" (the module host's DmsWord), else the
    // word type without its backslash ("mc" for "%mc", "m" for "%m?"; WordByType of "\mc").
    virtual std::string Word(const std::string& type) = 0;
};

// What "%j[name]" inserts is what an SSTP sender wrote, and one short request can name a long
// entry thousands of times. An entry is inserted only while the text built so far stays within
// this many bytes; past it, the references left are removed as those of a missing entry are.
constexpr size_t EntryExpansionLimit = 65536;
// An entry that is never found inserts nothing, so the bound above never fills, yet every
// reference costs a search of the sender's entries: a long request naming a missing entry tens of
// thousands of times would hold the window for seconds. At most this many references are looked
// up; the ones after it are removed as those of a missing entry are.
constexpr size_t EntryLookupLimit = 4096;

// Replaces the "%" variables and the character entities "\&[name]" of a script.
std::string ExpandVariables(const std::string& script, tvariablesource& source);
