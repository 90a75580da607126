// The one-second clock driven by a test clock: what each tick does, and in which order.
#include "host/services/clockschedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both tick sources read the same field, so setting tick moves both at once.
class ttestclock final : public tclock {
public:
    LocalTime now;
    uint32_t tick = 0;
    LocalTime Now() const override { return now; }
    uint32_t TickCount() const override { return tick; }
    uint32_t MultimediaMs() const override { return tick; }
};

// Action hooks append a name to done so their order can be checked; query hooks return the fields
// the test sets.
class trecordinghooks final : public tclockhooks {
public:
    std::vector<std::string> done;
    bool quiet = false, restoreon = false, busy = false, minimized = false, foreground = false;
    int playerstate = 0, recentwords = 0, random = 0;
    bool secondscript = false, minutescript = false;
    std::string lasthours;

    bool ServerQuiet() override { return quiet; }
    bool SstpRestoreTimerOn() override { return restoreon; }
    bool Busy() override { return busy; }
    int PlayerState() override { return playerstate; }
    bool Minimized() override { return minimized; }
    // The bound is ignored and random is returned as is, so random 0 makes DeleteRecentWord get
    // index 0.
    int RandomBelow(int) override { return random; }
    int RecentWordCount() override { return recentwords; }
    bool HostWindowInForeground() override { return foreground; }
    void ShowUptimeHours(int32_t hours) override { done.push_back("hours " + std::to_string(hours)); }
    void StartSstpRestoreTimer() override { done.push_back("sstprestore"); }
    void CountUsage() override { done.push_back("usage"); }
    // The return value tells whether the event produced a script. Setting secondscript to true
    // makes the tick skip its minute work.
    bool SecondChange(const std::string& hours, bool, bool) override
    {
        lasthours = hours;
        done.push_back("second");
        return secondscript;
    }
    bool MinuteChange(const std::string&, bool, bool) override
    {
        done.push_back("minute");
        return minutescript;
    }
    bool OffScreen() override { return false; }
    bool Overlap() override { return false; }
    void ChangeToNextGhost() override { done.push_back("change"); }
    void NotifyOtherGhosts() override { done.push_back("notify"); }
    void TrimLogs() override { done.push_back("trim"); }
    void DeleteRecentWord(int index) override { done.push_back("forget " + std::to_string(index)); }
    void SenseNextHeadline() override { done.push_back("headline"); }
    void CheckMail() override { done.push_back("mail"); }

    bool Did(const std::string& what) const
    {
        for (const std::string& d : done)
            if (d == what)
                return true;
        return false;
    }
};

struct tclockfixture {
    ttestclock clock;
    tclocksettings settings;
    tclockstate state;
    trecordinghooks hooks;

    // A tick in a new minute (the last one seen was the one before).
    void TickAt(int hour, int minute)
    {
        clock.now.hour = hour;
        clock.now.minute = minute;
        // lastminute becomes the previous minute, wrapping at the hour: minute 0 gives 59, so
        // every TickAt starts a new minute.
        state.lastminute = (minute + 59) % 60;
        // Cleared first so each check sees only this tick's actions.
        hooks.done.clear();
        ClockTick(clock, settings, state, hooks);
    }
};

TEST(ClockSchedule, MailEveryNineteenMinusFourAtQuarterHoursNeverAtZero)
{
    tclockfixture f;
    f.settings.mailautocheck = true;
    f.settings.headlineautocheckinterval = 0;
    // An offset of -4 gives an interval of 19 - 4 = 15, so mail goes at 15, 30 and 45 but not at
    // minute 0.
    f.state.mailoffset = -4;
    std::vector<int> mailed;
    for (int minute = 0; minute < 60; ++minute) {
        f.TickAt(12, minute);
        if (f.hooks.Did("mail"))
            mailed.push_back(minute);
    }
    EXPECT_EQ(mailed, (std::vector<int>{15, 30, 45}));
}

TEST(ClockSchedule, NightOnlyChecksRunFromElevenAtNightToBeforeEight)
{
    struct trow {
        int hour;
        bool checks;
    };
    // Hours 23 through 7 check; hours 8 through 22 do not.
    for (const trow row : {trow{7, true}, trow{8, false}, trow{12, false}, trow{22, false}, trow{23, true}, trow{0, true}}) {
        tclockfixture f;
        f.settings.autocheckinnightonly = true;
        // An interval of 1 would check every minute, so the hour alone decides.
        f.settings.headlineautocheckinterval = 1;
        f.TickAt(row.hour, 10);
        EXPECT_EQ(f.hooks.Did("headline"), row.checks) << row.hour;
    }
}

TEST(ClockSchedule, AScriptOfTheSecondEventSkipsTheMinuteWorkButTheMinuteIsTaken)
{
    tclockfixture f;
    f.settings.mailautocheck = true;
    f.hooks.secondscript = true;
    f.TickAt(12, 30);
    EXPECT_EQ(f.hooks.done, (std::vector<std::string>{"usage", "second"}));
    // The minute is still marked seen and counted even though its work was skipped.
    EXPECT_EQ(f.state.lastminute, 30);
    EXPECT_EQ(f.state.minutecount, 1);
    // The next tick in the same minute has no minute work either.
    f.hooks.secondscript = false;
    f.hooks.done.clear();
    // Called directly, lastminute stays at 30. With no new minute there is neither usage nor
    // minute work, only the second event.
    ClockTick(f.clock, f.settings, f.state, f.hooks);
    EXPECT_EQ(f.hooks.done, (std::vector<std::string>{"second"}));
}

TEST(ClockSchedule, MinuteWorkInOrder)
{
    tclockfixture f;
    f.settings.headlineautocheckinterval = 0;
    f.settings.mailautocheck = true;
    f.hooks.recentwords = 3;
    f.hooks.random = 0;
    f.state.mailoffset = 1;  // interval 20
    f.TickAt(12, 0);
    // At 12:00 trim runs and mail does not. Random 0 of 3 recent words forgets index 0.
    EXPECT_EQ(f.hooks.done, (std::vector<std::string>{"usage", "second", "notify", "minute", "trim", "forget 0"}));
    f.TickAt(12, 20);
    // At 12:20 the interval of 20 is met, so mail runs. Trim does not run at this minute.
    EXPECT_EQ(f.hooks.done, (std::vector<std::string>{"usage", "second", "notify", "minute", "forget 0", "mail"}));
    EXPECT_EQ(f.state.minutecount, 3);
}

TEST(ClockSchedule, HeldTicksCountUsageOnlyAndMinimisedNotEvenThat)
{
    struct trow {
        const char* name;
        bool busy, minimized, quiet;
        int playerstate;
        std::vector<std::string> done;
    };
    // Player states 3 and 2 hold the tick just as busy does. Only a minimised host skips usage,
    // and a quiet server starts the SSTP restore timer first.
    const trow rows[] = {
        {"busy", true, false, false, 0, {"usage"}},
        {"playing", false, false, false, 3, {"usage"}},
        {"waiting", false, false, false, 2, {"usage"}},
        {"minimised", false, true, false, 0, {}},
        {"quiet server", false, false, true, 0, {"sstprestore", "usage"}},
    };
    for (const trow& row : rows) {
        tclockfixture f;
        f.hooks.busy = row.busy;
        f.hooks.minimized = row.minimized;
        f.hooks.quiet = row.quiet;
        f.hooks.playerstate = row.playerstate;
        f.TickAt(12, 5);
        EXPECT_EQ(f.hooks.done, row.done) << row.name;
        // The minute is marked seen even when the tick is held.
        EXPECT_EQ(f.state.lastminute, 5) << row.name;
    }
}

TEST(ClockSchedule, AutomaticChangeEveryNMinutesEndsTheTick)
{
    tclockfixture f;
    f.settings.autochange = true;
    f.settings.autochangeinterval = 2;
    // The change ends the tick, so no notify or minute event follows it.
    f.TickAt(12, 1);  // minutecount 2
    EXPECT_EQ(f.hooks.done, (std::vector<std::string>{"usage", "second", "change"}));
    EXPECT_TRUE(f.state.autochangeflag);
    // An interval of 1 never changes the ghost.
    tclockfixture g;
    g.settings.autochange = true;
    g.settings.autochangeinterval = 1;
    g.TickAt(12, 1);
    EXPECT_FALSE(g.hooks.Did("change"));
}

TEST(ClockSchedule, UptimeAcrossTheTickCountWrap)
{
    tclockfixture f;
    // Start 30 s before the wrap; 61 s later the tick count has wrapped.
    f.state.minutetick = 0xFFFFFFFFu - 30000u;
    f.state.lasttick = f.state.minutetick;
    f.state.uptimeminutes = 59;
    f.clock.tick = f.state.minutetick + 61000u;  // wraps to 30999
    f.TickAt(12, 7);
    // 0xFFFFFFFF - 30000 + 61000 wraps to 30999, but the unsigned difference is still 61000 ms,
    // over a minute. So uptime reaches 60 minutes and 1 hour is shown.
    EXPECT_EQ(f.state.uptimeminutes, 60);
    EXPECT_TRUE(f.hooks.Did("hours 1"));
    EXPECT_EQ(f.state.tickwraps, 1);
    EXPECT_EQ(f.state.lasttick, 30999u);
    // Only 30 s later: no new minute of uptime.
    f.clock.tick += 30000u;
    f.TickAt(12, 8);
    // 30000 ms since the minute began is under a minute, and no further wrap is counted.
    EXPECT_EQ(f.state.uptimeminutes, 60);
    EXPECT_EQ(f.state.tickwraps, 1);
}

TEST(ClockSchedule, UptimeHoursCountTheWraps)
{
    EXPECT_EQ(UptimeHoursText(3600u * 1000u * 5u, 0), "5");
    // Two wraps are 2 × 2^32 = 8589934592 ms, or 2386.09 hours, shown as 2386. Five hours are
    // 18000000 ms.
    EXPECT_EQ(UptimeHoursText(0, 2), "2386");  // 2 x 2^32 ms
}

TEST(ClockSchedule, AgainstNiseShioriSendsNoSecondEvent)
{
    tclockfixture f;
    f.settings.againstniseshiori = true;
    // This setting drops only the second event; the minute event still goes out.
    f.TickAt(12, 3);
    EXPECT_FALSE(f.hooks.Did("second"));
    EXPECT_TRUE(f.hooks.Did("minute"));
}

}  // namespace
