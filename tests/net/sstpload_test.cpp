// The SSTP server under load: 50 peers at once, 10,000 requests in all. Every reply is the
// SEND's "200 OK" or the server's conflict line, nothing hangs, and afterwards the server holds
// no client, no address line, and the process's handles and private bytes are back near where
// they started.
#include "net/sstpserver.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/net/sstppeer.h"

using namespace sstppeer;

namespace {

// The handles of the process. Under wine the system's count is not kept, so the descriptors
// the process holds (every socket is one) are counted from its folder in /proc.
DWORD Handles()
{
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return count;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("Z:\\proc\\self\\fd\\*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (entry.cFileName[0] != '.')
            ++count;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

// The private bytes, or the committed bytes where the system does not tell them apart.
SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

TEST(SstpLoad, FiftyPeersTenThousandRequests)
{
    twinsock winsock;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sstpload_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder / "profile");
    std::filesystem::create_directories(folder / "log");
    {
        tsstpserver server(folder.string() + "\\");
        const unsigned short port = FreePort();
        server.SetPort(std::to_string(port));
        std::atomic<int> played{0};
        server.onreceived = [&](const tsstprequest&, int32_t) { played.fetch_add(1); };
        server.StartServer();
        ASSERT_EQ(server.listener().state, tcustomwsocket::listening);

        const std::string request = "SEND SSTP/1.1\r\nSender: load\r\nScript: \\0x\\e\r\n\r\n";
        const auto run = [&](int peers, int each, std::atomic<int>& ok, std::atomic<int>& conflict,
                             std::atomic<int>& other, std::string& sample) {
            std::atomic<int> done{0};
            std::vector<std::thread> threads;
            for (int p = 0; p < peers; ++p) {
                threads.emplace_back([&, p] {
                    const char* from = p % 2 ? "127.0.0.2" : "127.0.0.1";
                    for (int i = 0; i < each; ++i) {
                        const std::string reply = Exchange(from, port, request);
                        if (reply == "SSTP/1.1 200 OK\r\n\r\n")
                            ok.fetch_add(1);
                        else if (reply == "SSTP/0.0 409 Conflict\r\n\r\n")
                            conflict.fetch_add(1);
                        else {
                            if (other.fetch_add(1) < 4)
                                sample += "[" + reply + "]" + std::to_string(GetTickCount()) + " ";
                        }
                    }
                    done.fetch_add(1);
                });
            }
            const bool finished = PumpWhile([&] { return done.load() < peers; }, 120000);
            for (std::thread& t : threads)
                t.join();
            return finished;
        };

        std::atomic<int> ok{0}, conflict{0}, other{0};
        std::string sample;
        // Warm up: the first connections make the lasting allocations.
        ASSERT_TRUE(run(10, 20, ok, conflict, other, sample));
        const DWORD handles = Handles();
        const SIZE_T bytes = PrivateBytes();
        EXPECT_GT(handles, 0u);
        EXPECT_GT(bytes, 0u);

        ok = conflict = other = 0;
        ASSERT_TRUE(run(50, 200, ok, conflict, other, sample));
        EXPECT_EQ(ok + conflict + other, 10000);
        EXPECT_EQ(other.load(), 0) << sample << " end " << GetTickCount();
        EXPECT_GT(ok.load(), 0);
        EXPECT_EQ(played.load() >= ok.load(), true);
        // Nothing is held once the peers are gone.
        EXPECT_TRUE(PumpWhile([&] { return server.listener().clients.Count() > 0; }, 5000));
        EXPECT_EQ(server.listener().clients.Count(), 0);
        EXPECT_EQ(server.listener().addresslist.Count(), 0);
        EXPECT_FALSE(server.inservice);
        EXPECT_EQ(server.client, -1);
        // Descriptors of sockets just closed may linger a moment under wine; a leak never goes.
        PumpWhile([&] { return Handles() > handles + 16; }, 5000);
        EXPECT_LE(Handles(), handles + 16);
        EXPECT_LE(PrivateBytes(), bytes + 8 * 1024 * 1024);
        std::printf("load: %d served, %d conflicts, handles %lu -> %lu, private bytes %zu -> %zu\n", ok.load(),
                    conflict.load(), handles, Handles(), static_cast<size_t>(bytes), static_cast<size_t>(PrivateBytes()));
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
