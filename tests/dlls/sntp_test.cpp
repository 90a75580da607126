// sntpcom of olvar.dll, loaded by name as the host loads it, against a real time server and the
// peers of sntp_peer.py; sntp_test.sh starts them and names them in the environment.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "host/services/sntptime.h"

namespace {

using SntpCom = int32_t (*)(const char*, char**, char**, int32_t*, int32_t*, uint8_t);
constexpr DWORD kBoundMs = 3000;
constexpr int64_t kPeerAhead = 1000;  // the "ahead" peer's clock, in seconds before ours

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Peer(const char* behaviour)
{
    const std::string port = Env((std::string("VELMOR_SNTP_PEER_") + behaviour).c_str());
    return port.empty() ? "" : "127.0.0.1:" + port;
}

class Sntp : public testing::Test {
protected:
    void SetUp() override
    {
        lib_ = LoadLibraryA("olvar.dll");
        ASSERT_NE(lib_, nullptr);
        sntpcom_ = reinterpret_cast<SntpCom>(reinterpret_cast<void*>(GetProcAddress(lib_, "sntpcom")));
        ASSERT_NE(sntpcom_, nullptr);
        ASSERT_FALSE(Env("VELMOR_SNTP_SERVER").empty()) << "run through sntp_test.sh";
    }
    void TearDown() override
    {
        if (lib_)
            FreeLibrary(lib_);
    }

    struct Answer {
        int32_t result = -1;
        std::string first, second;
        int32_t first_count = 0x5a5a5a5a, second_count = 0x5a5a5a5a;
        DWORD took_ms = 0;
    };
    Answer Ask(const std::string& server, uint8_t flag = 0)
    {
        Answer a;
        char* first = nullptr;
        char* second = nullptr;
        const DWORD start = GetTickCount();
        a.result = sntpcom_(server.c_str(), &first, &second, &a.first_count, &a.second_count, flag);
        a.took_ms = GetTickCount() - start;
        if (a.result == 0 && first && second) {
            a.first = first;
            a.second = second;
        }
        return a;
    }

    HMODULE lib_ = nullptr;
    SntpCom sntpcom_ = nullptr;
};

// Seconds since 2000-01-01 UTC now, the counts' unit and origin.
int64_t CountNow()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000ULL) - 12591158400LL;  // 1601 to 2000
}

// A time text read the way the host reads it, as local seconds since 1601.
int64_t LocalSeconds(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    const TSntpTime r = ParseTimeText(t);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(r.year);
    st.wMonth = static_cast<WORD>(r.month);
    st.wDay = static_cast<WORD>(r.day);
    st.wHour = static_cast<WORD>(r.hour);
    st.wMinute = static_cast<WORD>(r.minute);
    st.wSecond = static_cast<WORD>(r.second);
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return -1;
    return static_cast<int64_t>(((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000000ULL);
}

int64_t LocalNowSeconds()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return static_cast<int64_t>(((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000000ULL);
}

const std::regex kTimeText("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                           "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n");

TEST_F(Sntp, RealServerAgreesWithThisClock)
{
    const std::string server = Env("VELMOR_SNTP_SERVER");
    for (uint8_t flag : {0, 1}) {
        const Answer a = Ask(server, flag);
        ASSERT_EQ(a.result, 0) << server;
        EXPECT_TRUE(std::regex_match(a.first, kTimeText)) << a.first;
        EXPECT_TRUE(std::regex_match(a.second, kTimeText)) << a.second;
        // chronyd runs on this machine's clock: the two counts and texts agree within a second.
        EXPECT_LE(std::abs(static_cast<int64_t>(a.first_count) - a.second_count), 1);
        EXPECT_LE(std::abs(static_cast<int64_t>(a.second_count) - CountNow()), 2);
        EXPECT_LE(std::abs(LocalSeconds(a.second) - LocalNowSeconds()), 2) << a.second;
        EXPECT_LE(std::abs(LocalSeconds(a.first) - LocalSeconds(a.second)), 1);
        EXPECT_LT(a.took_ms, 1000u);
    }
}

// A server whose clock runs ahead: the first time and count are the server's, the second ours;
// a reply from another port of the same address, sent first, is not taken.
TEST_F(Sntp, FirstIsTheServersTimeAndRepliesComeOnlyFromIt)
{
    const std::string server = Peer("ahead");
    ASSERT_FALSE(server.empty());
    const Answer a = Ask(server);
    ASSERT_EQ(a.result, 0) << server;
    EXPECT_NEAR(static_cast<double>(a.first_count) - a.second_count, kPeerAhead, 1);
    EXPECT_LE(std::abs(static_cast<int64_t>(a.second_count) - CountNow()), 2);
    EXPECT_NEAR(static_cast<double>(LocalSeconds(a.first) - LocalSeconds(a.second)), kPeerAhead, 1)
        << a.first << a.second;
    EXPECT_TRUE(std::regex_match(a.first, kTimeText)) << a.first;
}

// Every failure ends within the bound and leaves the outputs alone; only silence waits it out.
TEST_F(Sntp, FailuresEndWithinTheBound)
{
    struct Case {
        std::string server;
        const char* why;
        bool waits;
    };
    const Case cases[] = {
        {Peer("silent"), "no answer", true},
        {Peer("origin"), "origin is not our transmit time", false},
        {Peer("short"), "47 bytes", false},
        {Peer("stratum0"), "stratum 0", false},
        {Peer("stratum16"), "stratum 16", false},
        {Peer("mode3"), "a client's packet", false},
        {"", "empty server", false},
        {"127.0.0.1:", "empty port", false},
        {"127.0.0.1:0", "port 0", false},
        {"127.0.0.1:65536", "port too large", false},
        {"127.0.0.1:12x", "port not a number", false},
        {":123", "no host", false},
        {"[::1", "unclosed IPv6 bracket", false},
    };
    int waited = 0;
    for (const auto& c : cases) {
        ASSERT_FALSE(c.server.empty() && std::string(c.why) != "empty server") << c.why;
        const Answer a = Ask(c.server);
        EXPECT_NE(a.result, 0) << c.why << " " << c.server;
        EXPECT_EQ(a.first_count, 0x5a5a5a5a) << c.why;
        EXPECT_EQ(a.second_count, 0x5a5a5a5a) << c.why;
        EXPECT_LT(a.took_ms, kBoundMs + 700) << c.why;
        if (c.waits)
            EXPECT_GE(a.took_ms, kBoundMs - 300) << c.why << " " << c.server << " result " << a.result;
        else
            EXPECT_LT(a.took_ms, 1000u) << c.why;
        waited += c.waits;
    }
    EXPECT_EQ(waited, 1);
}

TEST_F(Sntp, NullOutputsAreRefused)
{
    char* t = nullptr;
    int32_t n = 0;
    const std::string server = Env("VELMOR_SNTP_SERVER");
    EXPECT_NE(sntpcom_(server.c_str(), nullptr, &t, &n, &n, 0), 0);
    EXPECT_NE(sntpcom_(server.c_str(), &t, &t, &n, nullptr, 0), 0);
    EXPECT_NE(sntpcom_(nullptr, &t, &t, &n, &n, 0), 0);
}

}  // namespace
