#include "net/wsocket.h"

#include "net/httpdownloader.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "classlib/application.h"
#include "foundation/filehelpers.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"

namespace {

// "debug.log" around the connection request: "tcp/ip" + "connection request started/done".
const char kRequestStart[] =
    "tcp/ip\x83\x52\x83\x6c\x83\x4e\x83\x56\x83\x87\x83\x93\x83\x8a\x83\x4e\x83\x47\x83\x58\x83\x67\x8a\x4a\x8e\x6e";
const char kRequestDone[] =
    "tcp/ip\x83\x52\x83\x6c\x83\x4e\x83\x56\x83\x87\x83\x93\x83\x8a\x83\x4e\x83\x47\x83\x58\x83\x67\x8a\xae\x97\xb9";

void Trace(const std::string& line)
{
    try {
        DebugLog(line);
    } catch (...) {
    }
}

// A value placed into a request line carries no line break and no NUL.
std::string HeaderValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return out;
}

// The three bytes after the protocol version of a status line ("HTTP/1.0 200 OK"); "000" when
// they are not three digits.
std::string StatusOf(const std::string& line)
{
    if (line.size() < 12)
        return "000";
    const std::string code = line.substr(9, 3);
    for (const char c : code)
        if (c < '0' || c > '9')
            return "000";
    return code;
}

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

thttpdownloader::thttpdownloader(std::string logfolder)
{
    if (logfolder.empty())
        logfolder = LogFolder();
    logpath_ = logfolder + "http.log";
    DeleteFileA(logpath_.c_str());
}

thttpdownloader::~thttpdownloader()
{
    ondisconnect = nullptr;
    ondata = nullptr;
    onconnect = nullptr;
    Retire();
    CloseTarget();
    if (!success)
        DeleteCreatedTarget();
    retired_.clear();
}

void thttpdownloader::Log(const std::string& text)
{
    try {
        WriteTextFile(logpath_, text, "b");
    } catch (...) {
    }
}

void thttpdownloader::Retire()
{
    if (!client_)
        return;
    client_->OnRead = nullptr;
    client_->OnConnect = nullptr;
    client_->OnDisconnect = nullptr;
    client_->OnError = nullptr;
    retired_.push_back(std::move(client_));
}

void thttpdownloader::Reap()
{
    if (depth_ == 0)
        retired_.clear();
}

bool thttpdownloader::Start()
{
    Reap();
    if (client_)
        Abort();
    headercomplete = false;
    bodystarted = false;
    success = false;
    truncated = false;
    overlong = false;
    expired = false;
    quitseen = false;
    status = "000";
    requestlines.Clear();
    responselines.Clear();
    pendingdata.clear();
    headerscan_ = 0;
    contentlength_ = -1;
    bodybytes_ = 0;
    writefailed_ = false;
    statusseen_ = false;
    created_ = false;
    writebuffer_.clear();
    CloseTarget();
    if (host.empty() || path.empty() || !IsOnline())
        return false;

    client_ = std::make_unique<ttcpipclient>();
    closed_ = false;
    state = connecting;
    timeoutcount = TimeoutSeconds;
    starttick_ = uint32_t(GetTickCount());
    client_->port = port;
    client_->host = proxyhost.empty() ? BeforeFirstColon(host) : proxyhost;
    client_->OnConnect = [this](ttcpipclient&, SOCKET) {
        ++depth_;
        Connected();
        --depth_;
    };
    client_->OnRead = [this](ttcpipclient&, SOCKET) {
        ++depth_;
        Read();
        --depth_;
    };
    client_->OnDisconnect = [this](ttcpipclient&, SOCKET) {
        ++depth_;
        Closed();
        --depth_;
    };
    // A connection that is refused or cannot be made ends at once: no response.
    client_->OnError = [this](tcustomwsocket&, int, const std::string&) {
        if (state == connecting) {
            ++depth_;
            Failed();
            --depth_;
        }
    };
    if (!targetfile.empty())
        ForceFolders(ExtractFolder(targetfile));
    Log("[ Request for " + host + " (Port " + port + ") ]\r\n\r\n");
    Trace(kRequestStart);
    ++depth_;
    const bool started = client_ && client_->Connect();
    --depth_;
    Trace(kRequestDone);
    if (!started && !closed_)
        Closed();
    return started;
}

void thttpdownloader::Failed()
{
    if (closed_)
        return;
    // The client closes its socket and runs the close steps when it had begun connecting.
    ttcpipclient* const client = client_.get();
    if (client)
        client->Disconnect();
    // The close steps may have started the next download (from `ondisconnect`): that one goes on.
    if (!closed_ && client_.get() == client)
        Closed();
}

void thttpdownloader::Connected()
{
    if (!client_)
        return;
    state = requestsent;
    timeoutcount = TimeoutSeconds;
    const bool proxied = !proxyhost.empty();
    const std::string h = HeaderValue(host);
    const std::string p = HeaderValue(path);
    std::string request;
    const auto line = [&](const std::string& text, const std::string& logged) {
        request += text + "\r\n";
        requestlines.Add(logged);
    };
    const auto plain = [&](const std::string& text) { line(text, text); };
    plain(proxied ? "GET http://" + h + p + " HTTP/1.0" : "GET " + p + " HTTP/1.0");
    plain("Host: " + BeforeFirstColon(h));
    plain(referer.empty() ? "Referer: http://" + h + p : "Referer: " + HeaderValue(referer));
    plain("User-Agent: " + HeaderValue(useragent));
    plain("Accept: */*");
    if (nocache)
        plain("Pragma: no-cache");
    plain("Connection: close");
    if (proxied && !proxyusername.empty())
        line("Proxy-Authorization: Basic " + Base64Encode(proxyusername + ":" + proxypassword),
             "Proxy-Authorization: Basic");
    request += "\r\n";
    client_->SendText(request);
    if (onconnect)
        onconnect(*this);
}

void thttpdownloader::Read()
{
    if (!client_)
        return;
    state = receiving;
    timeoutcount = TimeoutSeconds;
    // A server that keeps sending makes progress for ever: the deadline ends it all the same.
    if (PastDeadline()) {
        expired = true;
        Failed();
        return;
    }
    // What has arrived, in large reads, up to a bound per notification (the system notifies again
    // while bytes wait); a read that would wait or fails ends the round, and an error is left to
    // the close notification.
    static char buffer[ReadSize];
    ttcpipclient* const client = client_.get();
    const SOCKET s = client->Socket();
    size_t taken = 0;
    // Until this download ends (a download started from its end has a client of its own).
    while (client_.get() == client && !closed_ && taken < ReadBound) {
        const int n = recv(s, buffer, int(sizeof buffer), 0);
        if (n <= 0)
            break;
        taken += size_t(n);
        Consume(std::string(buffer, size_t(n)));
    }
    if (ondata)
        ondata(*this);
}

void thttpdownloader::Consume(const std::string& bytes)
{
    pendingdata += bytes;
    if (!headercomplete) {
        const size_t from = headerscan_ >= 3 ? headerscan_ - 3 : 0;
        const size_t end = pendingdata.find("\r\n\r\n", from);
        if (end == std::string::npos || end > HeaderLimit) {
            headerscan_ = pendingdata.size();
            if (pendingdata.size() > HeaderLimit) {
                // An endless header: the download ends without a response.
                pendingdata.clear();
                headerscan_ = 0;
                if (client_ && !closed_) {
                    ttcpipclient* client = client_.get();
                    client->Disconnect();
                }
            }
            return;
        }
        const std::string header = pendingdata.substr(0, end);
        pendingdata.erase(0, end + 4);
        headercomplete = true;
        size_t p = 0;
        for (;;) {
            const size_t q = header.find("\r\n", p);
            responselines.Add(header.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (q == std::string::npos)
                break;
            p = q + 2;
        }
    }
    if (!statusseen_) {
        statusseen_ = true;
        status = responselines.Count() > 0 ? StatusOf(responselines[0]) : "000";
        // Nothing of another answer's body is kept, and a redirection's target is in its
        // header: the connection ends here, however long the body would go on.
        if (!(status >= "200" && status <= "206")) {
            pendingdata.clear();
            Failed();
            return;
        }
        success = true;
        bodystarted = true;
        for (int32_t i = 1; i < responselines.Count(); ++i) {
            const std::string& l = responselines[i];
            if (!StartsWithIgnoreCase(l, "content-length:"))
                continue;
            int64_t n = 0;
            bool digits = false;
            size_t k = 15;
            while (k < l.size() && (l[k] == ' ' || l[k] == '\t'))
                ++k;
            for (; k < l.size() && l[k] >= '0' && l[k] <= '9' && n < (int64_t(1) << 50); ++k) {
                n = n * 10 + (l[k] - '0');
                digits = true;
            }
            if (digits)
                contentlength_ = n;
        }
        // A body announced larger than this use takes is not begun.
        if (contentlength_ > bodylimit) {
            overlong = true;
            pendingdata.clear();
            Failed();
            return;
        }
        if (!targetfile.empty()) {
            const HANDLE h = CreateFileA(targetfile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                file_ = h;
                created_ = true;
            } else {
                writefailed_ = true;
            }
        }
    }
    if (success && !overlong) {
        // The body ends at its declared length, else at this use's limit; what comes beyond
        // either is not written, and the download fails.
        const int64_t end = contentlength_ >= 0 ? contentlength_ : bodylimit;
        const int64_t room = std::max<int64_t>(end - bodybytes_, 0);
        size_t take = pendingdata.size();
        if (int64_t(take) > room) {
            overlong = true;
            take = size_t(room);
        }
        bodybytes_ += int64_t(take);
        if (!targetfile.empty() && take > 0) {
            writebuffer_.append(pendingdata, 0, take);
            if (writebuffer_.size() >= WriteChunk)
                FlushBody();
        }
        pendingdata.clear();
        if (overlong)
            Failed();
        else if (contentlength_ >= 0 && bodybytes_ == contentlength_)
            BodyComplete();
        return;
    }
    // Without a success status nothing is written, and nothing needs keeping.
    pendingdata.clear();
}

void thttpdownloader::BodyComplete()
{
    if (closed_ || !client_)
        return;
    // A byte already waiting past the declared end: the server sends more than it announced.
    char extra = 0;
    if (recv(client_->Socket(), &extra, 1, MSG_PEEK) > 0)
        overlong = true;
    Failed();
}

bool thttpdownloader::PastDeadline() const
{
    return uint32_t(GetTickCount()) - starttick_ >= deadlinems;
}

bool thttpdownloader::FlushBody()
{
    const std::string bytes = std::move(writebuffer_);
    writebuffer_.clear();
    if (targetfile.empty() || bytes.empty())
        return true;
    if (!file_) {
        writefailed_ = true;
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(static_cast<HANDLE>(file_), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            writefailed_ = true;
            return false;
        }
        done += written;
    }
    return true;
}

void thttpdownloader::CloseTarget()
{
    if (!file_)
        return;
    const HANDLE h = static_cast<HANDLE>(file_);
    file_ = nullptr;
    if (!FlushFileBuffers(h))
        writefailed_ = true;
    if (!CloseHandle(h))
        writefailed_ = true;
}

void thttpdownloader::DeleteCreatedTarget()
{
    writebuffer_.clear();
    CloseTarget();
    if (created_ && !targetfile.empty())
        DeleteFileA(targetfile.c_str());
    created_ = false;
}

void thttpdownloader::Closed()
{
    if (closed_)
        return;
    closed_ = true;
    // What the close drained goes through the same steps as a read: it may finish the header.
    if (client_ && !client_->receiveddata.empty()) {
        const std::string drained = std::move(client_->receiveddata);
        client_->receiveddata.clear();
        Consume(drained);
    }
    if (responselines.Count() > 0)
        status = StatusOf(responselines[0]);
    const bool started = bodystarted;
    FlushBody();
    truncated = started && !overlong && contentlength_ >= 0 && bodybytes_ < contentlength_;
    CloseTarget();
    success = started && status[0] == '2' && !writefailed_ && !truncated && !overlong && !expired;
    if (!success)
        DeleteCreatedTarget();

    if (status == "302") {
        std::string location;
        bool found = false;
        for (int32_t i = 1; i < responselines.Count() && !found; ++i) {
            if (StartsWithIgnoreCase(responselines[i], "location:")) {
                location = responselines[i].substr(9);
                while (!location.empty() && (location[0] == ' ' || location[0] == '\t'))
                    location.erase(0, 1);
                found = true;
            }
        }
        if (found) {
            const taddress target = ParseLocation(location);
            host = target.port == "80" ? target.host : target.host + ":" + target.port;
            path = target.path;
            // Through a proxy the connection stays with the proxy's port.
            if (proxyhost.empty())
                port = target.port;
        } else {
            host.clear();
            path.clear();
        }
    }

    if (status != "000") {
        std::string text;
        for (int32_t i = 0; i < requestlines.Count(); ++i)
            text += requestlines[i] + "\r\n";
        text += "\r\n";
        for (int32_t i = 0; i < responselines.Count(); ++i)
            text += responselines[i] + "\r\n";
        Log(text + "\r\n");
    } else {
        Log("No Route.\r\n");
    }
    state = idle;
    Retire();
    if (ondisconnect)
        ondisconnect(*this);
}

thttpdownloader::taddress thttpdownloader::ParseLocation(const std::string& location)
{
    taddress a;
    const size_t slashes = location.find("//");
    const std::string rest = slashes == std::string::npos ? location : location.substr(slashes + 2);
    const size_t slash = rest.find('/');
    const std::string authority = slash == std::string::npos ? rest : rest.substr(0, slash);
    a.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t colon = authority.find(':');
    a.host = HeaderValue(authority.substr(0, colon));
    a.port = colon == std::string::npos ? "80" : HeaderValue(authority.substr(colon + 1));
    if (a.port.empty())
        a.port = "80";
    a.path = HeaderValue(a.path);
    return a;
}

void thttpdownloader::Wait(const std::function<bool()>& quitting)
{
    while (state != idle) {
        if (quitting ? quitting() : Application().Quitting()) {
            quitseen = true;
            Abort();
            break;
        }
        if (PastDeadline()) {
            expired = true;
            Abort();
            break;
        }
        MSG msg;
        // Rest only when no message waits: a notification already queued is handled at once.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        bool quit = false;
        while (state != idle && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                quit = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (quit) {
            quitseen = true;
            Abort();
            break;
        }
    }
    Reap();
}

void thttpdownloader::Abort()
{
    // Nothing runs: a finished download (and its file) stays as it is.
    if (state == idle && !client_)
        return;
    if (client_ && !closed_) {
        ++depth_;
        ttcpipclient* client = client_.get();
        client->Disconnect();
        --depth_;
        if (!closed_)
            Closed();
    }
    Retire();
    state = idle;
    success = false;
    DeleteCreatedTarget();
    Reap();
}

bool thttpdownloader::Fetch(const std::function<void()>& started, const std::function<bool()>& quitting)
{
    int redirects = 0;
    uint32_t first = 0;
    for (;;) {
        if (!Start())
            return false;
        // The deadline counts from the first start: redirections share it.
        if (redirects == 0)
            first = starttick_;
        else
            starttick_ = first;
        if (started)
            started();
        Wait(quitting);
        if (expired || status != "302" || redirects >= RedirectLimit || (quitting ? quitting() : Application().Quitting()))
            break;
        ++redirects;
    }
    return success;
}
