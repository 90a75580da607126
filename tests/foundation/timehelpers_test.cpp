/*
 * Tests the time helpers against a FixedClock installed with SetClock, so every stamp and current
 * part comes from set fields rather than the system time.
 */
#include "foundation/timehelpers.h"

#include <gtest/gtest.h>

#include "core/clock.h"

namespace {

// A tclock whose Now returns the public now field and whose two counters always return 1234.
class FixedClock : public tclock {
public:
    LocalTime now;
    LocalTime Now() const override { return now; }
    uint32_t TickCount() const override { return 1234; }
    uint32_t MultimediaMs() const override { return 1234; }
};

TEST(TimeHelpers, StampAndCurrentParts)
{
    FixedClock clock;
    clock.now.year = 2026;
    clock.now.month = 3;
    clock.now.day = 1;
    // Here day_of_week counts from 1 for Sunday, which gives "(Sun)".
    clock.now.day_of_week = 1;
    clock.now.hour = 4;
    clock.now.minute = 5;
    clock.now.second = 0;
    SetClock(&clock);
    EXPECT_EQ(TimeStampText(), "2026/03/01 (Sun) 04:05:00");
    EXPECT_EQ(CurrentHour(), 4);
    EXPECT_EQ(CurrentMinute(), 5);
    EXPECT_EQ(CurrentSecond(), 0);
    EXPECT_EQ(CurrentDay(), 1);
    EXPECT_EQ(CurrentMonth(), 3);
    EXPECT_EQ(TodayWeekdayTag(), "(Sun)");
    // Passing nullptr restores the system clock; the check is loose, only requiring a year of at
    // least 2020.
    SetClock(nullptr);
    EXPECT_GE(Clock().Now().year, 2020);
}

TEST(TimeHelpers, WeekdayTags)
{
    // Indexes 0 and 8 fall outside the seven days and give "Unknown".
    const char* tags[] = {"Unknown", "(Sun)", "(Mon)", "(Tue)", "(Wed)", "(Thu)", "(Fri)", "(Sat)", "Unknown"};
    for (int d = 0; d <= 8; ++d)
        EXPECT_EQ(WeekdayTag(d), tags[d]);
}

TEST(TimeHelpers, ElapsedTime)
{
    struct Case { uint32_t ms; uint32_t wraps; int h, m, s; };
    // Each wrap adds 2^32 ms. 4294967296 ms is 4294967 s, that is 1193 h 2 min 47 s, and 704 ms
    // more reaches 4294968 s, ending on 48 s.
    const Case cases[] = {
        {3599999, 0, 0, 59, 59},
        {3600000, 0, 1, 0, 0},
        {4294967295u, 0, 1193, 2, 47},
        {0, 1, 1193, 2, 47},   // one wrap is 2^32 ms, not a round 1194 hours
        {704, 1, 1193, 2, 48},
    };
    for (const Case& c : cases) {
        const TElapsedTime e = MsToElapsedTimeWrapped(c.ms, c.wraps);
        EXPECT_EQ(e.hours, c.h) << c.ms;
        EXPECT_EQ(e.minutes, c.m) << c.ms;
        EXPECT_EQ(e.seconds, c.s) << c.ms;
    }
    const TElapsedTimeText t = MsToElapsedTimeText(3723000);
    EXPECT_EQ(t.hours, "1");
    EXPECT_EQ(t.minutes, "02");
    EXPECT_EQ(t.seconds, "03");
}

}  // namespace
