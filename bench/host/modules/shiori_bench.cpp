// Speed of reading conversation-module answers and completing requests: every event of the host
// passes through both. Each is printed per KB for three sizes, so that linear growth shows as a
// flat line, beside a plain scan of the same bytes for line ends in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "host/modules/shiorirequest.h"
#include "host/modules/shioriresponse.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An answer of about `bytes` bytes: many header lines, the sentence last.
std::string MakeAnswer(size_t bytes)
{
    std::string answer = "SHIORI/2.2 200 OK\r\nCharset: Shift_JIS\r\n";
    int n = 0;
    while (answer.size() < bytes) {
        answer += "Reference" + std::to_string(n % 8) + ": value\x82\xa0 " + std::to_string(n) + "\r\n";
        answer += "X-Header" + std::to_string(n) + ": some text of a header line\r\n";
        ++n;
    }
    return answer + "Sentence: \\0\\s[0]done\\e\r\n\r\n";
}

std::string MakeRequest(size_t bytes)
{
    std::string request = "GET Sentence SHIORI/2.2\r\nEvent: OnBench\r\n";
    while (request.size() < bytes)
        request += "Reference0: " + std::string(200, 'x') + "\r\n";
    return request + "\r\n";
}

volatile size_t sink = 0;

}  // namespace

int main()
{
    std::printf("%-22s %10s %14s %14s %8s\n", "case", "KB", "us/KB", "scan us/KB", "ratio");
    for (size_t kb : {16, 256, 4096}) {
        const std::string answer = MakeAnswer(kb * 1024);
        const std::string request = MakeRequest(kb * 1024);
        const int rounds = static_cast<int>(std::max<size_t>(1, 16384 / kb));

        Clock::time_point start = Clock::now();
        for (int r = 0; r < rounds; ++r)
            sink += static_cast<size_t>(std::count(answer.begin(), answer.end(), '\n'));
        const double scan = Seconds(start) / rounds;

        start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            ShioriAnswerFields fields;
            sink += ReadShioriAnswer(answer, fields).value.size();
        }
        const double read = Seconds(start) / rounds;

        start = Clock::now();
        for (int r = 0; r < rounds; ++r)
            sink += CompleteRequest(request).size();
        const double complete = Seconds(start) / rounds;

        const double akb = answer.size() / 1024.0;
        const double rkb = request.size() / 1024.0;
        std::printf("%-22s %10.0f %14.3f %14.3f %8.1f\n", "read answer", akb, read * 1e6 / akb, scan * 1e6 / akb,
                    read / scan);
        std::printf("%-22s %10.0f %14.3f %14.3f %8.1f\n", "complete request", rkb, complete * 1e6 / rkb,
                    scan * 1e6 / akb, complete / scan * akb / rkb);
    }
    std::fflush(stdout);
    return 0;
}
