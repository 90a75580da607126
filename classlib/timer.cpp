/*
 * Wraps a system timer on the application's utility window: each TTimer takes a fresh id and
 * registers itself in a static id-to-object map. Update kills and restarts the system timer to
 * match enabled_ and interval_. TimerProc looks the id up, drops ids no longer registered, and
 * runs Tick under GuardHandler.
 */
#include "timer.h"

#include "application.h"

#include <windows.h>

#include <atomic>
#include <map>

namespace {

std::map<unsigned, TTimer*>& Timers()
{
    static std::map<unsigned, TTimer*> timers;
    return timers;
}

unsigned NextTimerId()
{
    static unsigned next = 1000;
    // Ids start at 1001 and grow by one per timer, giving each timer its own key in the map.
    return ++next;
}

VOID CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    auto it = Timers().find(static_cast<unsigned>(id));
    if (it == Timers().end())
        return;
    TTimer* timer = it->second;
    GuardHandler([timer] { timer->Tick(); });
}

}  // namespace

TTimer::TTimer(std::string name, unsigned interval, bool enabled)
    : TComponent(std::move(name)), interval_(interval), enabled_(enabled), id_(NextTimerId())
{
    Timers()[id_] = this;
    Update();
}

TTimer::~TTimer()
{
    if (running_)
        KillTimer(Application().UtilityWindow(), id_);
    Timers().erase(id_);
}

void TTimer::SetInterval(unsigned ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::Update()
{
    if (running_) {
        KillTimer(Application().UtilityWindow(), id_);
        running_ = false;
    }
    // Interval 0 leaves the timer stopped even when enabled; running_ records whether SetTimer
    // succeeded, so only a timer that exists is killed later.
    if (enabled_ && interval_ > 0)
        running_ = SetTimer(Application().UtilityWindow(), id_, interval_, TimerProc) != 0;
}

void TTimer::Tick()
{
    if (enabled_ && OnTimer)
        OnTimer(*this);
}
