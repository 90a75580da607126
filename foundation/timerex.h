// The multimedia timer component: millisecond ticks from the system's multimedia timer. OnTimer
// runs on the system's timer thread, not on the GUI thread: handlers only hand work over (see
// tpendingmark).
#pragma once

#include "classlib/component.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

enum TTimerEventType { ONESHOT = 0, PERIODIC = 1 };

class ttimerex : public TComponent {
public:
    explicit ttimerex(std::string name = {});
    ~ttimerex() override;  // stops a running timer and waits for a tick in progress elsewhere

    TTimerEventType EventType = PERIODIC;
    uint32_t Delay() const { return delay_; }
    uint32_t Resolution() const { return resolution_; }
    // Clamped into the device's period range; a running timer keeps its values until restarted.
    void SetDelay(uint32_t ms);
    void SetResolution(uint32_t ms);
    uint32_t MinPeriod() const { return minperiod_; }
    uint32_t MaxPeriod() const { return maxperiod_; }

    // Runs on the timer thread with this component as sender.
    std::function<void(ttimerex&)> OnTimer;

    // False without OnTimer, when already running, or when the system gives no timer.
    bool Start();
    // False when the system refuses (the running flag then stays).
    bool Stop();
    bool Running() const { return running_.load(); }

    // The system's timer thread enters here with the component's token.
    static void Tick(uint32_t token);

private:

    uint32_t token_;
    uint32_t delay_, resolution_;
    uint32_t minperiod_ = 1, maxperiod_ = 1000000;
    std::atomic<bool> running_{false};
    std::atomic<bool> oneshot_{false};
    unsigned timerid_ = 0;
};

// The "at most one pending" mark of a posted step: raised on the timer thread when the message
// is posted, lowered on the GUI thread once the step has run.
class tpendingmark {
public:
    // True when the mark was down and is now raised (the caller then posts its message).
    bool TryRaise() { return !raised_.exchange(true); }
    void Lower() { raised_.store(false); }
    bool Raised() const { return raised_.load(); }

private:
    std::atomic<bool> raised_{false};
};
