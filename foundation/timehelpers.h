#pragma once
#include <cstdint>
#include <string>

// Date and elapsed-time texts. "Now" comes from the clock seam (core/clock.h).

struct TElapsedTime {
    int32_t hours = 0, minutes = 0, seconds = 0;
};

struct TElapsedTimeText {
    std::string hours, minutes, seconds;
};

int CurrentHour();
int CurrentMinute();
int CurrentSecond();
int CurrentDay();
int CurrentMonth();

// day_of_week: 1 Sunday .. 7 Saturday; any other number gives "Unknown".
std::string WeekdayTag(int day_of_week);
std::string TodayWeekdayTag();
// "2026/03/01 (Sun) 04:05:00"
std::string TimeStampText();

TElapsedTime MsToElapsedTime(uint32_t milliseconds);
// `wraps` counts how often the 32-bit millisecond tick count has wrapped.
TElapsedTime MsToElapsedTimeWrapped(uint32_t milliseconds, uint32_t wraps);
TElapsedTimeText MsToElapsedTimeText(uint32_t milliseconds);
