/*
 * Reads the Windows clock: local time from GetLocalTime, tick count and multimedia milliseconds
 * straight from the system.
 */
#include "core/clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

class SystemTimeClock : public tclock {
public:
    LocalTime Now() const override
    {
        SYSTEMTIME st;
        GetLocalTime(&st);
        LocalTime t;
        t.year = st.wYear;
        t.month = st.wMonth;
        t.day = st.wDay;
        // wDayOfWeek is 0 for Sunday, so adding one gives LocalTime's 1 Sunday .. 7 Saturday.
        t.day_of_week = st.wDayOfWeek + 1;
        t.hour = st.wHour;
        t.minute = st.wMinute;
        t.second = st.wSecond;
        t.millisecond = st.wMilliseconds;
        return t;
    }
    uint32_t TickCount() const override { return GetTickCount(); }
    uint32_t MultimediaMs() const override { return timeGetTime(); }
};

}  // namespace

const tclock& SystemClock()
{
    static SystemTimeClock clock;
    return clock;
}
