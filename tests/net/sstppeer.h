#pragma once
// Test peers of the SSTP server: blocking Winsock clients on their own threads, bound to a chosen
// loopback address, while the test's thread pumps the server's window messages.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "classlib/application.h"

namespace sstppeer {

struct twinsock {
    twinsock()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~twinsock() { WSACleanup(); }
};

// A port nobody listens on now.
inline unsigned short FreePort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    closesocket(s);
    return ntohs(a.sin_port);
}

// A connected blocking socket from `from` (a 127.x.y.z address) to 127.0.0.1:port.
inline SOCKET Connect(const char* from, unsigned short port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr(from);
    bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
    DWORD timeout = 20000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

inline void SendAll(SOCKET s, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        const int n = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Everything until the server closes (or the receive times out: "<timeout>" is appended).
inline std::string ReadToClose(SOCKET s)
{
    std::string reply;
    char buffer[4096];
    for (;;) {
        const int n = recv(s, buffer, sizeof buffer, 0);
        if (n == 0)
            return reply;
        if (n < 0)
            return reply + (WSAGetLastError() == WSAETIMEDOUT ? "<timeout>" : "<reset>");
        reply.append(buffer, static_cast<size_t>(n));
    }
}

// One exchange: connect, send, read the reply until the close.
inline std::string Exchange(const char* from, unsigned short port, const std::string& request)
{
    SOCKET s = Connect(from, port);
    if (s == INVALID_SOCKET)
        return "<no connection>";
    SendAll(s, request);
    std::string reply = ReadToClose(s);
    closesocket(s);
    return reply;
}

// Pumps the test thread's messages until the future is ready (at most `ms`).
template <class T>
T PumpUntil(std::future<T>& f, int ms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > end)
            break;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    return f.get();
}

// Pumps messages while `done` is false, at most `ms`.
inline bool PumpWhile(const std::function<bool()>& busy, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (busy()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    return true;
}

inline std::future<std::string> ExchangeAsync(const char* from, unsigned short port, const std::string& request)
{
    const std::string copy = request;
    return std::async(std::launch::async, [from, port, copy] { return Exchange(from, port, copy); });
}

}  // namespace sstppeer
