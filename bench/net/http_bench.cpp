// 10 MB from the HTTP peer on 127.0.0.1 (VELMOR_HTTP_PORT) through thttpdownloader on its hidden
// notification window into a file, against a blocking Winsock client reading the same bytes in
// the same run; and the update list comparison's time per line at 1,000 and 10,000 lines. Run it
// through tests/net/http_test.sh, which starts the peer:
//   bash tests/net/http_test.sh <folder> tools/wine-run.sh build/win64/bin/http_bench.exe
#include "net/wsocket.h"

#include "net/httpdownloader.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/ghosts/updatelist.h"

namespace {

using steady = std::chrono::steady_clock;
constexpr size_t kBytes = 10 * 1024 * 1024;

double Seconds(steady::time_point since)
{
    return std::chrono::duration<double>(steady::now() - since).count();
}

// The same GET with plain blocking calls; the number of body bytes read.
size_t BlockingGet(unsigned short port, const std::string& path)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        closesocket(s);
        return 0;
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(s, request.data(), int(request.size()), 0);
    std::string header;
    size_t body = 0;
    bool inbody = false;
    std::vector<char> buffer(65536);
    for (;;) {
        const int n = recv(s, buffer.data(), int(buffer.size()), 0);
        if (n <= 0)
            break;
        if (inbody) {
            body += size_t(n);
            continue;
        }
        header.append(buffer.data(), size_t(n));
        const size_t end = header.find("\r\n\r\n");
        if (end != std::string::npos) {
            inbody = true;
            body += header.size() - end - 4;
        }
    }
    closesocket(s);
    return body;
}

std::vector<tupdateline> List(size_t n, int variant)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i) {
        const std::string path = "folder" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".txt";
        const std::string md5 = std::string(24, 'a') + std::to_string(10000000 + (i % 7 == 0 ? i + variant : i));
        bytes += UpdateListLine(path, md5) + "\r\n";
    }
    return ParseUpdateList(bytes);
}

// Nanoseconds per line of the best of several rounds of `work` over two lists of n lines, each
// round repeated to about 100,000 lines.
template <class Work>
double PerLine(size_t n, Work work)
{
    const std::vector<tupdateline> fresh = List(n, 1), previous = List(n, 0);
    double best = 1e30;
    size_t seen = 0;
    for (int round = 0; round < 7; ++round) {
        const auto start = steady::now();
        const int repeat = int(100000 / n) + 1;
        for (int r = 0; r < repeat; ++r)
            seen += work(fresh, previous);
        const double t = Seconds(start) / repeat;
        if (t < best)
            best = t;
    }
    if (seen == 0)
        std::printf("nothing seen\n");
    return best * 1e9 / double(n);
}

// One comparison of the lists: the number of files to fetch.
size_t Diff(const std::vector<tupdateline>& fresh, const std::vector<tupdateline>& previous)
{
    return FilesToFetch(fresh, previous).size();
}

// The floor of the comparison: the bytes it must read, each path and MD5 text of both lists
// hashed once, with no table and no work per line besides.
size_t ReadEveryLine(const std::vector<tupdateline>& fresh, const std::vector<tupdateline>& previous)
{
    size_t sum = 0;
    for (const std::vector<tupdateline>* list : {&previous, &fresh})
        for (const tupdateline& line : *list)
            sum += std::hash<std::string_view>{}(line.path) ^ std::hash<std::string_view>{}(line.md5);
    return sum | 1;
}

}  // namespace

int main()
{
    const char* portenv = std::getenv("VELMOR_HTTP_PORT");
    if (!portenv) {
        std::printf("run through tests/net/http_test.sh\n");
        return 1;
    }
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    const unsigned short port = static_cast<unsigned short>(std::atoi(portenv));
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    const std::string path = "/big/" + std::to_string(kBytes);
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    thttpdownloader http{std::string(folder)};
    http.host = "127.0.0.1";
    http.port = portenv;
    http.path = path;
    http.targetfile = std::string(folder) + "velmor-http-bench.bin";

    double viahttp = 1e30, blocking = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = steady::now();
        const size_t got = BlockingGet(port, path);
        const double b = Seconds(start);
        if (got != kBytes)
            std::printf("blocking client read %zu bytes\n", got);
        start = steady::now();
        http.Start();
        http.Wait([] { return false; });
        const double h = Seconds(start);
        if (!http.success)
            std::printf("download failed: %s\n", http.status.c_str());
        if (b < blocking)
            blocking = b;
        if (h < viahttp)
            viahttp = h;
    }
    DeleteFileA(http.targetfile.c_str());
    std::printf("cores: %lu\n", static_cast<unsigned long>(info.dwNumberOfProcessors));
    std::printf("http 10 MB: %.1f ms, blocking client: %.1f ms\n", viahttp * 1000, blocking * 1000);
    std::printf("figure: http_10mb_vs_blocking %.2f (target 3)\n", viahttp / blocking);
    const double d1 = PerLine(1000, Diff), d10 = PerLine(10000, Diff);
    const double r1 = PerLine(1000, ReadEveryLine), r10 = PerLine(10000, ReadEveryLine);
    std::printf("update diff per line: 1,000 lines %.0f ns, 10,000 lines %.0f ns\n", d1, d10);
    std::printf("reading both lists per line: 1,000 lines %.1f ns, 10,000 lines %.1f ns\n", r1, r10);
    std::printf("figure: update_diff_per_line_10000_vs_1000 %.2f (target 1.5)\n", d10 / d1);
    // What the memory alone grows by: ten times the lines' bytes no longer stay in the caches.
    std::printf("figure: update_diff_per_line_10000_vs_1000_floor %.2f (both lists read, no work per line)\n", r10 / r1);
    std::fflush(stdout);
    WSACleanup();
    return 0;
}
