#include "host/services/httpfetch.h"

#include "classlib/timer.h"
#include "host/services/servicesite.h"
#include "host/settings/mainformsettings.h"
#include "net/httpdownloader.h"

thttpfetch::thttpfetch(tservicesite& site, const tmainformsettings& settings, const std::string& logfolder)
    : site_(site), settings_(settings), http_(std::make_unique<thttpdownloader>(logfolder)),
      timer_(std::make_unique<TTimer>("timeouttimer", 1000, false))
{
    // The end of a download stops its time-out.
    http_->ondisconnect = [this](thttpdownloader&) { timer_->SetEnabled(false); };
    timer_->OnTimer = [this](TTimer&) { Tick(); };
}

thttpfetch::~thttpfetch() = default;

void thttpfetch::Connect()
{
    thttpdownloader& http = *http_;
    const size_t id = size_t(settings_.currentproxyid) < settings_.proxyhost.size() ? size_t(settings_.currentproxyid) : 0;
    if (settings_.proxyenabled && !settings_.proxyhost[id].empty()) {
        const std::string& proxy = settings_.proxyhost[id];
        const size_t colon = proxy.rfind(':');
        http.proxyhost = colon == std::string::npos ? proxy : proxy.substr(0, colon);
        http.port = colon == std::string::npos ? "8080" : proxy.substr(colon + 1);
        http.proxyusername = settings_.proxyusername[id];
        http.proxypassword = settings_.proxypassword[id];
    } else {
        http.proxyhost.clear();
        http.proxyusername.clear();
        http.proxypassword.clear();
        http.port = "80";
    }
    // A headline site's referer is for that site's page only: every download starts without one.
    http.referer.clear();
}

bool thttpfetch::Fetch()
{
    thttpdownloader& http = *http_;
    timedout_ = false;
    http.useragent = useragent;
    // Without a proxy the connection goes to the port the host names (80 when none).
    if (http.proxyhost.empty()) {
        const size_t colon = http.host.find(':');
        http.port = colon == std::string::npos ? "80" : http.host.substr(colon + 1);
    }
    // The goodbye ends the wait too: what the download was for is told to nobody after it.
    const bool ok = http.Fetch([this] { timer_->SetEnabled(true); }, [this] { return site_.Ending(); });
    timer_->SetEnabled(false);
    return ok && !timedout_;
}

bool thttpfetch::Busy() const
{
    return http_->ClientExists() || http_->state != thttpdownloader::idle;
}

void thttpfetch::Tick()
{
    thttpdownloader& http = *http_;
    if (http.state == thttpdownloader::idle) {
        timer_->SetEnabled(false);
        return;
    }
    --http.timeoutcount;
    if (http.timeoutcount == 10 && !site_.Ending())
        site_.RaiseAndPlay("OnNetworkHeavy", {});
    if (http.timeoutcount <= 0) {
        timer_->SetEnabled(false);
        timedout_ = true;
        if (ontimedout)
            ontimedout();
        http.Abort();
        if (!site_.Ending())
            site_.RaiseAndPlay("OnUpdateFailure", {"too slow"});
    }
}

void thttpfetch::Stop()
{
    timer_->SetEnabled(false);
    http_->Abort();
}
