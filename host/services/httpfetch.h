#pragma once
// The one HTTP download the network flows share (the update, the headline sensing, the banners):
// the proxy of the settings, the user agent, the time-out counted down once a second with the
// events told when the download is slow or too slow, "302" answers followed, the wait ended when
// the program ends.
#include <functional>
#include <memory>
#include <string>

class TTimer;
class thttpdownloader;
class tmainformsettings;
class tservicesite;

class thttpfetch {
public:
    // "log\http.log" goes to `logfolder` (with its "\").
    thttpfetch(tservicesite& site, const tmainformsettings& settings, const std::string& logfolder);
    ~thttpfetch();
    thttpfetch(const thttpfetch&) = delete;
    thttpfetch& operator=(const thttpfetch&) = delete;

    // The downloader: its host, path, target and bounds are set by the flow before Fetch.
    thttpdownloader& downloader() { return *http_; }
    // The product and version every download names itself with.
    std::string useragent;
    // Sets the proxy from the settings ("proxyenabled" and the current account) or clears it.
    void Connect();
    // One download as it is set up. True when it succeeded; TimedOut() tells whether the time-out
    // ended it.
    bool Fetch();
    bool TimedOut() const { return timedout_; }
    // A flow starts with no time-out of an earlier download in hand.
    void ClearTimedOut() { timedout_ = false; }
    // A download or its connection is under way.
    bool Busy() const;
    // The time-out's tick: "OnNetworkHeavy" at 10 seconds left, "OnUpdateFailure" "too slow"
    // (once) at 0, which also calls `ontimedout`.
    void Tick();
    std::function<void()> ontimedout;
    TTimer& timer() { return *timer_; }
    // The window ends: the time-out stops and a download under way is let go.
    void Stop();

private:
    tservicesite& site_;
    const tmainformsettings& settings_;
    std::unique_ptr<thttpdownloader> http_;
    std::unique_ptr<TTimer> timer_;
    bool timedout_ = false;
};
