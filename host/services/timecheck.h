#pragma once
// The time-server check against "sntphost" of the settings: "OnSNTPBegin", then "OnSNTPCompare"
// or "OnSNTPFailure"; refused while a network flow runs. It keeps the clock difference of the
// last successful check.
#include <cstdint>

class tmainformsettings;
class tservicesite;

class ttimecheck {
public:
    ttimecheck(tservicesite& site, const tmainformsettings& settings) : site_(site), settings_(settings) {}
    ttimecheck(const ttimecheck&) = delete;
    ttimecheck& operator=(const ttimecheck&) = delete;

    void Check();
    // The clock difference of the last successful check (0 before any): a failed check
    // leaves it as it was.
    int32_t difference = 0;

private:
    tservicesite& site_;
    const tmainformsettings& settings_;
};
