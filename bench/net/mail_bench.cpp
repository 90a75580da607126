// 200 mail checks (connect, greeting, USER, PASS, STAT, QUIT, close) against the POP3 server on
// 127.0.0.1 named by VELMOR_POP3_PORT, through tmailcountchecker on its hidden notification
// window, against a blocking Winsock client running the same dialogue in the same run. Run it
// through tests/net/pop3_test.sh, which starts dovecot:
//   bash tests/net/pop3_test.sh <folder> tools/wine-run.sh build/win64/bin/mail_bench.exe
#include "net/mailcountchecker.h"
#include "net/wsocket.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using steady = std::chrono::steady_clock;
constexpr int kChecks = 200;

bool ReadLine(SOCKET s, std::string& pending, std::string& line)
{
    for (;;) {
        const size_t end = pending.find("\r\n");
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 2);
            return true;
        }
        char buffer[1024];
        const int n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        pending.append(buffer, size_t(n));
    }
}

// The same five lines with plain blocking calls; true when STAT counted the mailbox.
bool BlockingCheck(unsigned short port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(port);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    std::string pending, line;
    const char* const commands[] = {"USER tester\r\n", "PASS s3cret-pw\r\n", "STAT\r\n", "QUIT\r\n"};
    ok = ok && ReadLine(s, pending, line);
    for (const char* command : commands) {
        if (!ok)
            break;
        send(s, command, int(strlen(command)), 0);
        ok = ReadLine(s, pending, line);
        if (ok && command[0] == 'S')
            ok = line.rfind("+OK 2 ", 0) == 0;
    }
    closesocket(s);
    return ok;
}

}  // namespace

int main()
{
    const char* port_text = std::getenv("VELMOR_POP3_PORT");
    if (!port_text) {
        std::printf("run through tests/net/pop3_test.sh\n");
        return 1;
    }
    const unsigned short port = static_cast<unsigned short>(std::atoi(port_text));
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);

    int failures = 0;
    auto start = steady::now();
    for (int i = 0; i < kChecks; ++i)
        failures += BlockingCheck(port) ? 0 : 1;
    const double baseline = std::chrono::duration<double>(steady::now() - start).count();

    tmailcountchecker mail;
    mail.host = "127.0.0.1:" + std::string(port_text);
    mail.username = "tester";
    mail.password = "s3cret-pw";
    start = steady::now();
    for (int i = 0; i < kChecks; ++i) {
        mail.Start();
        mail.Wait(nullptr);
        failures += mail.success && mail.MessageCount() == 2 ? 0 : 1;
    }
    const double checker = std::chrono::duration<double>(steady::now() - start).count();

    std::printf("%d mail checks: blocking client %.3f s, checker %.3f s, failures %d\n", kChecks, baseline, checker,
                failures);
    std::printf("figure: mail_check_vs_blocking %.2f (target 2)\n", checker / baseline);
    WSACleanup();
    return failures == 0 ? 0 : 1;
}
