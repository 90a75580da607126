// The window timer: ticks on the GUI thread through the message loop.
#pragma once

#include "component.h"

#include <functional>
#include <string>

class TTimer : public TComponent {
public:
    explicit TTimer(std::string name = {}, unsigned interval = 1000, bool enabled = false);
    ~TTimer() override;

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    std::function<void(TTimer&)> OnTimer;

    // The tick (the message loop calls it; tests may too).
    void Tick();

private:
    void Update();

    unsigned interval_;
    bool enabled_;
    unsigned id_;
    bool running_ = false;
};
