#include "timerex.h"

#include <windows.h>
#include <mmsystem.h>

#include <condition_variable>
#include <map>
#include <mutex>

// A tick finds its component through a token in a registry instead of a raw pointer, so that a
// component destroyed while a tick is on its way (or running its own handler) is never touched
// after it is gone.
namespace {

struct tregistration {
    ttimerex* timer;
    int inflight = 0;
    bool dead = false;
    bool orphan = false;  // destroyed by its own handler: the tick drops the entry
};

std::mutex registrylock;
std::condition_variable registrychanged;
std::map<uint32_t, tregistration>& Registry()
{
    static std::map<uint32_t, tregistration> registry;
    return registry;
}
uint32_t nexttoken = 0;
thread_local uint32_t tickingtoken = 0;

void CALLBACK TimerExCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    ttimerex::Tick(static_cast<uint32_t>(user));
}

}  // namespace

void ttimerex::Tick(uint32_t token)
{
    ttimerex* timer;
    {
        std::lock_guard<std::mutex> lock(registrylock);
        auto it = Registry().find(token);
        if (it == Registry().end() || it->second.dead)
            return;
        ++it->second.inflight;
        timer = it->second.timer;
        // A one-shot has fired once it is called: it is no longer running, so that its handler
        // (or a step the handler posts) can start it again.
        if (timer->oneshot_.load())
            timer->running_.store(false);
    }
    const uint32_t outer = tickingtoken;
    tickingtoken = token;
    try {
        if (timer->OnTimer)
            timer->OnTimer(*timer);
    } catch (...) {
        // Nothing can be reported from the system's timer thread; the handlers only post messages.
    }
    tickingtoken = outer;
    std::lock_guard<std::mutex> lock(registrylock);
    auto it = Registry().find(token);
    if (it == Registry().end())
        return;
    if (--it->second.inflight == 0) {
        if (it->second.orphan)
            Registry().erase(it);
        registrychanged.notify_all();
    }
}

ttimerex::ttimerex(std::string name) : TComponent(std::move(name))
{
    TIMECAPS caps = {};
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR) {
        minperiod_ = caps.wPeriodMin;
        maxperiod_ = caps.wPeriodMax;
    }
    timeBeginPeriod(minperiod_);
    delay_ = maxperiod_;
    resolution_ = minperiod_;
    std::lock_guard<std::mutex> lock(registrylock);
    token_ = ++nexttoken;
    Registry()[token_] = tregistration{this};
}

ttimerex::~ttimerex()
{
    {
        std::unique_lock<std::mutex> lock(registrylock);
        auto it = Registry().find(token_);
        it->second.dead = true;
        if (tickingtoken == token_) {
            it->second.orphan = true;
        } else {
            registrychanged.wait(lock, [this] { return Registry().find(token_)->second.inflight == 0; });
            Registry().erase(token_);
        }
    }
    if (running_.load())
        Stop();
    timeEndPeriod(minperiod_);
}

void ttimerex::SetDelay(uint32_t ms)
{
    delay_ = ms < minperiod_ ? minperiod_ : ms > maxperiod_ ? maxperiod_ : ms;
}

void ttimerex::SetResolution(uint32_t ms)
{
    resolution_ = ms < minperiod_ ? minperiod_ : ms > maxperiod_ ? maxperiod_ : ms;
}

bool ttimerex::Start()
{
    if (!OnTimer || running_.load())
        return false;
    oneshot_.store(EventType == ONESHOT);
    // Raised before the system can tick, so that a quick one-shot tick lowers it after, not before.
    running_.store(true);
    const UINT kind = (EventType == ONESHOT ? TIME_ONESHOT : TIME_PERIODIC) | TIME_CALLBACK_FUNCTION |
                      TIME_KILL_SYNCHRONOUS;
    const MMRESULT id = timeSetEvent(delay_, resolution_, TimerExCallback, static_cast<DWORD_PTR>(token_), kind);
    if (id == 0) {
        running_.store(false);
        return false;
    }
    timerid_ = id;
    return true;
}

bool ttimerex::Stop()
{
    if (timeKillEvent(timerid_) != TIMERR_NOERROR)
        return false;
    running_.store(false);
    return true;
}
