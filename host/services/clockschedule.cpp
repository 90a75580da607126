/*
 * Runs one clock tick as an ordered series of gates. Uptime and tick-wrap bookkeeping come first,
 * then the usage count, then an early return while the host is quiet, busy, playing or minimized,
 * and last the jobs that run once per minute. The tclockstate passed in is the only memory between
 * ticks, so the caller keeps one instance and passes it on every tick. Every effect goes out
 * through tclockhooks.
 */
#include "host/services/clockschedule.h"

#include "core/scopeexit.h"
#include "foundation/timehelpers.h"

std::string UptimeHoursText(uint32_t tickcount, int32_t tickwraps)
{
    // Only the hours field of the elapsed time is kept, written as plain decimal digits.
    return std::to_string(MsToElapsedTimeWrapped(tickcount, static_cast<uint32_t>(tickwraps)).hours);
}

void ClockTick(const tclock& clock, const tclocksettings& settings, tclockstate& state, tclockhooks& hooks)
{
    const uint32_t tick = clock.TickCount();
    const LocalTime now = clock.Now();

    // Uptime. Unsigned arithmetic: the difference stays right across the tick count's wrap.
    if (tick - state.minutetick > 60000u) {
        state.minutetick = tick;
        ++state.uptimeminutes;
        // This reports on every 60th counted minute; for example, uptimeminutes 120 calls
        // ShowUptimeHours(2).
        if (state.uptimeminutes % 60 == 0)
            hooks.ShowUptimeHours(state.uptimeminutes / 60);
    }

    if (hooks.ServerQuiet() && !hooks.SstpRestoreTimerOn())
        hooks.StartSstpRestoreTimer();

    // The text is taken before the wrap check below, so on the tick where the count wraps it still
    // uses the old wrap count.
    const std::string hours = UptimeHoursText(tick, state.tickwraps);
    // A wrap is seen when the last tick had its top bit set and this one does not, for example
    // 0xFFFFFF00 followed by 0x00000100.
    if (static_cast<int32_t>(state.lasttick) < 0 && static_cast<int32_t>(tick) >= 0)
        ++state.tickwraps;
    state.lasttick = tick;

    // lastminute starts at 0, so a first tick at minute 0 is not a new minute.
    const bool newminute = now.minute != state.lastminute;
    // Whatever ends the tick, the minute is taken as seen.
    const tscopeexit advance([&state, minute = now.minute] { state.lastminute = minute; });

    if (newminute && !hooks.Minimized())
        hooks.CountUsage();

    if (hooks.ServerQuiet() || hooks.Busy() || hooks.PlayerState() != 0 || hooks.Minimized())
        return;

    const bool overlap = hooks.Overlap();
    const bool offscreen = hooks.OffScreen();
    const bool nightok = !settings.autocheckinnightonly || now.hour >= 23 || now.hour < 8;

    // This is asked on every tick that passes the gates, before the new-minute test; when a script
    // plays, this minute's work is skipped for good, because the scope exit still records the
    // minute.
    if (!settings.againstniseshiori && hooks.SecondChange(hours, offscreen, overlap))
        return;
    if (!newminute)
        return;

    ++state.minutecount;
    // minutecount starts at 1, so with an interval of 60 the first change comes after 59 new
    // minutes; an interval below 2 never changes the ghost.
    if (settings.autochange && settings.autochangeinterval >= 2 && state.minutecount % settings.autochangeinterval == 0) {
        state.autochangeflag = true;
        hooks.ChangeToNextGhost();
        return;
    }
    hooks.NotifyOtherGhosts();
    if (hooks.MinuteChange(hours, offscreen, overlap))
        return;
    if (now.minute % 15 == 0)
        hooks.TrimLogs();
    if (now.minute % 4 == 0 && hooks.RandomBelow(2) == 0) {
        const int count = hooks.RecentWordCount();
        if (count > 0)
            hooks.DeleteRecentWord(hooks.RandomBelow(count));
    }
    if (!hooks.HostWindowInForeground() && settings.headlineautocheckinterval >= 1 &&
        state.minutecount % settings.headlineautocheckinterval == 0 && settings.newssiteautocheck && nightok) {
        hooks.SenseNextHeadline();
        return;
    }
    const int32_t interval = settings.mailautocheckinterval + state.mailoffset;
    // Minute 0 never checks; with interval 19 and offset 0, mail is checked at minutes 19, 38 and
    // 57.
    if (interval > 0 && now.minute > 0 && now.minute % interval == 0 && settings.mailautocheck && nightok)
        hooks.CheckMail();
}
