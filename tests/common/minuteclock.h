// A clock that stands at one minute of the day, for driving the main window's one-second clock:
// its tick counters stand still too.
#pragma once

#include "core/clock.h"

namespace testing_support {

class tminuteclock : public tclock {
public:
    tminuteclock(int hour, int minute) : hour_(hour), minute_(minute) {}
    LocalTime Now() const override
    {
        LocalTime t;
        t.hour = hour_;
        t.minute = minute_;
        return t;
    }
    uint32_t TickCount() const override { return 1000; }
    uint32_t MultimediaMs() const override { return 1000; }

private:
    int hour_;
    int minute_;
};

}  // namespace testing_support
