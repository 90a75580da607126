#pragma once
// The SSTP server component: the TCP listener, the acceptance of a peer, the gathering of a
// request, its time-out and the settings file "profile\sstp.txt". The grammar (one request and
// its reply) is tsstpgrammar's; this adds the sockets and the window side of the choice wait.
#include <future>
#include <memory>
#include <string>

#include "classlib/component.h"
#include "net/sstpgrammar.h"
#include "net/wsocket.h"

class tprofiler;

class tsstpserver : public TComponent, public tsstpgrammar {
public:
    // `programfolder` (with its "\") holds "profile\sstp.txt", the cookie and black lists and
    // the folder "log\".
    explicit tsstpserver(const std::string& programfolder);
    ~tsstpserver() override;

    void SetPort(const std::string& port);
    const std::string& Port() const { return porttext_; }
    // Listens; false when the port could not be taken (held by another program, say), so that
    // the caller may try again later.
    bool StartServer();
    void AcceptPeer(SOCKET s);
    void ClientRead(SOCKET s);
    void Receive(SOCKET s, const std::string& bytes);
    void ClientClosed(SOCKET s);
    void RequestTimeout();

    std::string LogStamp() const override;

    ttcpipserver& listener() { return *listener_; }
    // The host's own address, looked up on a thread of its own from creation (a name lookup can
    // take a while); the first call waits for it.
    const std::string& LocalAddress();
    // The first character's window: a SEND is refused while it is not visible.
    HWND mainwindow = nullptr;
    std::string receivebuffer;
    // The request of the client in service is complete and being handled (a SEND may wait for
    // a choice meanwhile): one request per connection, so its further bytes are read and dropped
    // instead of starting a request inside the first one's wait.
    bool handling = false;
    // A request is in hand, whatever its route (a peer's, or a direct one by window message): the
    // server takes one at a time, so a peer's request that completes meanwhile is refused as busy
    // instead of being handled inside the first one's choice wait.
    bool inhand = false;
    // A direct request (the lines of a WM_COPYDATA message, replies going to `window` unless the
    // request names another) handled under that rule; returns the reply.
    std::string HandleDirect(const tstringlistex& lines, uintptr_t window);

protected:
    void SendReply(intptr_t socket, const std::string& reply) override;
    void CloseClient(intptr_t socket) override;
    bool MainWindowVisible() const override;
    void WaitStep() override;

private:
    std::future<tlocaladdress> addresslookup_;
    std::string localaddress_;
    void Refuse(SOCKET s, const char* line);

    // The address the client in service connected from: its request is judged by it, whatever a
    // direct request handled meanwhile left in `peeraddress`.
    std::string clientaddress_;
    std::string porttext_;
    std::unique_ptr<tprofiler> settings_;
    std::unique_ptr<ttcpipserver> listener_;
};
