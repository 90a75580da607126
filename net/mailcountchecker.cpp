#include "net/mailcountchecker.h"

#include "net/wsocket.h"

#include <windows.h>

#include <algorithm>

tmailcountchecker::tmailcountchecker() = default;

tmailcountchecker::~tmailcountchecker()
{
    if (client_) {
        client_->OnDisconnect = nullptr;
        client_->OnRead = nullptr;
        client_->OnConnect = nullptr;
    }
}

void tmailcountchecker::Retire()
{
    if (client_) {
        client_->OnRead = nullptr;
        client_->OnConnect = nullptr;
        client_->OnDisconnect = nullptr;
        client_->OnError = nullptr;
        retired_ = std::move(client_);
    }
}

bool tmailcountchecker::Start()
{
    retired_.reset();
    if (host.empty())
        return false;
    Retire();
    retired_.reset();
    client_ = std::make_unique<ttcpipclient>();
    state = connecting;
    success = false;
    failed = false;
    expired = false;
    starttick_ = uint32_t(GetTickCount());
    pending_.clear();
    dialogue_.Reset(mode, username, password);
    const size_t colon = host.find(':');
    client_->host = host.substr(0, colon);
    client_->port = colon == std::string::npos ? "110" : host.substr(colon + 1);
    if (client_->port.empty())
        client_->port = "110";
    timeoutcount = TimeoutSeconds;
    client_->OnConnect = [this](ttcpipclient&, SOCKET) {
        state = connected;
        timeoutcount = TimeoutSeconds;
        if (onconnect)
            onconnect(*this);
    };
    client_->OnRead = [this](ttcpipclient&, SOCKET) { Read(); };
    client_->OnDisconnect = [this](ttcpipclient&, SOCKET) { Closed(); };
    // A connection that is refused or cannot be made ends the wait at once: no result, which
    // the owner reports as a time-out.
    client_->OnError = [this](tcustomwsocket&, int, const std::string&) {
        if (state == connecting) {
            Retire();
            state = idle;
        }
    };
    const bool started = client_ && client_->Connect();
    if (!started && state != idle) {
        Retire();
        state = idle;
    }
    return started;
}

bool tmailcountchecker::Quitting() const
{
    // The dialogue sends "QUIT" as it moves to its fifth step (or at once, when it refuses to
    // log in).
    return dialogue_.step >= 4;
}

bool tmailcountchecker::PastDeadline() const
{
    return uint32_t(GetTickCount()) - starttick_ >= deadlinems;
}

void tmailcountchecker::Read()
{
    if (!client_)
        return;
    state = receiving;
    // A peer that keeps sending is not progress by itself: the deadline ends the check all the same.
    if (PastDeadline()) {
        expired = true;
        Abort();
        return;
    }
    // A peer that keeps talking after "QUIT" makes no progress the check needs.
    const bool quitting = Quitting();
    if (quitting)
        timeoutcount = std::min(timeoutcount, QuitGraceSeconds);
    pending_ += client_->ReceiveText();
    const size_t end = pending_.find("\r\n");
    bool over = false;
    if (end != std::string::npos) {
        // A whole line is progress; bytes still short of their line end are not.
        if (!quitting)
            timeoutcount = TimeoutSeconds;
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        const std::string reply = dialogue_.Answer(line);
        if (!reply.empty() && client_)
            client_->SendText(reply + "\r\n");
        // The answer to "QUIT" was the last line the dialogue takes.
        over = quitting;
    }
    over = over || pending_.size() > PendingLimit;
    if (ondata)
        ondata(*this);
    // The close steps run here: the result is the dialogue's as it stands.
    if (over && client_)
        client_->Disconnect();
}

void tmailcountchecker::Closed()
{
    success = dialogue_.Succeeded();
    // A connection that never came up (the name did not resolve) has no result: a time-out.
    failed = !success && state != connecting;
    state = idle;
    if (ondisconnect)
        ondisconnect(*this);
    Retire();
}

void tmailcountchecker::Wait(const std::function<bool()>& quitting)
{
    while (state != idle) {
        if (quitting && quitting()) {
            Abort();
            break;
        }
        if (PastDeadline()) {
            Abort();
            expired = true;
            break;
        }
        // At most a millisecond's rest, ended early by the socket's notification.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                Abort();
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    retired_.reset();
}

void tmailcountchecker::Abort()
{
    if (client_)
        client_->Disconnect();
    Retire();
    state = idle;
    success = false;
    failed = false;
}

bool tmailcountchecker::CountRanOut()
{
    if (!Quitting() || !client_ || state == idle) {
        Abort();
        return false;
    }
    client_->Disconnect();
    // A client that could not close its socket ran no close steps: the dialogue's result stands.
    if (state != idle)
        Closed();
    return true;
}
