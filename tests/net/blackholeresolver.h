#pragma once
// A name server for the tests that never answers: it listens on the loopback address the system's
// resolver asks (the first "nameserver" of /etc/resolv.conf, read through wine's Z: drive;
// tools/session.sh names 127.0.0.53 in each session, with the resolver's longest time-out), takes
// every query for a name ending in "blackhole.test" and answers none of them, and answers every
// other name at once that it does not exist. A lookup of such a name then lasts as long as the
// resolver's own time-out: a real lookup that hangs, as with a dead name server.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace blackhole {

// A name whose lookup never ends while a `tresolver` runs.
inline const char* const kHost = "mail.blackhole.test";

// The first name server the system's resolver asks, when it is a loopback address; else "".
inline std::string LoopbackNameServer()
{
    std::ifstream in("Z:\\etc\\resolv.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, address;
        if (!(words >> key >> address) || key != "nameserver")
            continue;
        return address.rfind("127.", 0) == 0 ? address : std::string();
    }
    return std::string();
}

class tresolver {
public:
    tresolver()
    {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        address_ = LoopbackNameServer();
        if (address_.empty()) {
            why = "the system's resolver asks no loopback name server: run the test in tools/session.sh";
            return;
        }
        socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        a.sin_addr.s_addr = inet_addr(address_.c_str());
        if (socket_ == INVALID_SOCKET || bind(socket_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            why = "cannot listen on " + address_ + ":53 (error " + std::to_string(WSAGetLastError()) + ")";
            if (socket_ != INVALID_SOCKET)
                closesocket(socket_);
            socket_ = INVALID_SOCKET;
            return;
        }
        thread_ = std::thread([this] { Serve(); });
    }
    ~tresolver()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
        WSACleanup();
    }
    tresolver(const tresolver&) = delete;
    tresolver& operator=(const tresolver&) = delete;

    bool Ready() const { return socket_ != INVALID_SOCKET; }
    // The queries taken and left unanswered so far.
    int Swallowed() const { return swallowed_.load(); }
    // Why the server does not run.
    std::string why;

private:
    // The question's name of a query, in lower case, dotted.
    static std::string QueryName(const char* bytes, int size)
    {
        std::string name;
        for (int at = 12; at < size;) {
            const int length = static_cast<unsigned char>(bytes[at]);
            if (length == 0 || length > 63 || at + 1 + length > size)
                break;
            if (!name.empty())
                name += '.';
            for (int i = 0; i < length; ++i)
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(bytes[at + 1 + i])));
            at += 1 + length;
        }
        return name;
    }
    void Serve()
    {
        static const std::string hole = "blackhole.test";
        while (!stop_) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket_, &readable);
            timeval wait{0, 100 * 1000};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
                continue;
            char bytes[1024];
            sockaddr_in from{};
            int fromsize = sizeof from;
            const int size = recvfrom(socket_, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &fromsize);
            if (size < 12)
                continue;
            const std::string name = QueryName(bytes, size);
            if (name.size() >= hole.size() && name.compare(name.size() - hole.size(), hole.size(), hole) == 0) {
                ++swallowed_;
                continue;
            }
            // The query sent back as its answer: no such name.
            bytes[2] = static_cast<char>(bytes[2] | 0x80);
            bytes[3] = static_cast<char>(0x80 | 3);
            sendto(socket_, bytes, size, 0, reinterpret_cast<const sockaddr*>(&from), fromsize);
        }
    }

    std::string address_;
    SOCKET socket_ = INVALID_SOCKET;
    std::atomic<bool> stop_{false};
    std::atomic<int> swallowed_{0};
    std::thread thread_;
};

}  // namespace blackhole
