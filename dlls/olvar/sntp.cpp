// sntpcom: asks a time server for its clock over SNTP (one UDP request, one reply) and returns
// the server's time and this computer's time as texts and counts.
//
// Outputs, on success (result 0):
//   first time / first count   the SERVER's time, i.e. this computer's clock corrected by the
//                              offset the exchange measured;
//   second time / second count this COMPUTER's clock when the reply arrived.
// Both counts are whole SECONDS since 2000-01-01 00:00 UTC (signed 32-bit, good until 2068), so
// first count minus second count is how many seconds the local clock is behind the server.
// The texts are local time in the form "Sat Oct 20 12:34:56 2001" followed by a line feed; they
// live in this library's buffers and stay valid until the next call.
//
// The whole call, name lookup included, ends within kBoundMs: it runs on the caller's window
// thread, which must not freeze on a silent or unreachable server.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr DWORD kBoundMs = 3000;
constexpr size_t kPacketSize = 48;
// 1601-01-01 (FILETIME's origin) to 1900-01-01 (NTP's origin), in seconds.
constexpr uint64_t kFiletimeToNtpSeconds = 9435484800ULL;
// 1900-01-01 to 2000-01-01, in seconds: the origin of the counts.
constexpr int64_t kNtpToCountOrigin = 3155673600LL;

std::mutex call_lock;
char first_text[64];
char second_text[64];

// Local clock as NTP time: seconds since 1900 in the high 32 bits (without the era wrap), a
// binary fraction in the low 32 bits, kept as a signed 64.32 value in two parts.
struct NtpTime {
    int64_t seconds = 0;    // since 1900-01-01 UTC, not wrapped
    uint32_t fraction = 0;  // 1/2^32 s
};

NtpTime LocalNtpNow()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    NtpTime t;
    t.seconds = static_cast<int64_t>(ticks / 10000000ULL) - static_cast<int64_t>(kFiletimeToNtpSeconds);
    t.fraction = static_cast<uint32_t>(((ticks % 10000000ULL) << 32) / 10000000ULL);
    return t;
}

double ToDouble(const NtpTime& t)
{
    return static_cast<double>(t.seconds) + static_cast<double>(t.fraction) / 4294967296.0;
}

uint32_t ReadU32(const unsigned char* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void WriteU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// A 32-bit NTP seconds field unwrapped into the era nearest to the local clock, so that the
// 2036 wrap and a server far off in either direction are read the same way.
NtpTime Unwrap(const unsigned char* p, const NtpTime& reference)
{
    NtpTime t;
    const uint32_t wire = ReadU32(p);
    const int32_t delta = static_cast<int32_t>(wire - static_cast<uint32_t>(reference.seconds));
    t.seconds = reference.seconds + delta;
    t.fraction = ReadU32(p + 4);
    return t;
}

// "host", "host:port", "[v6]" or "[v6]:port"; a bare text with several colons is an IPv6
// address. False for an empty host or a port that is not 1..65535.
bool SplitServer(const char* server, std::string& host, std::string& port)
{
    if (!server)
        return false;
    std::string s(server);
    port = "123";
    std::string rest;
    if (!s.empty() && s[0] == '[') {
        const size_t close = s.find(']');
        if (close == std::string::npos)
            return false;
        host = s.substr(1, close - 1);
        rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            port = rest.substr(1);
        }
    } else {
        const size_t colon = s.find(':');
        if (colon != std::string::npos && s.find(':', colon + 1) == std::string::npos) {
            host = s.substr(0, colon);
            port = s.substr(colon + 1);
        } else {
            host = s;
        }
    }
    if (host.empty() || port.empty() || port.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Name lookup on a thread of its own so that a slow resolver cannot hold the caller past the
// bound; a lookup that outlives the wait finishes and frees its state alone.
struct Lookup {
    std::string host, port;
    sockaddr_storage address{};
    int address_size = 0;
    int family = AF_UNSPEC;
    bool ok = false;
    HANDLE done = nullptr;
    HMODULE module = nullptr;
    std::atomic<int> refs{2};
    ~Lookup()
    {
        if (done)
            CloseHandle(done);
    }
};

void Release(Lookup* lookup)
{
    if (lookup->refs.fetch_sub(1) == 1)
        delete lookup;
}

DWORD WINAPI LookupThread(void* param)
{
    auto* lookup = static_cast<Lookup*>(param);
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
        addrinfo* found = nullptr;
        if (getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &hints, &found) == 0 && found) {
            for (addrinfo* a = found; a; a = a->ai_next) {
                if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
                    a->ai_addrlen <= sizeof lookup->address) {
                    std::memcpy(&lookup->address, a->ai_addr, a->ai_addrlen);
                    lookup->address_size = static_cast<int>(a->ai_addrlen);
                    lookup->family = a->ai_family;
                    lookup->ok = true;
                    break;
                }
            }
            freeaddrinfo(found);
        }
        WSACleanup();
    }
    HMODULE module = lookup->module;
    SetEvent(lookup->done);
    Release(lookup);
    // The library was held for this thread (see Resolve): a caller that gave up waiting may have
    // released it meanwhile.
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

bool Resolve(const std::string& host, const std::string& port, DWORD wait_ms, sockaddr_storage& address,
             int& address_size, int& family)
{
    auto* lookup = new Lookup;
    lookup->host = host;
    lookup->port = port;
    lookup->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!lookup->done) {
        delete lookup;
        return false;
    }
    // The thread keeps this library loaded until it ends, even when the caller unloads it after
    // giving up on the lookup.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&LookupThread), &self)) {
        delete lookup;
        return false;
    }
    lookup->module = self;
    HANDLE thread = CreateThread(nullptr, 0, LookupThread, lookup, 0, nullptr);
    if (!thread) {
        FreeLibrary(self);
        delete lookup;
        return false;
    }
    CloseHandle(thread);
    bool ok = false;
    if (WaitForSingleObject(lookup->done, wait_ms) == WAIT_OBJECT_0 && lookup->ok) {
        address = lookup->address;
        address_size = lookup->address_size;
        family = lookup->family;
        ok = true;
    }
    Release(lookup);
    return ok;
}

class Socket {
public:
    explicit Socket(SOCKET s) : s_(s) {}
    ~Socket()
    {
        if (s_ != INVALID_SOCKET)
            closesocket(s_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

class WinsockSession {
public:
    WinsockSession()
    {
        // Winsock stays loaded once used: under wine, ws2_32 unloaded with this library and loaded
        // again leaves sockets that cannot reach anything.
        HMODULE pinned = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "ws2_32.dll", &pinned);
        WSADATA wsa;
        ok_ = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }
    ~WinsockSession()
    {
        if (ok_)
            WSACleanup();
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

DWORD Remaining(DWORD start)
{
    const DWORD spent = GetTickCount() - start;
    return spent >= kBoundMs ? 0 : kBoundMs - spent;
}

// Seconds since 2000-01-01 UTC, rounded, from an NTP time (fraction included).
int32_t ToCount(double ntp_seconds)
{
    const double v = ntp_seconds - static_cast<double>(kNtpToCountOrigin);
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// "Www Mmm dd hh:mm:ss yyyy\n" in local time for a whole number of seconds since 1900.
bool FormatLocal(int64_t ntp_seconds, char* out, size_t size)
{
    const int64_t since_1601 = ntp_seconds + static_cast<int64_t>(kFiletimeToNtpSeconds);
    if (since_1601 < 0)
        return false;
    const uint64_t ticks = static_cast<uint64_t>(since_1601) * 10000000ULL;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc_parts, local;
    if (!FileTimeToSystemTime(&utc, &utc_parts) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc_parts, &local))
        return false;
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (local.wDayOfWeek > 6 || local.wMonth < 1 || local.wMonth > 12 || local.wYear > 9999)
        return false;
    const int n = std::snprintf(out, size, "%s %s %02u %02u:%02u:%02u %04u\n", days[local.wDayOfWeek],
                                months[local.wMonth - 1], local.wDay, local.wHour, local.wMinute,
                                local.wSecond, local.wYear);
    return n > 0 && static_cast<size_t>(n) < size;
}

// Result codes: 0 success; the others say where it failed (the host only tests for non-zero).
enum : int32_t {
    kOk = 0,
    kBadArguments = 1,
    kNoWinsock = 2,
    kNoAddress = 3,
    kSocketFailed = 4,
    kNoReply = 5,
    kBadReply = 6,
    kOutOfRange = 7,
};

int32_t Query(const char* server, char** first_time, char** second_time, int32_t* first_count,
              int32_t* second_count)
{
    const DWORD start = GetTickCount();
    std::string host, port;
    if (!first_time || !second_time || !first_count || !second_count || !SplitServer(server, host, port))
        return kBadArguments;
    WinsockSession winsock;
    if (!winsock.ok())
        return kNoWinsock;
    sockaddr_storage address{};
    int address_size = 0, family = AF_UNSPEC;
    if (!Resolve(host, port, Remaining(start), address, address_size, family))
        return kNoAddress;

    Socket s(socket(family, SOCK_DGRAM, IPPROTO_UDP));
    // Connected, the socket takes datagrams only from the server's address and port.
    if (s.get() == INVALID_SOCKET || connect(s.get(), reinterpret_cast<sockaddr*>(&address), address_size) != 0)
        return kSocketFailed;

    unsigned char request[kPacketSize] = {};
    request[0] = 0x23;  // no leap warning, version 4, mode 3 (client)
    const NtpTime sent = LocalNtpNow();
    WriteU32(request + 40, static_cast<uint32_t>(sent.seconds));
    WriteU32(request + 44, sent.fraction);
    if (send(s.get(), reinterpret_cast<const char*>(request), kPacketSize, 0) != static_cast<int>(kPacketSize))
        return kSocketFailed;

    unsigned char reply[512];
    int got = SOCKET_ERROR;
    for (;;) {
        const DWORD left = Remaining(start);
        if (left == 0)
            return kNoReply;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s.get(), &readable);
        timeval wait{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == SOCKET_ERROR)
            return kSocketFailed;
        if (ready == 0)
            continue;  // the loop's check of the time left ends it
        got = recv(s.get(), reinterpret_cast<char*>(reply), sizeof reply, 0);
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE)
            return kBadReply;
        if (got == SOCKET_ERROR)
            return kNoReply;  // e.g. the port is closed (an ICMP refusal)
        break;
    }
    const NtpTime received = LocalNtpNow();

    // The reply must be a server's answer to this very request: full length, server mode, a
    // synchronised stratum, our transmit time echoed as its origin, and a transmit time of its own.
    const int mode = reply[0] & 7;
    const int stratum = reply[1];
    if (got < static_cast<int>(kPacketSize) || mode != 4 || stratum < 1 || stratum > 15 ||
        std::memcmp(reply + 24, request + 40, 8) != 0 || (ReadU32(reply + 40) == 0 && ReadU32(reply + 44) == 0))
        return kBadReply;

    const NtpTime server_received = Unwrap(reply + 32, sent);
    const NtpTime server_sent = Unwrap(reply + 40, sent);
    // The usual SNTP clock offset: how far the server's clock is ahead of ours, the network
    // delay taken as the same both ways.
    const double offset = ((ToDouble(server_received) - ToDouble(sent)) + (ToDouble(server_sent) - ToDouble(received))) / 2;
    const double local_now = ToDouble(received);
    const double server_now = local_now + offset;
    const double lowest = static_cast<double>(kNtpToCountOrigin) - 2147483648.0;
    const double highest = static_cast<double>(kNtpToCountOrigin) + 2147483647.0;
    if (!(server_now > lowest && server_now < highest && local_now > lowest && local_now < highest))
        return kOutOfRange;

    const int32_t server_count = ToCount(server_now);
    const int32_t local_count = ToCount(local_now);
    if (!FormatLocal(static_cast<int64_t>(server_count) + kNtpToCountOrigin, first_text, sizeof first_text) ||
        !FormatLocal(static_cast<int64_t>(local_count) + kNtpToCountOrigin, second_text, sizeof second_text))
        return kOutOfRange;
    *first_time = first_text;
    *second_time = second_text;
    *first_count = server_count;
    *second_count = local_count;
    return kOk;
}

}  // namespace

extern "C" {

// The flag (0 for a check the user asked for, 1 for a quiet one) does not change the query.
__declspec(dllexport) int32_t sntpcom(const char* server, char** first_time, char** second_time,
                                      int32_t* first_count, int32_t* second_count, uint8_t flag)
{
    (void)flag;
    std::lock_guard<std::mutex> hold(call_lock);
    return Query(server, first_time, second_time, first_count, second_count);
}

}  // extern "C"
