#pragma once
// A variable source for tests, fuzz targets and benchmarks: no entries, names, words or screen,
// the program's clock and the lowest random draw. Each stand-in takes over what it looks at.
#include "balloonscript/variableexpander.h"
#include "core/clock.h"

#include <cstdint>
#include <string>

namespace testing_support {

struct tvariablesourcestandin : tvariablesource {
    std::string FindSstpEntry(const std::string&) override { return std::string(); }
    std::string LastGhostName() override { return std::string(); }
    std::string LastObjectName() override { return std::string(); }
    int NtpDiffSecond() override { return 0; }
    int ScreenWidth() override { return 0; }
    int ScreenHeight() override { return 0; }
    std::string SakuraName() override { return std::string(); }
    std::string KeroName() override { return std::string(); }
    std::string UserName() override { return std::string(); }
    LocalTime Now() override { return Clock().Now(); }
    uint32_t TickCount() override { return Clock().TickCount(); }
    int RandomBelow(int) override { return 0; }
    std::string Word(const std::string&) override { return std::string(); }
};

}  // namespace testing_support
