// SSTP SEND round trips on 127.0.0.1 (connect, request, "200 OK", close, log line) against a
// bare echo server on the same kind of hidden notification window (accept, read, write, close),
// measured in the same run; and the script cleaning on 1, 4 and 16 KB of dense tags.
#include "net/sstpserver.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

// Binding to port 0 (left zero by the value-initialised address) has the system choose an unused
// loopback port; getsockname reads back which one, and the socket is closed so that a server can
// bind that port next.
unsigned short FreePort()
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

// One peer doing `count` exchanges one after the other; returns the replies that were not `want`.
int Peer(unsigned short port, const std::string& request, const std::string& want, int count)
{
    // Every exchange uses a fresh connection, and a connection that fails counts as one wrong
    // reply.
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        to.sin_port = htons(port);
        if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            closesocket(s);
            ++wrong;
            continue;
        }
        send(s, request.data(), static_cast<int>(request.size()), 0);
        std::string reply;
        char buffer[1024];
        int n;
        // The servers close after answering, so the reply is every byte read until recv returns 0
        // or fails.
        while ((n = recv(s, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, static_cast<size_t>(n));
        closesocket(s);
        // The comparison adds 1 for each reply that differs from want.
        wrong += reply != want;
    }
    return wrong;
}

// Pumps this thread's messages until the peer is done; the seconds it took.
double Run(unsigned short port, const std::string& request, const std::string& want, int count, int& wrong)
{
    // The peer runs on another thread because both servers are driven by this thread's windows:
    // their socket events arrive as messages that only this loop dispatches.
    const auto start = steady::now();
    auto f = std::async(std::launch::async, Peer, port, request, want, count);
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Waits at most 2 ms for new input, so the future is polled at least that often even when
        // no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    wrong = f.get();
    return std::chrono::duration<double>(steady::now() - start).count();
}

// The baseline: accept, read, write, close on the same kind of window.
class techoserver {
public:
    // The window's procedure is the lambda, so each socket message posted to window_ reaches Proc
    // with this object.
    explicit techoserver(unsigned short port)
        : window_([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Proc(w, m, wp, lp); })
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        // Notifications are asked for before bind and listen, so FD_ACCEPT is posted for the first
        // connection already.
        WSAAsyncSelect(listener_, window_.Handle(), WM_USER + 1, FD_ACCEPT);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, SOMAXCONN);
    }
    ~techoserver() { closesocket(listener_); }

private:
    LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m != WM_USER + 1)
            return DefWindowProcA(w, m, wp, lp);
        // For every socket event, wp is the socket it concerns.
        const SOCKET s = static_cast<SOCKET>(wp);
        switch (WSAGETSELECTEVENT(lp)) {
        case FD_ACCEPT: {
            SOCKET c = accept(listener_, nullptr, nullptr);
            if (c != INVALID_SOCKET)
                WSAAsyncSelect(c, w, WM_USER + 1, FD_READ | FD_CLOSE);
            break;
        }
        case FD_READ: {
            char buffer[1072];
            const int n = recv(s, buffer, sizeof buffer, 0);
            if (n > 0) {
                pending_.append(buffer, static_cast<size_t>(n));
                // A request is complete at the blank line that ends its headers; pending_ is one
                // buffer for all connections, which holds because Peer opens them one at a time.
                if (pending_.size() >= 4 && pending_.compare(pending_.size() - 4, 4, "\r\n\r\n") == 0) {
                    pending_.clear();
                    static const char reply[] = "SSTP/1.1 200 OK\r\n\r\n";
                    send(s, reply, sizeof reply - 1, 0);
                    // Cancelling the notifications first keeps messages from arriving for a socket
                    // that is already closed.
                    WSAAsyncSelect(s, w, 0, 0);
                    // Sending the end of the stream after the reply ends the peer's read loop.
                    shutdown(s, SD_SEND);
                    closesocket(s);
                }
            }
            break;
        }
        case FD_CLOSE:
            closesocket(s);
            break;
        }
        return 0;
    }

    tnotifywindow window_;
    SOCKET listener_ = INVALID_SOCKET;
    std::string pending_;
};

// Repeats the tag text and cuts it to exactly kb * 1024 bytes, sanitizes it rounds times and
// returns the seconds per round per KB.
double CleanSecondsPerKb(size_t kb, int rounds)
{
    static const char dense[] = "\\0\\s[0]\\-\\n\\w5\\_+[\\+]\\h\\q0[a][b]\\j[x]\\_c\x01\\\\-";
    std::string script;
    while (script.size() < kb * 1024)
        script += dense;
    script.resize(kb * 1024);
    const auto start = steady::now();
    size_t sink = 0;
    for (int i = 0; i < rounds; ++i)
        sink += tsstpgrammar::SanitizeScript(script).size();
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    // Using the summed sizes keeps the sanitizing calls from being discarded as unused work.
    if (sink == 1)
        std::printf("?");
    return seconds / rounds / static_cast<double>(kb);
}

}  // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf("cores: %lu\n", info.dwNumberOfProcessors);

    // The server is given a folder with profile and log subfolders, removed again after the
    // servers are gone.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "net_bench";
    std::filesystem::create_directories(folder / "profile");
    std::filesystem::create_directories(folder / "log");
    const std::string request = "SEND SSTP/1.1\r\nSender: bench\r\nScript: \\0\\s[0]hello\\e\r\n\r\n";
    const std::string want = "SSTP/1.1 200 OK\r\n\r\n";
    const int count = 1000;
    double sstp = 0, echo = 0;
    int wrong = 0, w = 0;
    {
        // Both servers live in this block, so they are closed before remove_all deletes their
        // folder.
        tsstpserver server(folder.string() + "\\");
        server.loglimit = 100000;
        const unsigned short port = FreePort();
        server.SetPort(std::to_string(port));
        server.StartServer();
        const unsigned short echoport = FreePort();
        techoserver echoserver(echoport);
        // Warm both, then alternate halves so that a busy moment of the machine falls on both.
        Run(port, request, want, 50, w);
        Run(echoport, request, want, 50, w);
        // Each half times 500 exchanges per server, 1000 in all; w from the warm-up runs is
        // discarded and only the timed runs add to wrong.
        for (int half = 0; half < 2; ++half) {
            sstp += Run(port, request, want, count / 2, w);
            wrong += w;
            echo += Run(echoport, request, want, count / 2, w);
            wrong += w;
        }
    }
    std::filesystem::remove_all(folder);
    // Total seconds over 1000 round trips, times 1e6, gives microseconds per round trip.
    std::printf("sstp send round trip: %.1f us, echo round trip: %.1f us, wrong replies: %d\n", sstp / count * 1e6,
                echo / count * 1e6, wrong);
    std::printf("figure: sstp_send_vs_echo %.2f (target 2)\n", sstp / echo);

    // The sizes and rounds give the same 400 KB of text each time: 1 × 400, 4 × 100, 16 × 25.
    const double kb1 = CleanSecondsPerKb(1, 400);
    const double kb4 = CleanSecondsPerKb(4, 100);
    const double kb16 = CleanSecondsPerKb(16, 25);
    std::printf("sanitize per KB: 1 KB %.1f us, 4 KB %.1f us, 16 KB %.1f us\n", kb1 * 1e6, kb4 * 1e6, kb16 * 1e6);
    // A ratio of 1 means the time per KB stays the same from 1 KB to 16 KB.
    std::printf("figure: sanitize_per_kb_16k_vs_1k %.2f (target 1.5)\n", kb16 / kb1);
    std::fflush(stdout);
    WSACleanup();
    return 0;
}
