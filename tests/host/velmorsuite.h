// What the tests of the real host share: the suite that keeps the shared block "Sakura", and the
// SSTP peer's requests on TCP 9801 with the wait until a started host serves them.
#pragma once

// The peer first: it brings the socket headers, which go before the system's.
#include "tests/net/sstppeer.h"

#include "tests/host/velmorhosting.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace velmorhosting {

const unsigned short kPort = 9801;
const char* const kLocal = "127.0.0.1";
const char* const kGetName = "EXECUTE SSTP/1.1\r\nSender: e2e\r\nCommand: GetName\r\nCharset: Shift_JIS\r\n\r\n";

inline std::string Send(const std::string& script, const std::string& headers = std::string())
{
    return "SEND SSTP/1.1\r\nSender: e2e\r\n" + headers + "Script: " + script + "\r\nCharset: Shift_JIS\r\n\r\n";
}

// The host listed, shown, done with its boot talk and serving TCP (the server starts a moment
// after the window): ready for a SEND.
inline bool Ready(thost& host, const tprogramfolder& program)
{
    if (!host.started || !host.WaitListed())
        return false;
    if (!WaitFor([&] { return program.Received().find("Event: OnBoot\r\n") != std::string::npos; }, 30000))
        return false;
    if (!WaitFor([&] { return IsWindowVisible(host.window) != FALSE && host.Ask(140, 0) == 0; }, 30000))
        return false;
    return WaitFor([&] { return sstppeer::Exchange(kLocal, kPort, kGetName).rfind("SSTP/1.1 200 OK\r\n", 0) == 0; },
                   30000);
}

// The block stays while the tests run, so that keys a killed host leaves behind stay too;
// created here with no size word, as a host that has not yet written it would leave it.
class thostsuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Sakura");
    }
    static void TearDownTestSuite()
    {
        CloseHandle(mapping_);
        mapping_ = nullptr;
    }
    sstppeer::twinsock winsock;

private:
    static inline HANDLE mapping_ = nullptr;
};

}  // namespace velmorhosting
