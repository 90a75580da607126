// The HTTP downloader under wine against the Python peer http_test.sh starts on 127.0.0.1
// (its ports, folder and a closed port are named in the environment): exact request bytes
// direct and through a proxy, what reaches the target file for each kind of answer, redirects,
// the header cap, bodies bounded by their length, their limit and the deadline, "http.log", and
// waits that end.
#include "net/httpdownloader.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/testfolder.h"
#include "tests/common/win32files.h"
#include "tests/net/blackholeresolver.h"
#include "tests/net/httppeer.h"

namespace {

using httppeer::ReadFile;
using testing_support::PathExists;
using testing_support::TestFolder;

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i % 256);
    return s;
}

// Handles messages until the condition holds or the limit passed.
bool PumpUntil(const std::function<bool()>& done, DWORD limitms = 5000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

class HttpDownloader : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(httppeer::Port().empty()) << "run through http_test.sh";
        port_ = httppeer::Port();
        port2_ = httppeer::Port2();
        server_ = httppeer::Folder();
        DeleteFileA(httppeer::RequestLog().c_str());
        http_ = std::make_unique<thttpdownloader>(tmp_.Path() + "\\");
        http_->host = "127.0.0.1";
        http_->port = port_;
        http_->useragent = "velmor 7";
        http_->targetfile = tmp_.File("down\\file.bin");
    }
    // The requests the peer received, each up to its empty line.
    std::vector<std::string> Requests() const { return httppeer::Requests(); }
    std::string Log() const { return ReadFile(http_->LogPath()); }
    bool Get(const std::string& path)
    {
        http_->path = path;
        if (!http_->Start())
            return false;
        http_->Wait();
        return http_->success;
    }

    TestFolder tmp_;
    std::string port_, port2_, server_;
    std::unique_ptr<thttpdownloader> http_;
};

TEST_F(HttpDownloader, DirectRequestIsExactAndTheBodyReachesTheFile)
{
    // The host's port part is never sent in "Host: " and never connected to: the port field is.
    http_->host = "127.0.0.1:81";
    http_->nocache = true;
    // Without a proxy no credentials go out.
    http_->proxyusername = "me";
    http_->proxypassword = "pw";
    EXPECT_TRUE(Get("/big/3000"));
    EXPECT_EQ(http_->status, "200");
    EXPECT_EQ(ReadFile(http_->targetfile), Pattern(3000));
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              "GET /big/3000 HTTP/1.0\r\n"
              "Host: 127.0.0.1\r\n"
              "Referer: http://127.0.0.1:81/big/3000\r\n"
              "User-Agent: velmor 7\r\n"
              "Accept: */*\r\n"
              "Pragma: no-cache\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(Log(), "[ Request for 127.0.0.1:81 (Port " + port_ + ") ]\r\n\r\n"
                     "GET /big/3000 HTTP/1.0\r\nHost: 127.0.0.1\r\nReferer: http://127.0.0.1:81/big/3000\r\n"
                     "User-Agent: velmor 7\r\nAccept: */*\r\nPragma: no-cache\r\nConnection: close\r\n\r\n"
                     "HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n");
    EXPECT_FALSE(http_->ClientExists());
    EXPECT_EQ(http_->state, thttpdownloader::idle);
}

TEST_F(HttpDownloader, ProxyRequestCarriesTheAbsoluteAddressAndKeepsTheCredentialsOutOfTheLog)
{
    http_->proxyhost = "127.0.0.1";
    http_->host = "example.org:81";
    http_->referer = "http://elsewhere/";
    http_->proxyusername = "me";
    http_->proxypassword = "s3cret";
    std::ofstream(server_ + "\\www\\x.txt", std::ios::binary) << "proxied body";
    EXPECT_TRUE(Get("/x.txt"));
    EXPECT_EQ(ReadFile(http_->targetfile), "proxied body");
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              "GET http://example.org:81/x.txt HTTP/1.0\r\n"
              "Host: example.org\r\n"
              "Referer: http://elsewhere/\r\n"
              "User-Agent: velmor 7\r\n"
              "Accept: */*\r\n"
              "Connection: close\r\n"
              "Proxy-Authorization: Basic bWU6czNjcmV0\r\n\r\n");
    const std::string log = Log();
    EXPECT_NE(log.find("Proxy-Authorization: Basic\r\n"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("bWU6czNjcmV0"), std::string::npos);
    EXPECT_NE(log.find("[ Request for example.org:81 (Port " + port_ + ") ]"), std::string::npos);
}

TEST_F(HttpDownloader, WhatEachAnswerLeavesInTheTargetFile)
{
    struct row {
        const char* path;
        bool success;
        const char* status;
        bool file;  // the target file exists afterwards
    };
    const row rows[] = {
        {"/status/204", true, "204", true},       // an empty file
        {"/status/404", false, "404", false},
        {"/status/500", false, "500", false},
        {"/truncated", false, "200", false},      // shorter than announced
        {"/status/301", false, "301", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        DeleteFileA(http_->targetfile.c_str());
        EXPECT_EQ(Get(r.path), r.success);
        EXPECT_EQ(http_->status, r.status);
        EXPECT_EQ(PathExists(http_->targetfile), r.file);
        if (r.file) {
            EXPECT_EQ(ReadFile(http_->targetfile), "");
        }
    }
    // A file already under the target name is not touched by a download that fails before its
    // body starts.
    for (const char* path : {"/status/404", "/stall-header", "/nolocation"}) {
        SCOPED_TRACE(path);
        std::ofstream(http_->targetfile, std::ios::binary) << "kept";
        http_->path = path;
        ASSERT_TRUE(http_->Start());
        if (std::string(path) == "/stall-header") {
            ASSERT_TRUE(PumpUntil([&] { return http_->state == thttpdownloader::requestsent; }));
            http_->Abort();
        }
        http_->Wait();
        EXPECT_FALSE(http_->success);
        EXPECT_EQ(ReadFile(http_->targetfile), "kept");
    }
}

TEST_F(HttpDownloader, AbortOfAStallDeletesThePartialFileAndEndsTheWait)
{
    http_->path = "/stall-body";
    ASSERT_TRUE(http_->Start());
    ASSERT_TRUE(PumpUntil([&] { return http_->bodystarted; }));
    EXPECT_TRUE(PathExists(http_->targetfile));
    EXPECT_EQ(http_->timeoutcount, thttpdownloader::TimeoutSeconds);
    bool disconnected = false;
    http_->ondisconnect = [&](thttpdownloader&) { disconnected = true; };
    http_->Abort();
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(http_->state, thttpdownloader::idle);
    EXPECT_FALSE(http_->success);
    EXPECT_EQ(http_->status, "200");
    EXPECT_FALSE(PathExists(http_->targetfile));
    http_->Wait();  // returns at once

    // Before any header: no response.
    http_->path = "/stall-header";
    ASSERT_TRUE(http_->Start());
    ASSERT_TRUE(PumpUntil([&] { return http_->state == thttpdownloader::requestsent; }));
    http_->Abort();
    EXPECT_EQ(http_->status, "000");
    EXPECT_NE(Log().find("No Route.\r\n"), std::string::npos);
}

TEST_F(HttpDownloader, RedirectsAreFollowedUpToTheBound)
{
    // Four redirects, then the file.
    http_->path = "/redirect/3/big/10";
    EXPECT_TRUE(http_->Fetch());
    EXPECT_EQ(ReadFile(http_->targetfile), Pattern(10));
    EXPECT_EQ(Requests().size(), 5u);
    EXPECT_EQ(http_->host, "127.0.0.1:" + port_);
    EXPECT_EQ(http_->path, "/big/10");

    // A loop stops after the bound: the first answer and five more.
    DeleteFileA(httppeer::RequestLog().c_str());
    DeleteFileA(http_->targetfile.c_str());
    http_->host = "127.0.0.1";
    http_->path = "/loop";
    int starts = 0;
    EXPECT_FALSE(http_->Fetch([&] { ++starts; }));
    EXPECT_EQ(starts, 1 + thttpdownloader::RedirectLimit);
    EXPECT_EQ(Requests().size(), size_t(1 + thttpdownloader::RedirectLimit));
    EXPECT_EQ(http_->status, "302");
    EXPECT_FALSE(PathExists(http_->targetfile));

    // No Location: the next start fails for want of a host.
    http_->host = "127.0.0.1";
    http_->path = "/nolocation";
    EXPECT_FALSE(http_->Fetch());
    EXPECT_EQ(http_->host, "");
}

TEST_F(HttpDownloader, ARedirectChangesThePortOnlyWithoutAProxy)
{
    http_->path = "/toport2/big/20";
    EXPECT_TRUE(http_->Fetch());
    EXPECT_EQ(http_->host, "127.0.0.1:" + port2_);
    EXPECT_EQ(http_->port, port2_);
    EXPECT_EQ(ReadFile(http_->targetfile), Pattern(20));

    DeleteFileA(httppeer::RequestLog().c_str());
    http_->proxyhost = "127.0.0.1";
    http_->port = port_;
    http_->host = "example.org";
    http_->path = "/toport2/big/30";
    EXPECT_TRUE(http_->Fetch());
    EXPECT_EQ(http_->port, port_);
    EXPECT_EQ(http_->host, "127.0.0.1:" + port2_);
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET http://127.0.0.1:" + port2_ + "/big/30 HTTP/1.0");
}

TEST_F(HttpDownloader, AnEndlessHeaderEndsTheDownloadWithoutAResponse)
{
    EXPECT_FALSE(Get("/endless-header"));
    EXPECT_EQ(http_->status, "000");
    EXPECT_FALSE(PathExists(http_->targetfile));
    EXPECT_EQ(http_->responselines.Count(), 0);
}

// Runs the download to its end, or until the guard (far beyond any bound under test) says the
// wait took too long; the milliseconds it took.
DWORD GuardedGet(thttpdownloader& http, const std::string& path, DWORD guardms = 10000)
{
    http.path = path;
    const DWORD start = GetTickCount();
    if (!http.Start())
        return 0;
    http.Wait([&] { return GetTickCount() - start > guardms; });
    return GetTickCount() - start;
}

TEST_F(HttpDownloader, AnEndlessBodyEndsAtTheBodyLimitOrAtTheDeadline)
{
    // Bytes arrive all the time: the no-progress count never runs out, but the limit does.
    http_->bodylimit = 64 * 1024;
    DWORD took = GuardedGet(*http_, "/endless");
    EXPECT_FALSE(http_->quitseen) << "still running after " << took << " ms";
    EXPECT_LT(took, 5000u);
    EXPECT_FALSE(http_->success);
    EXPECT_TRUE(http_->overlong);
    EXPECT_EQ(http_->status, "200");
    EXPECT_EQ(http_->state, thttpdownloader::idle);
    EXPECT_FALSE(PathExists(http_->targetfile));

    // Below the limit, the deadline ends it however steadily the bytes come.
    http_->bodylimit = thttpdownloader::DefaultBodyLimit;
    http_->deadlinems = 1500;
    took = GuardedGet(*http_, "/endless");
    EXPECT_FALSE(http_->quitseen) << "still running after " << took << " ms";
    EXPECT_GE(took, 1400u);
    EXPECT_LT(took, 5000u);
    EXPECT_FALSE(http_->success);
    EXPECT_TRUE(http_->expired);
    EXPECT_FALSE(http_->overlong);
    EXPECT_EQ(http_->state, thttpdownloader::idle);
    EXPECT_FALSE(PathExists(http_->targetfile));
    // A deadline is not a redirect: Fetch ends with it too.
    http_->path = "/endless";
    const DWORD start = GetTickCount();
    EXPECT_FALSE(http_->Fetch(nullptr, [&] { return GetTickCount() - start > 10000; }));
    EXPECT_FALSE(http_->quitseen);
    EXPECT_TRUE(http_->expired);
}

TEST_F(HttpDownloader, AFailedAnswerEndsAtItsHeader)
{
    // Bodies that never end behind a status that keeps nothing: the connection ends with the
    // header, long before any deadline (10 minutes by default).
    struct row {
        const char* path;
        const char* status;
    };
    const row rows[] = {
        {"/endless-status/404/x", "404"},
        {"/endless-status/500/x", "500"},
        {"/endless-status/302/big/10", "302"},
        {"/endless-status/301/x", "301"},
    };
    CreateDirectoryA(tmp_.File("down").c_str(), nullptr);
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        std::ofstream(http_->targetfile, std::ios::binary) << "kept";
        const DWORD took = GuardedGet(*http_, r.path, 30000);
        EXPECT_FALSE(http_->quitseen) << "still running after " << took << " ms";
        EXPECT_LT(took, 5000u);
        EXPECT_FALSE(http_->success);
        EXPECT_FALSE(http_->expired);
        EXPECT_EQ(http_->status, r.status);
        EXPECT_EQ(http_->state, thttpdownloader::idle);
        EXPECT_EQ(ReadFile(http_->targetfile), "kept");
        http_->host = "127.0.0.1";
        http_->port = port_;
    }
    // A redirection whose body never ends is followed at once.
    DeleteFileA(http_->targetfile.c_str());
    http_->path = "/endless-status/302/big/10";
    const DWORD start = GetTickCount();
    EXPECT_TRUE(http_->Fetch(nullptr, [&] { return GetTickCount() - start > 30000; }));
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_EQ(ReadFile(http_->targetfile), Pattern(10));
}

TEST_F(HttpDownloader, RedirectionsShareOneDeadline)
{
    // Five answers 0.7 s apart, then the file: each hop is well inside 2 s, the chain is not.
    http_->deadlinems = 2000;
    http_->path = "/slowredirect/4/big/10";
    int starts = 0;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(http_->Fetch([&] { ++starts; }, [&] { return GetTickCount() - start > 30000; }));
    const DWORD took = GetTickCount() - start;
    EXPECT_FALSE(http_->quitseen);
    EXPECT_TRUE(http_->expired);
    EXPECT_GE(took, 1900u);
    EXPECT_LT(took, 4000u);
    EXPECT_LE(starts, 4);
    EXPECT_FALSE(PathExists(http_->targetfile));

    // A chain inside the deadline ends with its file.
    http_->host = "127.0.0.1";
    http_->port = port_;
    http_->deadlinems = 10000;
    http_->path = "/slowredirect/2/big/10";
    EXPECT_TRUE(http_->Fetch());
    EXPECT_FALSE(http_->expired);
    EXPECT_EQ(ReadFile(http_->targetfile), Pattern(10));
}

TEST_F(HttpDownloader, ABodyLongerThanItsLengthFails)
{
    const DWORD took = GuardedGet(*http_, "/overlong");
    EXPECT_FALSE(http_->quitseen) << "still running after " << took << " ms";
    EXPECT_LT(took, 5000u);
    EXPECT_FALSE(http_->success);
    EXPECT_TRUE(http_->overlong);
    EXPECT_FALSE(http_->truncated);
    EXPECT_EQ(http_->status, "200");
    EXPECT_FALSE(PathExists(http_->targetfile));
}

TEST_F(HttpDownloader, ABodyOfExactlyItsLengthEndsThereWithoutWaitingForTheClose)
{
    // The server keeps the connection open after the 100 bytes it announced.
    const DWORD took = GuardedGet(*http_, "/exact");
    EXPECT_FALSE(http_->quitseen) << "still running after " << took << " ms";
    EXPECT_LT(took, 5000u);
    EXPECT_TRUE(http_->success);
    EXPECT_FALSE(http_->overlong);
    EXPECT_FALSE(http_->truncated);
    EXPECT_EQ(ReadFile(http_->targetfile), std::string(100, 'e'));

    // A body exactly at this use's limit is whole; one announced above it is not begun.
    http_->bodylimit = 300;
    GuardedGet(*http_, "/big/300");
    EXPECT_TRUE(http_->success);
    EXPECT_EQ(ReadFile(http_->targetfile), Pattern(300));
    DeleteFileA(http_->targetfile.c_str());
    http_->bodylimit = 299;
    GuardedGet(*http_, "/big/300");
    EXPECT_FALSE(http_->quitseen);
    EXPECT_FALSE(http_->success);
    EXPECT_TRUE(http_->overlong);
    EXPECT_FALSE(PathExists(http_->targetfile));
}

TEST_F(HttpDownloader, AClosedPortGivesNoRoute)
{
    http_->port = httppeer::ClosedPort();
    http_->path = "/big/10";
    http_->Start();
    http_->Wait();
    EXPECT_FALSE(http_->success);
    EXPECT_EQ(http_->status, "000");
    EXPECT_EQ(Log(), "[ Request for 127.0.0.1 (Port " + http_->port + ") ]\r\n\r\nNo Route.\r\n");
    EXPECT_FALSE(http_->ClientExists());

    // An empty host or path does not start.
    http_->host.clear();
    EXPECT_FALSE(http_->Start());
    EXPECT_EQ(http_->status, "000");
}

TEST_F(HttpDownloader, WaitsEndWhenTheProgramQuits)
{
    http_->path = "/stall-header";
    ASSERT_TRUE(http_->Start());
    int asked = 0;
    http_->Wait([&] { return ++asked > 20; });
    EXPECT_EQ(http_->state, thttpdownloader::idle);
    EXPECT_FALSE(http_->success);

    // WM_QUIT ends the wait and stays for the main loop.
    ASSERT_TRUE(http_->Start());
    PostQuitMessage(3);
    http_->Wait([] { return false; });
    EXPECT_EQ(http_->state, thttpdownloader::idle);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(HttpDownloader, ANewDownloadMayStartFromTheEndOfTheLast)
{
    // The client of the first download is still on the stack while its end is reported.
    int ends = 0;
    http_->ondisconnect = [&](thttpdownloader& h) {
        if (++ends == 1) {
            h.path = "/big/50";
            h.Start();
        }
    };
    http_->path = "/status/404";
    ASSERT_TRUE(http_->Start());
    http_->Wait();
    ASSERT_TRUE(PumpUntil([&] { return ends == 2; }));
    http_->Wait();
    EXPECT_TRUE(http_->success);
    EXPECT_EQ(ReadFile(http_->targetfile), Pattern(50));
}

int ticks = 0;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    ++ticks;
}

// Names looked up apart from the window. A name that cannot be one (an empty label) fails at once:
// the download ends as a connection that cannot be made ("No Route."). One the test's name server
// takes and never answers (the resolver waits 30 s): the download has begun, the wait goes on
// handling the window's messages, and the deadline ends it while the lookup still hangs; the
// lookup left behind touches nothing after.
TEST_F(HttpDownloader, ANameLookupIsInsideTheDownload)
{
    blackhole::tresolver resolver;
    if (!resolver.Ready())
        GTEST_SKIP() << resolver.why;
    http_->host = "no..name";
    http_->path = "/big/10";
    http_->deadlinems = 10000;
    http_->Start();
    http_->Wait([] { return false; });
    EXPECT_FALSE(http_->success);
    EXPECT_FALSE(http_->expired);
    EXPECT_EQ(http_->status, "000");
    EXPECT_EQ(Log(), "[ Request for no..name (Port " + port_ + ") ]\r\n\r\nNo Route.\r\n");

    http_->host = "www.blackhole.test";
    http_->deadlinems = 2000;
    ASSERT_TRUE(http_->Start());
    ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, Tick);
    http_->Wait([] { return false; });
    KillTimer(nullptr, timer);
    EXPECT_GT(resolver.Swallowed(), 0) << "the name was not looked up";
    EXPECT_TRUE(http_->expired);
    EXPECT_FALSE(http_->success);
    EXPECT_EQ(http_->status, "000");
    EXPECT_FALSE(http_->ClientExists());
    EXPECT_GT(ticks, 10);
    http_.reset();
}

}  // namespace
