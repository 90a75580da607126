#pragma once
// The mail check of the current account of the settings: "OnBIFFBegin", then "OnBIFFComplete" or
// "OnBIFFFailure"; then the next account with a host becomes the current one. It owns the POP3
// checker and the time-out counted down once a second while a check runs.
#include <memory>

class TTimer;
class tmailcountchecker;
class tmainformsettings;
class tservicesite;

// What the mail check needs of the window it runs in beyond the network flows' site.
class tmailcheckwindow {
public:
    virtual ~tmailcheckwindow() = default;
    // The window repaints (a check starts).
    virtual void Repaint() = 0;
    // The window comes to the front without taking the focus (a check succeeded).
    virtual void BringToFrontQuietly() = 0;
};

class tmailcheck {
public:
    // The accounts are read from `settings` at each check, which moves its "currentmailid" on.
    tmailcheck(tservicesite& site, tmainformsettings& settings, tmailcheckwindow& window);
    ~tmailcheck();
    tmailcheck(const tmailcheck&) = delete;
    tmailcheck& operator=(const tmailcheck&) = delete;

    // One check of the current account; refused while a network flow runs.
    void Check();
    // One second of a running check: "OnNetworkHeavy" at 8, the time-out below 1.
    void Tick();
    // The checker of the checks, made at the first one (tests may put their own in).
    std::shared_ptr<tmailcountchecker> mail;
    TTimer& timer() { return *timer_; }

private:
    tservicesite& site_;
    tmainformsettings& settings_;
    tmailcheckwindow& window_;
    std::unique_ptr<TTimer> timer_;
};
