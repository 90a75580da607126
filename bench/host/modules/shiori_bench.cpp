// Speed of reading conversation-module answers and completing requests: every event of the host
// passes through both. Each is printed per KB for three sizes, so that linear growth shows as a
// flat line, beside a plain scan of the same bytes for line ends in the same run. The scans and
// the work take turns, the best turn of each kept, so that a busy moment of the machine falls on
// all of them alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/benchcores.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/shioriresponse.h"

namespace {

// The thread's run time on Linux, the steady clock under wine (bench/benchcores.h).
using Clock = BenchClock;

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

template <typename Work>
double BestPerRound(int rounds, Work work)
{
    const Clock::time_point start = Clock::now();
    for (int r = 0; r < rounds; ++r)
        work();
    return Seconds(start) / rounds;
}

}  // namespace

int main()
{
    PrintBenchCores();
    std::printf("%-22s %10s %14s %14s %8s\n", "case", "KB", "us/KB", "scan us/KB", "ratio");
    const size_t sizes[] = {16, 256, 4096};
    double completeratio[3] = {}, readratio[3] = {}, floorratio[3] = {};
    for (int k = 0; k < 3; ++k) {
        const size_t kb = sizes[k];
        const std::string answer = MakeAnswer(kb * 1024);
        const std::string request = MakeRequest(kb * 1024);
        const int rounds = static_cast<int>(std::max<size_t>(1, 4096 / kb));
        double scan = 1e9, requestscan = 1e9, read = 1e9, complete = 1e9, fresh = 1e9;
        for (int turn = 0; turn < 8; ++turn) {
            scan = std::min(scan, BestPerRound(rounds, [&] {
                sink += static_cast<size_t>(std::count(answer.begin(), answer.end(), '\n'));
            }));
            read = std::min(read, BestPerRound(rounds, [&] {
                ShioriAnswerFields fields;
                sink += ReadShioriAnswer(answer, fields).value.size();
            }));
            requestscan = std::min(requestscan, BestPerRound(rounds, [&] {
                sink += static_cast<size_t>(std::count(request.begin(), request.end(), '\n'));
            }));
            complete = std::min(complete, BestPerRound(rounds, [&] { sink += CompleteRequest(request).size(); }));
            // The floor of a completed request: a new text of the request's bytes, which the
            // completion makes at least (the memory a new text takes, the copy into it).
            fresh = std::min(fresh, BestPerRound(rounds, [&] {
                const std::string copy(request);
                sink += static_cast<size_t>(copy[copy.size() / 2]);
            }));
        }
        const double akb = answer.size() / 1024.0;
        const double rkb = request.size() / 1024.0;
        readratio[k] = read / scan;
        completeratio[k] = complete / requestscan;
        floorratio[k] = fresh / requestscan;
        std::printf("%-22s %10.0f %14.3f %14.3f %8.1f\n", "read answer", akb, read * 1e6 / akb, scan * 1e6 / akb,
                    read / scan);
        std::printf("%-22s %10.0f %14.3f %14.3f %8.1f\n", "complete request", rkb, complete * 1e6 / rkb,
                    requestscan * 1e6 / rkb, complete / requestscan);
        std::printf("%-22s %10.0f %14.3f %14.3f %8.1f\n", "new text of the bytes", rkb, fresh * 1e6 / rkb,
                    requestscan * 1e6 / rkb, fresh / requestscan);
        std::fflush(stdout);
    }
    // Each against the scan of its own bytes: the time per KB at the larger size over that at 16 KB.
    std::printf("figure: shiori_complete_request_per_kb_256k_vs_16k %.2f (target 1.5)\n",
                completeratio[1] / completeratio[0]);
    std::printf("figure: shiori_complete_request_per_kb_4m_vs_16k %.2f (target 1.5)\n",
                completeratio[2] / completeratio[0]);
    // The floor of those figures: the completion's own cost per KB at 16 KB, to which only what a
    // new text of the bytes costs more per KB at the larger size is added (under wine a block of
    // a megabyte or more is fresh memory from the system at every call).
    for (int k = 1; k < 3; ++k)
        std::printf("figure: shiori_complete_request_per_kb_%s_vs_16k_platform_floor %.2f (a new text of the bytes "
                    "alone grows this much)\n",
                    k == 1 ? "256k" : "4m",
                    (completeratio[0] + std::max(0.0, floorratio[k] - floorratio[0])) / completeratio[0]);
    std::printf("shiori answer read per KB, 4 MB against 16 KB: %.2f\n", readratio[2] / readratio[0]);
    std::fflush(stdout);
    return 0;
}
