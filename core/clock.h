#pragma once
#include <cstdint>

// The clock, reached through one small interface so that tests can drive time.
struct LocalTime {
    int year = 0, month = 0, day = 0;
    int day_of_week = 1;  // 1 Sunday .. 7 Saturday
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class tclock {
public:
    virtual ~tclock() = default;
    virtual LocalTime Now() const = 0;
    // Milliseconds since the system started, wrapping at 2^32.
    virtual uint32_t TickCount() const = 0;
    // The multimedia clock: milliseconds at a 1 ms resolution, wrapping at 2^32. Timed waits of
    // a few tens of milliseconds use it; the tick count moves in steps of 10 to 16 ms.
    virtual uint32_t MultimediaMs() const = 0;
};

// The clock in use; the system's own unless a test installed another.
const tclock& Clock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(const tclock* clock);
