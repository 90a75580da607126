// Speed of the balloon script path: the variable expansion of a script with many variables, and
// the interpreter stepping a script with a fake clock. Each is printed per KB for three sizes, so
// that linear growth shows as a flat line, beside a plain scan of the same bytes in the same run.
#include <chrono>
#include <cstdio>
#include <string>

#include "balloonscript/scriptplayer.h"
#include "balloonscript/scriptstage.h"
#include "tests/balloonscript/recordingstage.h"
#include "balloonscript/variableexpander.h"
#include "tests/balloonscript/variablesourcestandin.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    std::printf("script path, microseconds per KB (baseline: one plain scan of the same bytes)\n");
    std::printf("%8s %12s %12s %12s %10s %10s\n", "size", "scan", "expand", "step", "expand/x", "step/x");
    for (size_t kb : {16, 32, 64}) {
        const std::string script = MakeScript(kb * 1024);
        const double scan = ScanBaseline(script, 200);
        const double expand = Expand(script, 5);
        const double step = StepAll(script, 5);
        std::printf("%6zuKB %12.2f %12.2f %12.2f %10.0f %10.0f\n", kb, scan * 1e6 / kb, expand * 1e6 / kb,
                    step * 1e6 / kb, expand / scan, step / scan);
        std::fflush(stdout);
    }
    return 0;
}
