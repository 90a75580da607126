#pragma once
// The socket layer: Winsock 1.1 with window-message notification. Every socket reports to a
// hidden window of its own object, so everything runs on the GUI thread but the client's name
// lookups (see ttcpipclient). `tcustomwsocket` starts Winsock, sends, receives and closes
// sockets after draining them; `ttcpipclient` is the asynchronous TCP client and `ttcpipserver`
// the listening server with its accepted clients. Failures never throw: they go to SocketError (a "debug.log" line).
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "foundation/tstringlistex.h"

// Socket handles closed exactly once.
struct tsockettraits {
    using handle_type = SOCKET;
    static handle_type none() { return INVALID_SOCKET; }
    static void close(handle_type s) { closesocket(s); }
};
using tsocket = towner<tsockettraits>;

// A hidden message-only window whose messages go to one handler; destroyed with its object.
class tnotifywindow {
public:
    using handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
    explicit tnotifywindow(handler proc);
    ~tnotifywindow();
    tnotifywindow(const tnotifywindow&) = delete;
    tnotifywindow& operator=(const tnotifywindow&) = delete;
    HWND Handle() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    handler proc_;
    HWND window_ = nullptr;
};

// The host's own name looked up: the dotted form of its first address ("" when the lookup finds
// nothing), and the Winsock error of a failed host-name query (else 0). It needs no socket object,
// so it may run on any thread once Winsock is started.
struct tlocaladdress {
    int error = 0;
    std::string address;
};
tlocaladdress LookUpLocalAddress();

class tcustomwsocket {
public:
    // The socket notification message of every notification window.
    static constexpr UINT NotifyMessage = WM_USER + 1;
    // Closing reads at most this much of what the peer still sends, then closes all the same.
    static constexpr size_t DrainLimit = 65536;
    static constexpr int SendRetries = 100;
    static constexpr int ReceiveSize = 1072;

    enum State : uint8_t { none = 0, ready = 1, connected = 2, listening = 3, connecting = 4 };

    tcustomwsocket();
    virtual ~tcustomwsocket();
    tcustomwsocket(const tcustomwsocket&) = delete;
    tcustomwsocket& operator=(const tcustomwsocket&) = delete;

    bool ListenAddress(const std::string& port, sockaddr_in& address);
    static std::string AddressText(const sockaddr_in& address);
    std::string LocalAddress();
    void SendData(SOCKET s, int flags, const std::string& text);
    std::string ReceiveData(SOCKET s, int flags);
    // Cancels the notifications, shuts the sending side, drains what the peer still sends (at
    // most DrainLimit bytes, kept in `receiveddata`) and closes the handle, whatever failed
    // before; `s` becomes INVALID_SOCKET when the close succeeded.
    void CloseSocket(SOCKET& s, HWND window);
    void SocketError(int code);
    std::string ErrorText() const { return ErrorTextOf(lasterror); }
    static std::string ErrorTextOf(int code);

    std::string versiontext, description, systemstatus;
    int32_t maxsockets = 0;
    int32_t maxdatagram = 0;
    int32_t protocol = 0;
    int32_t sockettype = 3;
    uint8_t state = none;
    int32_t lasterror = 0;
    std::function<void(tcustomwsocket& sender, int code, const std::string& text)> OnError;
    std::string receiveddata;

    SOCKET Socket() const { return socket_; }

protected:
    // The object's own socket (the connection or the listening socket).
    SOCKET socket_ = INVALID_SOCKET;

private:
    bool started_ = false;
};

// The accepted client sockets of a server.
class TClientList {
public:
    int32_t Count() const { return static_cast<int32_t>(sockets_.size()); }
    SOCKET Get(int32_t i) const { return sockets_[static_cast<size_t>(i)]; }
    bool Add(SOCKET s);
    void Remove(SOCKET s);
    bool Contains(SOCKET s) const;
    void Clear() { sockets_.clear(); }

private:
    std::vector<SOCKET> sockets_;
};

// Connect looks a host name up on a thread of its own, so that a resolver that is slow or never
// answers holds no window: the client stays `connecting` meanwhile, its owner's wait goes on
// pumping and counting its deadline, and the connection begins when the address comes back (a
// failed lookup reports as a failed resolve did: the error, then the close handler). A dotted
// address needs no lookup and connects at once. A lookup that is given up (Disconnect, the
// client's end) finishes alone: the thread owns its share of what it reads and writes, and the
// answer it posts is ignored.
class ttcpipclient : public tcustomwsocket {
public:
    ttcpipclient();
    ~ttcpipclient() override;

    // False when the port is no port or the connection cannot even be begun; true once it has
    // begun (the name may still be being looked up).
    bool Connect();
    void Disconnect();
    // A host name is being looked up for the connection in hand.
    bool Resolving() const { return lookup_ != nullptr; }
    void SendText(const std::string& text) { SendData(socket_, 0, text); }
    std::string ReceiveText() { return ReceiveData(socket_, 0); }
    HWND Window() const { return window_.Handle(); }

    std::string host, port;
    std::function<void(ttcpipclient&, SOCKET)> OnRead, OnConnect, OnDisconnect;

private:
    struct tlookup;
    // The lookup thread's answer: wParam the lookup's number.
    static constexpr UINT LookupMessage = WM_USER + 2;
    LRESULT WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static DWORD WINAPI LookupThread(void* param);
    bool StartLookup(u_short port);
    void LookedUp();
    // Creates the socket and begins the connection to the address; false (the socket closed,
    // the error reported) when that cannot even begin.
    bool ConnectTo(const sockaddr_in& address);
    std::shared_ptr<tlookup> lookup_;
    tnotifywindow window_;
};

class ttcpipserver : public tcustomwsocket {
public:
    ttcpipserver();
    ~ttcpipserver() override;

    void Listen();
    void Close();
    void SendText(SOCKET s, const std::string& text) { SendData(s, 0, text); }
    std::string ReceiveText(SOCKET s) { return ReceiveData(s, 0); }
    // Ignored for a socket that is not one of the server's clients.
    void CloseClient(SOCKET s);
    std::string PeerAddress(SOCKET s) const;
    void RemoveAddress(SOCKET s);
    bool IsClient(SOCKET s) const { return clients.Contains(s); }
    HWND Window() const { return window_.Handle(); }

    // A backlog of a few connections drops handshakes when many peers connect at once, and they
    // then wait on the system's retransmissions for many seconds: the system's own limit.
    static constexpr int ListenBacklog = SOMAXCONN;

    std::string porttext;
    tstringlistex addresslist;
    TClientList clients;
    std::function<void(ttcpipserver&, SOCKET)> OnRead, OnAccept, OnDisconnect;

private:
    LRESULT WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void AcceptClient(int error);
    tnotifywindow window_;
};
