// The main window's HTTP downloads: the proxy of the settings, one fetch with its time-out
// counted down by `timeouttimer`, and the events told when the download is slow or too slow.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "host/dialogs/versiondialogs.h"
#include "net/httpdownloader.h"

void Tmainform::SetHttpConnection()
{
    const size_t id = size_t(currentproxyid) < proxyhost.size() ? size_t(currentproxyid) : 0;
    if (proxyenabled && !proxyhost[id].empty()) {
        const std::string& proxy = proxyhost[id];
        const size_t colon = proxy.rfind(':');
        http->proxyhost = colon == std::string::npos ? proxy : proxy.substr(0, colon);
        http->port = colon == std::string::npos ? "8080" : proxy.substr(colon + 1);
        http->proxyusername = proxyusername[id];
        http->proxypassword = proxypassword[id];
    } else {
        http->proxyhost.clear();
        http->proxyusername.clear();
        http->proxypassword.clear();
        http->port = "80";
    }
    // A headline site's referer is for that site's page only: every download starts without one.
    http->referer.clear();
}

bool Tmainform::HttpFetch()
{
    httptimedout = false;
    http->useragent = versiondialog().projecttitle + " " + versiondialog().phasevalue;
    http->ondisconnect = [this](thttpdownloader&) { httpdisconnect(); };
    timeouttimer->OnTimer = [this](TTimer&) { timeouttimerTimer(); };
    // Without a proxy the connection goes to the port the host names (80 when none).
    if (http->proxyhost.empty()) {
        const size_t colon = http->host.find(':');
        http->port = colon == std::string::npos ? "80" : http->host.substr(colon + 1);
    }
    // The goodbye ends the wait too: what the download was for is told to nobody after it.
    const bool ok = http->Fetch([this] { timeouttimer->SetEnabled(true); }, [this] { return ProgramEnding(); });
    timeouttimer->SetEnabled(false);
    return ok && !httptimedout;
}

void Tmainform::httpdisconnect()
{
    timeouttimer->SetEnabled(false);
}

void Tmainform::timeouttimerTimer()
{
    if (!http || http->state == thttpdownloader::idle) {
        timeouttimer->SetEnabled(false);
        return;
    }
    --http->timeoutcount;
    if (http->timeoutcount == 10 && !ProgramEnding())
        RaiseAndPlay("OnNetworkHeavy");
    if (http->timeoutcount <= 0) {
        timeouttimer->SetEnabled(false);
        updateresult = tupdateresult::failed;
        httptimedout = true;
        http->Abort();
        if (!ProgramEnding())
            RaiseAndPlay("OnUpdateFailure", {"too slow"});
    }
}
