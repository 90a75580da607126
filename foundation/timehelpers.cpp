/*
 * Turns the clock's current local time into single fields and texts, and millisecond counts into
 * hours, minutes and seconds. Each Current* function reads the clock on its own, so two calls may
 * straddle a minute, while TimeStampText takes one reading so its fields agree. Elapsed times are
 * built from whole seconds, with leftover milliseconds dropped, and the hours never wrap at 24.
 */
#include "foundation/timehelpers.h"

#include <cstdio>

#include "core/clock.h"
#include "foundation/texthelpers.h"

int CurrentHour() { return Clock().Now().hour; }
int CurrentMinute() { return Clock().Now().minute; }
int CurrentSecond() { return Clock().Now().second; }
int CurrentDay() { return Clock().Now().day; }
int CurrentMonth() { return Clock().Now().month; }

std::string WeekdayTag(int day_of_week)
{
    static const char* const tags[] = {"(Sun)", "(Mon)", "(Tue)", "(Wed)", "(Thu)", "(Fri)", "(Sat)"};
    if (day_of_week < 1 || day_of_week > 7)
        return "Unknown";
    return tags[day_of_week - 1];
}

std::string TodayWeekdayTag()
{
    return WeekdayTag(Clock().Now().day_of_week);
}

std::string TimeStampText()
{
    const LocalTime t = Clock().Now();
    char year[16];
    std::snprintf(year, sizeof year, "%d", t.year);
    return std::string(year) + "/" + TwoDigits(t.month) + "/" + TwoDigits(t.day) + " " + WeekdayTag(t.day_of_week) +
           " " + TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

namespace {

// Example: 3725 s gives 3725 % 60 = 5 s, 3725 / 60 % 60 = 2 min and 3725 / 3600 = 1 h.
TElapsedTime FromSeconds(uint64_t s)
{
    TElapsedTime e;
    e.seconds = static_cast<int32_t>(s % 60);
    e.minutes = static_cast<int32_t>((s / 60) % 60);
    e.hours = static_cast<int32_t>(s / 3600);
    return e;
}

}  // namespace

TElapsedTime MsToElapsedTime(uint32_t milliseconds)
{
    return FromSeconds(milliseconds / 1000u);
}

TElapsedTime MsToElapsedTimeWrapped(uint32_t milliseconds, uint32_t wraps)
{
    // Each wrap of the tick count is 2^32 ms (1193 h 2 min 47.296 s): counted exactly in 64 bits.
    const uint64_t total = (static_cast<uint64_t>(wraps) << 32) + milliseconds;
    return FromSeconds(total / 1000u);
}

TElapsedTimeText MsToElapsedTimeText(uint32_t milliseconds)
{
    const TElapsedTime e = MsToElapsedTime(milliseconds);
    // Only minutes and seconds are padded: 3,725,000 ms gives "1", "02", "05".
    return TElapsedTimeText{std::to_string(e.hours), TwoDigits(e.minutes), TwoDigits(e.seconds)};
}
