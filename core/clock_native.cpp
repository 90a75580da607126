/*
 * Builds the clock from the standard library for non-Windows builds, mapping std::tm into
 * LocalTime.
 */
#include "core/clock.h"

#include <chrono>
#include <ctime>

namespace {

class SystemTimeClock : public tclock {
public:
    LocalTime Now() const override
    {
        const auto now = std::chrono::system_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&secs, &tm);
        LocalTime t;
        // std::tm counts years from 1900, months from 0 and weekdays from 0 Sunday; adding shifts
        // them to LocalTime's 1-based Sunday-first form.
        t.year = tm.tm_year + 1900;
        t.month = tm.tm_mon + 1;
        t.day = tm.tm_mday;
        t.day_of_week = tm.tm_wday + 1;
        t.hour = tm.tm_hour;
        t.minute = tm.tm_min;
        t.second = tm.tm_sec;
        // Milliseconds since the epoch modulo 1000: 1234 ms past a second gives 234.
        t.millisecond = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        return t;
    }
    uint32_t TickCount() const override
    {
        // steady_clock milliseconds truncated to 32 bits, so the value wraps at 2^32 like the
        // system tick count.
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    uint32_t MultimediaMs() const override { return TickCount(); }
};

}  // namespace

const tclock& SystemClock()
{
    static SystemTimeClock clock;
    return clock;
}
