/*
 * Wraps Winsock for window-message driven TCP: a hidden message-only window per object receives
 * socket notifications chosen through WSAAsyncSelect and routes them to the object's WndProc,
 * which calls the owner's OnRead, OnConnect, OnAccept and OnDisconnect handlers. tcustomwsocket
 * keeps Winsock started for the object's lifetime and holds the shared helpers: port parsing,
 * graceful closing with a drain, and error reporting. ttcpipclient connects either to a dotted
 * address at once or after a name lookup on its own thread, whose answer returns as a posted
 * message checked against the lookup in hand. ttcpipserver listens, accepts peers into its client
 * list, and records each peer's address as a "socket,address" line so handlers can ask for it
 * later.
 */
#include "net/wsocket.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "foundation/filehelpers.h"
#include "foundation/texthelpers.h"

namespace {

// Trace lines of "debug.log" (Shift_JIS).
const char kResolveStart[] = "\x83h\x83\x81\x83" "C\x83\x93<-->IP\x95\xcf\x8a\xb7\x82\xa8\x82\xe6\x82\xd1IP\x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v\x8aJ\x8en";
const char kResolveDone[] = "\x83h\x83\x81\x83" "C\x83\x93<-->IP\x95\xcf\x8a\xb7\x82\xa8\x82\xe6\x82\xd1IP\x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v\x8a\xae\x97\xb9";
const char kSockaddrStart[] = "\x90\xda\x91\xb1\x90\xe6\x8f\xee\x95\xf1 (sockaddr) \x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v\x8aJ\x8en";
const char kSockaddrDone[] = "\x90\xda\x91\xb1\x90\xe6\x8f\xee\x95\xf1 (sockaddr) \x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v\x8a\xae\x97\xb9";
const char kSocketStart[] = "\x83\x5c\x83P\x83" "b\x83g\x8d\xec\x90\xac\x8aJ\x8en";
const char kSocketDone[] = "\x83\x5c\x83P\x83" "b\x83g\x8d\xec\x90\xac\x8a\xae\x97\xb9";
const char kWindowStart[] = "\x83" "E\x83" "C\x83\x93\x83h\x83" "E\x83n\x83\x93\x83h\x83\x89\x8d\xec\x90\xac\x8aJ\x8en";
const char kWindowDone[] = "\x83" "E\x83" "C\x83\x93\x83h\x83" "E\x83n\x83\x93\x83h\x83\x89\x8d\xec\x90\xac\x8a\xae\x97\xb9";
const char kOptionStart[] = "\x83\x5c\x83P\x83" "b\x83g\x83I\x83v\x83V\x83\x87\x83\x93\x90\xdd\x92\xe8\x8aJ\x8en";
const char kOptionDone[] = "\x83I\x83v\x83V\x83\x87\x83\x93\x90\xdd\x92\xe8\x8a\xae\x97\xb9";
const char kConnectStart[] = "\x83R\x83l\x83N\x83g\x8aJ\x8en";
const char kConnectDone[] = "\x83R\x83l\x83N\x83g\x8a\xae\x97\xb9";
const char kSocketError[] = "\x83\x5c\x83P\x83" "b\x83g\x83G\x83\x89\x81[ [ ";

const char kWindowClass[] = "velmorsocketwindow";

// The trace goes to "debug.log"; a log that cannot be written loses the line.
void Trace(const std::string& line)
{
    // Trace runs inside socket error paths that window procedures reach, so any exception from the
    // log write is swallowed here rather than escaping through a window procedure.
    try {
        DebugLog(line);
    } catch (...) {
    }
}

// Accepts one to five decimal digits only, no sign or spaces, and stores the result in network
// byte order, ready for sin_port. "9801" gives 9801; "65536" passes the length test but fails the
// range test; "123456" fails the length test.
bool PortNumber(const std::string& text, u_short& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535)
        return false;
    // The value is already proven to be at most 65535, so the narrowing cast loses nothing.
    port = htons(static_cast<u_short>(value));
    return true;
}

struct terrortext {
    int code;
    const char* text;
};

// Searched linearly by ErrorTextOf; a code absent from the table falls through to a generic text.
const terrortext kErrors[] = {
    {10004, "Interrupted system call"}, {10009, "Bad file number"}, {10013, "Permission denied"},
    {10014, "Bad address"}, {10022, "Invalid argument"}, {10024, "Too many open files"},
    {10035, "Operation would block"}, {10036, "Operation now in progress"},
    {10037, "Operation already in progress"}, {10038, "Socket operation on nonsocket"},
    {10039, "Destination address required"}, {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"}, {10042, "Protocol not available"},
    {10043, "Protocol not supported"}, {10044, "Socket not supported"},
    {10045, "Operation not supported on socket"}, {10046, "Protocol family not supported"},
    {10047, "Address family not supported"}, {10048, "Address already in use"},
    {10049, "Can't assign requested address"}, {10050, "Network is down"}, {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"}, {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"}, {10055, "No buffer space available"},
    {10056, "Socket is already connected"}, {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"}, {10059, "Too many references:can't splice"},
    {10060, "Connection timed out"}, {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"}, {10063, "File name is too long"}, {10064, "Host is down"},
    {10065, "No route to host"}, {10066, "Directory is not empty"}, {10067, "Too many processes"},
    {10068, "Too many users"}, {10069, "Disk quota exceeded"}, {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"}, {10091, "Network subsystem is unusable"},
    {10092, "Winsock DLL cannot support this application"}, {10093, "Winsock not initialized"},
    {11001, "Host not found"}, {11002, "Non authoritative - host not found"}, {11003, "Non recoverable error"},
    {11004, "Valid name, no data record of requested type"},
};

}  // namespace

tnotifywindow::tnotifywindow(handler proc) : proc_(std::move(proc))
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    // The class is registered only once per module, so every later notify window reuses it. A
    // failed RegisterClassA is not checked here; it shows up as a null window_.
    if (!GetClassInfoA(instance, kWindowClass, &wc)) {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);
    }
    // HWND_MESSAGE creates a message-only window, which is never shown and takes no broadcasts.
    // `this` travels as the create parameter so that Procedure can bind the window to this object.
    window_ = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

tnotifywindow::~tnotifywindow()
{
    if (window_) {
        // The back pointer is cleared before DestroyWindow, so the messages that destruction still
        // sends go to DefWindowProcA instead of to a handler of an object that is being torn down.
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK tnotifywindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // WM_NCCREATE comes before CreateWindowExA returns, which is the first moment the object
    // pointer can be stored. Messages that arrive before it find a null user-data slot and get
    // default handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<tnotifywindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && self->proc_ && message != WM_NCCREATE)
        return self->proc_(window, message, wparam, lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

tcustomwsocket::tcustomwsocket()
{
    WSADATA data{};
    // The destructor calls WSACleanup only when this succeeded, because started_ is set only on
    // this path; each successful start is paired with exactly one cleanup.
    lasterror = WSAStartup(MAKEWORD(1, 1), &data);
    if (lasterror != 0) {
        SocketError(lasterror);
        return;
    }
    started_ = true;
    state = ready;
    versiontext = std::to_string(HIBYTE(data.wVersion)) + "." + std::to_string(LOBYTE(data.wVersion));
    // Winsock 2 leaves these out; they are read only for the version 1 structure's sake.
    description = data.szDescription;
    systemstatus = data.szSystemStatus;
    maxsockets = data.iMaxSockets;
    maxdatagram = data.iMaxUdpDg;
}

tcustomwsocket::~tcustomwsocket()
{
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
    if (started_ && WSACleanup() != 0)
        SocketError(WSAGetLastError());
}

bool tcustomwsocket::ListenAddress(const std::string& port, sockaddr_in& address)
{
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port text is first tried as a service name for this protocol, and only then parsed as a
    // number. An unknown protocol number fails the whole lookup, even for a numeric port.
    const protoent* proto = getprotobynumber(protocol);
    if (!proto)
        return false;
    if (const servent* service = getservbyname(port.c_str(), proto->p_name)) {
        // s_port is already in network byte order, so it is stored without htons.
        address.sin_port = static_cast<u_short>(service->s_port);
        return true;
    }
    return PortNumber(port, address.sin_port);
}

std::string tcustomwsocket::AddressText(const sockaddr_in& address)
{
    const char* text = inet_ntoa(address.sin_addr);
    return text ? text : "";
}

// Touches no object state, so it can run on any thread (the SSTP server runs it through
// std::async). An error is reported only when gethostname fails. A name with no IPv4 address
// returns an empty address and error 0.
tlocaladdress LookUpLocalAddress()
{
    tlocaladdress result;
    char name[128] = {};
    if (gethostname(name, sizeof name) != 0) {
        result.error = WSAGetLastError();
        return result;
    }
    const hostent* entry = gethostbyname(name);
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0] || entry->h_length != 4)
        return result;
    sockaddr_in address{};
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], 4);
    result.address = tcustomwsocket::AddressText(address);
    return result;
}

std::string tcustomwsocket::LocalAddress()
{
    const tlocaladdress found = LookUpLocalAddress();
    if (found.error)
        SocketError(found.error);
    return found.address;
}

// Non-blocking send: partial sends advance `sent` without counting as retries. Only WSAEWOULDBLOCK
// counts, and after SendRetries plus one of those in a row the loop gives up. Any other error is
// reported and ends the send.
void tcustomwsocket::SendData(SOCKET s, int flags, const std::string& text)
{
    if (text.empty())
        return;
    size_t sent = 0;
    int retries = 0;
    while (retries <= SendRetries) {
        // send takes an int length, so each call is capped at 0x7fffffff bytes; a larger text goes
        // out in several calls.
        const int chunk = static_cast<int>(std::min<size_t>(text.size() - sent, 0x7fffffff));
        const int result = send(s, text.data() + sent, chunk, flags);
        if (result == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK) {
                SocketError(error);
                return;
            }
            ++retries;
            continue;
        }
        sent += static_cast<size_t>(result);
        if (sent >= text.size())
            return;
    }
}

// One recv of at most ReceiveSize bytes. Would-block, an error, and a closed peer (result 0) all
// yield an empty string, and only a real error is reported.
std::string tcustomwsocket::ReceiveData(SOCKET s, int flags)
{
    char buffer[ReceiveSize];
    const int result = recv(s, buffer, ReceiveSize, flags);
    if (result == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK)
            SocketError(error);
        return std::string();
    }
    return std::string(buffer, static_cast<size_t>(result));
}

// Order matters: notifications are switched off first so that the close raises no further messages
// for this socket; SD_SEND then ends our side; the drain collects what the peer already sent, up
// to about DrainLimit, into receiveddata.
void tcustomwsocket::CloseSocket(SOCKET& s, HWND window)
{
    if (s == INVALID_SOCKET)
        return;
    if (WSAAsyncSelect(s, window, 0, 0) == SOCKET_ERROR)
        SocketError(WSAGetLastError());
    if (shutdown(s, SD_SEND) == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error != WSAENOTCONN)
            SocketError(error);
    }
    receiveddata.clear();
    // The socket is non-blocking: the drain stops at the first receive that would wait.
    char buffer[ReceiveSize];
    while (receiveddata.size() < DrainLimit) {
        const int result = recv(s, buffer, ReceiveSize, 0);
        if (result <= 0)
            break;
        receiveddata.append(buffer, static_cast<size_t>(result));
    }
    // `s` becomes INVALID_SOCKET only when closesocket succeeds. Callers test that value to decide
    // whether they may return to the ready state.
    if (closesocket(s) == SOCKET_ERROR)
        SocketError(WSAGetLastError());
    else
        s = INVALID_SOCKET;
}

// The owner's OnError handler runs before the trace line is written, and lasterror already holds
// the code while the handler runs.
void tcustomwsocket::SocketError(int code)
{
    lasterror = code;
    const std::string text = ErrorTextOf(code);
    if (OnError)
        OnError(*this, code, text);
    Trace(kSocketError + text + " ] ");
}

// StartLookup also passes a GetLastError code from CreateThread through here, so such a code
// usually maps to "Not a Winsock error".
std::string tcustomwsocket::ErrorTextOf(int code)
{
    for (const terrortext& e : kErrors)
        if (e.code == code)
            return e.text;
    return "Not a Winsock error";
}

bool TClientList::Add(SOCKET s)
{
    // Duplicates are not checked. Remove deletes only the first match.
    sockets_.push_back(s);
    return true;
}

void TClientList::Remove(SOCKET s)
{
    const auto it = std::find(sockets_.begin(), sockets_.end(), s);
    if (it != sockets_.end())
        sockets_.erase(it);
}

bool TClientList::Contains(SOCKET s) const
{
    return std::find(sockets_.begin(), sockets_.end(), s) != sockets_.end();
}

// The TCP client.

ttcpipclient::ttcpipclient()
    : window_([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WndProc(w, m, wp, lp); })
{
    protocol = IPPROTO_TCP;
    sockettype = SOCK_STREAM;
}

ttcpipclient::~ttcpipclient()
{
    OnDisconnect = nullptr;
    Disconnect();
}

// What a lookup thread shares with its client: the client may give it up and go at any time,
// so the thread holds a share of its own and touches nothing else but the window it posts to (a
// window already destroyed takes no post).
struct ttcpipclient::tlookup {
    // Taken from the global counter before the thread starts. WndProc compares it with the posted
    // wParam so that an answer meant for an earlier lookup is ignored.
    uint32_t number = 0;
    std::string host;
    u_short port = 0;
    HWND window = nullptr;
    // Written by the thread before `done`.
    in_addr address{};
    int error = 0;
    std::atomic<bool> done{false};
};

namespace {

std::atomic<uint32_t> lookupnumbers{0};

}  // namespace

// Runs without touching the client. The tlookup outlives whichever side ends last, because both
// the client and this thread hold a shared_ptr to it.
DWORD WINAPI ttcpipclient::LookupThread(void* param)
{
    // The client's share was copied for the thread: it is the thread's until it ends.
    const std::unique_ptr<std::shared_ptr<ttcpipclient::tlookup>> own(
        static_cast<std::shared_ptr<ttcpipclient::tlookup>*>(param));
    ttcpipclient::tlookup& lookup = **own;
    // Winsock stays started for the thread even when its client's object ends meanwhile.
    WSADATA data{};
    // The thread starts Winsock for itself, so name resolution keeps working even if the client's
    // object, and with it its own WSAStartup count, goes away meanwhile.
    const int started = WSAStartup(MAKEWORD(2, 2), &data);
    if (started != 0) {
        lookup.error = started;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        const int result = getaddrinfo(lookup.host.c_str(), nullptr, &hints, &found);
        // The error is preset to WSAHOST_NOT_FOUND after a successful call, so a host that
        // resolves to no usable IPv4 entry still ends as a failure. A matching entry clears it to
        // 0.
        lookup.error = result != 0 ? result : WSAHOST_NOT_FOUND;
        for (const addrinfo* a = result == 0 ? found : nullptr; a; a = a->ai_next) {
            if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
                lookup.address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
                lookup.error = 0;
                break;
            }
        }
        if (found)
            freeaddrinfo(found);
        WSACleanup();
    }
    // The release store publishes address and error before `done`. WndProc reads `done` with
    // acquire before LookedUp reads those two fields.
    lookup.done.store(true, std::memory_order_release);
    // If the window was already destroyed, the post is simply lost. The thread still ends and
    // drops its share.
    PostMessageA(lookup.window, LookupMessage, lookup.number, 0);
    return 0;
}

bool ttcpipclient::Connect()
{
    // Only a ready client connects: a lookup or connection already under way, or a failed Winsock
    // start (state not ready), returns false without calling any handler.
    if (state != ready)
        return false;
    Trace(kSockaddrStart);
    u_short portnumber = 0;
    if (!PortNumber(port, portnumber)) {
        if (OnDisconnect)
            OnDisconnect(*this, INVALID_SOCKET);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = portnumber;
    const unsigned long dotted = inet_addr(host.c_str());
    if (dotted == INADDR_NONE && host != "255.255.255.255")
        return StartLookup(portnumber);
    address.sin_addr.s_addr = dotted;
    Trace(kSockaddrDone);
    return ConnectTo(address);
}

bool ttcpipclient::StartLookup(u_short portnumber)
{
    Trace(kResolveStart);
    auto lookup = std::make_shared<tlookup>();
    lookup->number = ++lookupnumbers;
    lookup->host = host;
    lookup->window = window_.Handle();
    lookup->port = portnumber;
    // The heap copy is handed to the thread, which takes ownership of it. If the thread cannot be
    // created it is deleted here, since nobody else would free it.
    auto* share = new std::shared_ptr<tlookup>(lookup);
    const HANDLE thread = CreateThread(nullptr, 0, LookupThread, share, 0, nullptr);
    if (!thread) {
        const int error = int(GetLastError());
        delete share;
        SocketError(error);
        if (OnDisconnect)
            OnDisconnect(*this, INVALID_SOCKET);
        return false;
    }
    // The thread is never joined, so its handle is closed at once; it ends on its own.
    CloseHandle(thread);
    lookup_ = std::move(lookup);
    // The connecting state lets Disconnect give up the lookup and lets WndProc accept its answer;
    // Connect refuses in this state.
    state = connecting;
    return true;
}

void ttcpipclient::LookedUp()
{
    // lookup_ is emptied first, so a second copy of the answer, or a handler that reconnects,
    // finds no lookup in hand.
    const std::shared_ptr<tlookup> lookup = std::move(lookup_);
    lookup_.reset();
    // State goes back to ready so that ConnectTo failing, or the handler calling Connect again,
    // starts from a clean state.
    state = ready;
    if (lookup->error != 0) {
        // The error, then the close handler: the error's handler may take the handlers away (a
        // retired client), the close handler may free this client, so nothing of it is touched
        // after that.
        SocketError(lookup->error);
        if (OnDisconnect) {
            // The handler is copied before the call, because it may clear OnDisconnect or destroy
            // this client while it runs.
            const auto handler = OnDisconnect;
            handler(*this, INVALID_SOCKET);
        }
        return;
    }
    Trace(kResolveDone);
    Trace(kSockaddrDone);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = lookup->port;
    address.sin_addr = lookup->address;
    if (!ConnectTo(address) && OnDisconnect) {
        const auto handler = OnDisconnect;
        handler(*this, INVALID_SOCKET);
    }
}

bool ttcpipclient::ConnectTo(const sockaddr_in& address)
{
    Trace(kSocketStart);
    // Protocol 0 lets Winsock pick the default for sockettype, TCP for SOCK_STREAM.
    socket_ = socket(AF_INET, sockettype, 0);
    if (socket_ == INVALID_SOCKET) {
        SocketError(WSAGetLastError());
        return false;
    }
    Trace(kSocketDone);
    const auto fail = [this] {
        SocketError(WSAGetLastError());
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return false;
    };
    Trace(kWindowStart);
    // WSAAsyncSelect also makes the socket non-blocking, which is why connect below normally ends
    // with WSAEWOULDBLOCK and finishes later as an FD_CONNECT notification.
    if (WSAAsyncSelect(socket_, window_.Handle(), NotifyMessage, FD_READ | FD_CONNECT | FD_CLOSE) == SOCKET_ERROR)
        return fail();
    Trace(kWindowDone);
    Trace(kOptionStart);
    const BOOL on = TRUE;
    // SO_OOBINLINE delivers out-of-band bytes in the normal stream, so OnRead sees them through
    // ReceiveData.
    if (setsockopt(socket_, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR)
        return fail();
    Trace(kOptionDone);
    Trace(kConnectStart);
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        return fail();
    Trace(kConnectDone);
    state = connecting;
    return true;
}

void ttcpipclient::Disconnect()
{
    // Nothing is connecting or connected in these states, so no handler is called.
    if (state == none || state == ready)
        return;
    // A lookup under way is given up: its thread ends alone and its answer is ignored.
    lookup_.reset();
    CloseSocket(socket_, window_.Handle());
    // If closesocket failed, the socket stays set and the state is kept.
    if (socket_ == INVALID_SOCKET)
        state = ready;
    // The handler may free this client: nothing of it is touched afterwards.
    if (OnDisconnect) {
        const auto handler = OnDisconnect;
        // The handler receives INVALID_SOCKET after a successful close, or the socket that could
        // not be closed.
        handler(*this, socket_);
    }
}

LRESULT ttcpipclient::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == LookupMessage) {
        // Only the answer of the lookup in hand; one given up, or of an earlier connection, is stale.
        if (lookup_ && state == connecting && wparam == lookup_->number &&
            lookup_->done.load(std::memory_order_acquire))
            LookedUp();
        return 0;
    }
    if (message != NotifyMessage)
        return DefWindowProcA(window, message, wparam, lparam);
    const SOCKET s = static_cast<SOCKET>(wparam);
    // Notifications of an earlier connection are stale.
    if (state == ready || state == none || s != socket_)
        return 0;
    const int event = WSAGETSELECTEVENT(lparam);
    const int error = WSAGETSELECTERROR(lparam);
    switch (event) {
    case FD_READ:
        if (error)
            SocketError(error);
        else if (OnRead)
            OnRead(*this, s);
        break;
    case FD_CONNECT:
        if (error) {
            SocketError(error);
            break;
        }
        // Once connected, FD_CONNECT is dropped from the selection and only reads and closes are
        // watched.
        if (WSAAsyncSelect(socket_, window_.Handle(), NotifyMessage, FD_READ | FD_CLOSE) == SOCKET_ERROR) {
            SocketError(WSAGetLastError());
            break;
        }
        state = connected;
        if (OnConnect)
            OnConnect(*this, s);
        break;
    case FD_CLOSE:
        // WSAENETDOWN is only reported; the client stays in its state and no disconnect handler
        // runs.
        if (error == WSAENETDOWN)
            SocketError(error);
        else
            Disconnect();
        break;
    default:
        if (error)
            SocketError(error);
        break;
    }
    return 0;
}

// The TCP server.

ttcpipserver::ttcpipserver()
    : window_([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WndProc(w, m, wp, lp); })
{
    protocol = IPPROTO_TCP;
    sockettype = SOCK_STREAM;
}

ttcpipserver::~ttcpipserver()
{
    Close();
}

void ttcpipserver::Listen()
{
    if (state != ready)
        return;
    sockaddr_in address{};
    // A port text that is neither a known service nor a valid number leaves the server ready, and
    // no error is reported.
    if (!ListenAddress(porttext, address))
        return;
    socket_ = socket(AF_INET, sockettype, 0);
    if (socket_ == INVALID_SOCKET) {
        SocketError(WSAGetLastError());
        return;
    }
    // The selection is set before bind and listen, so incoming connections already raise
    // FD_ACCEPT. A failure at any of the three steps closes the socket and leaves the state ready.
    if (WSAAsyncSelect(socket_, window_.Handle(), NotifyMessage, FD_ACCEPT) == SOCKET_ERROR ||
        bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
        listen(socket_, ListenBacklog) == SOCKET_ERROR) {
        SocketError(WSAGetLastError());
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return;
    }
    state = listening;
}

void ttcpipserver::Close()
{
    if (state == none || state == ready)
        return;
    // Clients are closed here without calling OnDisconnect, unlike CloseClient.
    for (int32_t i = 0; i < clients.Count(); ++i) {
        SOCKET s = clients.Get(i);
        CloseSocket(s, window_.Handle());
    }
    clients.Clear();
    CloseSocket(socket_, window_.Handle());
    if (socket_ == INVALID_SOCKET)
        state = ready;
    addresslist.Clear();
}

void ttcpipserver::CloseClient(SOCKET s)
{
    if (!clients.Contains(s))
        return;
    // The handler runs while the socket is still listed, so it can still read PeerAddress(s).
    if (OnDisconnect)
        OnDisconnect(*this, s);
    // The handler may have closed it already.
    if (!clients.Contains(s))
        return;
    RemoveAddress(s);
    clients.Remove(s);
    CloseSocket(s, window_.Handle());
}

std::string ttcpipserver::PeerAddress(SOCKET s) const
{
    const std::string key = std::to_string(static_cast<uint64_t>(s));
    for (int32_t i = 0; i < addresslist.Count(); ++i)
        if (NthCommaField(addresslist[i], 0) == key)
            return NthCommaField(addresslist[i], 1);
    return std::string();
}

void ttcpipserver::RemoveAddress(SOCKET s)
{
    const std::string key = std::to_string(static_cast<uint64_t>(s));
    for (int32_t i = 0; i < addresslist.Count(); ++i) {
        if (NthCommaField(addresslist[i], 0) == key) {
            addresslist.Delete(i);
            return;
        }
    }
}

void ttcpipserver::AcceptClient(int error)
{
    if (error) {
        SocketError(error);
        return;
    }
    sockaddr_in peer{};
    int length = sizeof peer;
    // Held until the client list takes it: every failure below closes it.
    tsocket accepted(accept(socket_, reinterpret_cast<sockaddr*>(&peer), &length));
    if (!accepted) {
        // Nothing was accepted: nothing more to do.
        const int code = WSAGetLastError();
        if (code != WSAEWOULDBLOCK)
            SocketError(code);
        return;
    }
    const SOCKET s = accepted.get();
    // Recorded before OnAccept so the accept handler can already look the peer up. Inserting at
    // the front means that a handle number the system has reused finds its newest line first.
    addresslist.Insert(0, std::to_string(static_cast<uint64_t>(s)) + "," + AddressText(peer));
    const BOOL on = TRUE;
    // The accepted socket gets its own selection of reads and closes, on the same window as the
    // listening socket.
    if (WSAAsyncSelect(s, window_.Handle(), NotifyMessage, FD_READ | FD_CLOSE) == SOCKET_ERROR ||
        setsockopt(s, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR) {
        SocketError(WSAGetLastError());
        RemoveAddress(s);
        return;
    }
    if (!clients.Add(s)) {
        RemoveAddress(s);
        SOCKET drained = accepted.release();
        CloseSocket(drained, window_.Handle());
        return;
    }
    accepted.release();
    if (OnAccept)
        OnAccept(*this, s);
    // Bytes that came between the accept and the selection may raise no notification of their
    // own: one is posted for them (a read that finds nothing is silent).
    u_long pending = 0;
    // OnAccept may have refused and closed the client, so it must still be listed before anything
    // is posted for it.
    if (clients.Contains(s) && ioctlsocket(s, FIONREAD, &pending) == 0 && pending > 0)
        PostMessageA(window_.Handle(), NotifyMessage, static_cast<WPARAM>(s), WSAMAKESELECTREPLY(FD_READ, 0));
}

LRESULT ttcpipserver::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != NotifyMessage)
        return DefWindowProcA(window, message, wparam, lparam);
    // A stopped server ignores everything, including notifications still queued for sockets it has
    // already closed.
    if (state != listening)
        return 0;
    const SOCKET s = static_cast<SOCKET>(wparam);
    const int event = WSAGETSELECTEVENT(lparam);
    const int error = WSAGETSELECTERROR(lparam);
    if (event == FD_ACCEPT) {
        // FD_ACCEPT counts only for the listening socket itself.
        if (s == socket_)
            AcceptClient(error);
        return 0;
    }
    // A notification still queued for a socket already closed may name a handle the system has
    // given to another socket since: only the server's clients count.
    if (!clients.Contains(s))
        return 0;
    switch (event) {
    case FD_READ:
        if (error)
            SocketError(error);
        else if (OnRead)
            OnRead(*this, s);
        break;
    case FD_CLOSE:
        // As in the client, WSAENETDOWN is only reported and the client stays listed.
        if (error == WSAENETDOWN)
            SocketError(error);
        else
            CloseClient(s);
        break;
    default:
        if (error)
            SocketError(error);
        break;
    }
    return 0;
}
