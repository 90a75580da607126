#pragma once
// The main window's one-second clock as a schedule: what one tick does, in order, given the
// clock and the host's state. The work itself (requests to the module, the usage count, log
// trimming, the checks) is done through the hooks, so the schedule runs the same in the window
// and in a test that drives the time. No windows.h: built natively too.
#include <cstdint>
#include <string>

#include "core/clock.h"

// The clock's own bookkeeping, kept by the main window between ticks.
struct tclockstate {
    uint32_t minutetick = 0;
    int32_t uptimeminutes = 0;
    int32_t lastminute = 0;
    int32_t tickwraps = 0;
    uint32_t lasttick = 0;
    int32_t minutecount = 1;
    int32_t mailoffset = 0;
    bool autochangeflag = false;
};

// The settings the clock reads.
struct tclocksettings {
    bool againstniseshiori = false;
    bool autochange = false;
    int32_t autochangeinterval = 60;
    bool autocheckinnightonly = false;
    int32_t headlineautocheckinterval = 60;
    int32_t mailautocheckinterval = 19;
    bool newssiteautocheck = true;
    bool mailautocheck = false;
};

// What a tick asks of the host and does through it.
class tclockhooks {
public:
    virtual ~tclockhooks() = default;

    // The host's state this tick.
    virtual bool ServerQuiet() = 0;
    virtual bool SstpRestoreTimerOn() = 0;
    // A busy flag is set (network or modal work).
    virtual bool Busy() = 0;
    virtual int PlayerState() = 0;
    virtual bool Minimized() = 0;
    virtual int RandomBelow(int n) = 0;
    virtual int RecentWordCount() = 0;
    // One of the four windows (the characters, the balloons) is the foreground window.
    virtual bool HostWindowInForeground() = 0;

    // The work.
    virtual void ShowUptimeHours(int32_t hours) = 0;
    virtual void StartSstpRestoreTimer() = 0;
    virtual void CountUsage() = 0;
    // "OnSecondChange" / "OnMinuteChange" (with the PIRO module as fallback); true when a script
    // came back and was played.
    virtual bool SecondChange(const std::string& uptimehours, bool offscreen, bool overlap) = 0;
    virtual bool MinuteChange(const std::string& uptimehours, bool offscreen, bool overlap) = 0;
    virtual bool OffScreen() = 0;
    virtual bool Overlap() = 0;
    virtual void ChangeToNextGhost() = 0;
    virtual void NotifyOtherGhosts() = 0;
    virtual void TrimLogs() = 0;
    virtual void DeleteRecentWord(int index) = 0;
    virtual void SenseNextHeadline() = 0;
    virtual void CheckMail() = 0;
};

// The hours of the uptime as the time events tell them ("0" to the hours since start), from the
// tick count and its wraps.
std::string UptimeHoursText(uint32_t tickcount, int32_t tickwraps);

// One tick of the clock, at the clock's time.
void ClockTick(const tclock& clock, const tclocksettings& settings, tclockstate& state, tclockhooks& hooks);
