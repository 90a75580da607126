// Speed of the balloon script path: the variable expansion of a script with many variables, and
// the interpreter stepping a script with a fake clock. Each is printed per KB for three sizes, so
// that linear growth shows as a flat line, beside a plain scan of the same bytes in the same run.
// The three are measured in turns, the best of several turns kept, so that a busy moment of the
// machine falls on all of them alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "balloonscript/scriptplayer.h"
#include "bench/benchcores.h"
#include "balloonscript/scriptstage.h"
#include "tests/balloonscript/recordingstage.h"
#include "balloonscript/variableexpander.h"
#include "tests/balloonscript/variablesourcestandin.h"

namespace {

// The thread's run time on Linux, the steady clock under wine (bench/benchcores.h).
using Clock = BenchClock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class WordSource : public testing_support::tvariablesourcestandin {
public:
    std::string SakuraName() override { return "sakura"; }
    std::string UserName() override { return "you"; }
    LocalTime Now() override { return LocalTime{}; }
    uint32_t TickCount() override { return 0; }
    std::string Word(const std::string&) override { return "word"; }
};

// The test double with its recording silenced where a script's text goes, so that the figure is
// the interpreter's own.
class SilentStage : public trecordingstage {
public:
    bool running = false;
    void StartStepTimer() override { running = true; }
    void StopStepTimer() override { running = false; }
    void DrawBalloonText(int, const std::string&, const std::string&, bool, bool) override {}
    void DrawUtf16(int, uint16_t) override {}
    void NewLine(int, bool) override {}
    void ClearBalloons() override {}
    void HideBalloon(int) override {}
    void ChangeSurface(int, int) override {}
    std::string RaiseEvent(const std::string&, const std::vector<std::string>&) override { return std::string(); }
    void EndOfScript() override {}
};

std::string MakeScript(size_t bytes)
{
    static const char* const pieces[] = {
        "\\0\\s[0]", "Hello %username, it is %hour:%minute. ", "\x82\xa0\x82\xa2\x82\xa4", "\\n",
        "%mc and %ms ", "\\1\\s[10]", "%selfname says \\_q%month/%day\\_q ", "\\w1", "[bracket %hour] ",
    };
    std::string s;
    for (size_t i = 0; s.size() < bytes; ++i)
        s += pieces[i % 9];
    return s;
}

volatile size_t sink;

double ScanBaseline(const std::string& s, int rounds)
{
    const auto start = Clock::now();
    size_t n = 0;
    for (int r = 0; r < rounds; ++r)
        for (unsigned char c : s)
            n += c == '%';
    sink = n;
    return Seconds(start) / rounds;
}

double Expand(const std::string& s, int rounds)
{
    WordSource source;
    const auto start = Clock::now();
    size_t n = 0;
    for (int r = 0; r < rounds; ++r)
        n += ExpandVariables(s, source).size();
    sink = n;
    return Seconds(start) / rounds;
}

double StepAll(const std::string& s, int rounds)
{
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        SilentStage stage;
        tscriptplayer player(stage);
        player.PlayScript(s);
        while (stage.running) {
            player.StepTimerTick();
            player.StepMessage();
            stage.clock += 50;
        }
    }
    return Seconds(start) / rounds;
}

}  // namespace

int main()
{
    PrintBenchCores();
    std::printf("script path, microseconds per KB (baseline: one plain scan of the same bytes)\n");
    std::printf("%8s %12s %12s %12s %10s %10s\n", "size", "scan", "expand", "step", "expand/x", "step/x");
    const size_t sizes[] = {16, 32, 64};
    double expandratio[3] = {}, stepratio[3] = {};
    for (int k = 0; k < 3; ++k) {
        const size_t kb = sizes[k];
        const std::string script = MakeScript(kb * 1024);
        double scan = 1e9, expand = 1e9, step = 1e9;
        for (int turn = 0; turn < 5; ++turn) {
            scan = std::min(scan, ScanBaseline(script, 40));
            expand = std::min(expand, Expand(script, 1));
            step = std::min(step, StepAll(script, 1));
        }
        expandratio[k] = expand / scan;
        stepratio[k] = step / scan;
        std::printf("%6zuKB %12.2f %12.2f %12.2f %10.0f %10.0f\n", kb, scan * 1e6 / kb, expand * 1e6 / kb,
                    step * 1e6 / kb, expand / scan, step / scan);
        std::fflush(stdout);
    }
    // Each against the scan of its own bytes: the time per KB of 64 KB over that of 16 KB.
    std::printf("figure: script_expand_per_kb_64k_vs_16k %.2f (target 1.5)\n", expandratio[2] / expandratio[0]);
    std::printf("figure: script_step_per_kb_64k_vs_16k %.2f (target 1.5)\n", stepratio[2] / stepratio[0]);
    std::fflush(stdout);
    return 0;
}
