#pragma once
#include <cstdint>
#include <string>

#include "core/clock.h"

// What the "%" variables of a script read: the main window's names and counters, the SSTP
// entries, and words asked from the SHIORI module.
class tvariablesource {
public:
    virtual ~tvariablesource() = default;
    virtual std::string FindSstpEntry(const std::string& key) { (void)key; return std::string(); }
    virtual std::string LastGhostName() { return std::string(); }
    virtual std::string LastObjectName() { return std::string(); }
    virtual int NtpDiffSecond() { return 0; }
    virtual int ScreenWidth() { return 0; }
    virtual int ScreenHeight() { return 0; }
    virtual std::string SakuraName() { return std::string(); }
    virtual std::string KeroName() { return std::string(); }
    virtual std::string UserName() { return std::string(); }
    virtual LocalTime Now() { return Clock().Now(); }
    virtual uint32_t TickCount() { return Clock().TickCount(); }
    // 0..n-1.
    virtual int RandomBelow(int n) { (void)n; return 0; }
    // A word from the SHIORI module: "dms" for "%dms" (the module host's DmsWord), else the
    // word type without its backslash ("mc" for "%mc", "m" for "%m?"; WordByType of "\mc").
    virtual std::string Word(const std::string& type) { (void)type; return std::string(); }
};

// Replaces the "%" variables and the character entities "\&[name]" of a script.
std::string ExpandVariables(const std::string& script, tvariablesource& source);
