// Feeds arbitrary bytes to the SSTP grammar: as a request (split at CR LF, handled in the direct
// mode and over TCP by a server with no files) and as a script to clean. The cleaned script must
// be a fixed point of the cleaning and show no removed tag to the interpreter's tokens.
//
// The cleaning alone is not what runs: the player expands the variables ("%j[name]" answered from
// the request's entries) and deletes double blanks before the interpreter sees the text, and both
// can join bytes into a removed tag again. So every SEND the server accepts is played as the main
// window plays it, by the real player and interpreter, at both SSTP origins, on a stage that traps
// as soon as any hook a removed tag reaches is called, or a web address opens other than by a
// click on a choice (the cleaning removes every "\j" of a script that jumps to one).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "balloonscript/scriptplayer.h"
#include "balloonscript/scripttags.h"
#include "balloonscript/variableexpander.h"
#include "foundation/texthelpers.h"
#include "net/sstpgrammar.h"
#include "tests/balloonscript/recordingstage.h"
#include "tests/balloonscript/variablesourcestandin.h"
#include "tests/net/sstpgrammarstandin.h"

namespace {

// A SEND as the server handed it to its owner: the cleaned script and the entries (names and
// scripts alternating).
struct tsend {
    std::string script;
    std::vector<std::string> entries;
    bool operator==(const tsend& o) const { return script == o.script && entries == o.entries; }
};

class tfuzzserver : public testing_support::tsstpgrammarstandin {
public:
    std::vector<tsend> sends;

    tfuzzserver()
    {
        firstname = "a";
        secondname = "b";
        versiontext = "v";
        choicegone = [] { return true; };
        onreceived = [this](const tsstprequest& request, int32_t) {
            tsend send{request.Script, {}};
            for (int32_t i = 0; i < request.entries.Count(); ++i)
                send.entries.push_back(request.entries[i]);
            for (const tsend& s : sends)
                if (s == send)
                    return;
            sends.push_back(std::move(send));
        };
    }
};

void Violation(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "removed tag acted in sent text: %s [%s]\n", what, detail.c_str());
    __builtin_trap();
}

void CheckClean(const std::string& script)
{
    const std::string once = tsstpgrammar::SanitizeScript(script);
    if (tsstpgrammar::SanitizeScript(once) != once)
        std::abort();
    for (const std::string& token : tsstpgrammar::ScriptTokens(once)) {
        if (SstpRemovesTag(token))
            std::abort();
    }
}

// The entry of that name, as the main window answers it: names and scripts alternate, only the
// names are compared, and the blanks of the script come escaped.
std::string FindEntry(const std::vector<std::string>& entries, const std::string& name)
{
    for (size_t i = 0; i + 1 < entries.size(); i += 2)
        if (entries[i] == name)
            return ReplaceAll(entries[i + 1], " ", "\\ ");
    return std::string();
}

// The main window's variables, with a fixed clock so that a run repeats.
class tsendvariables : public testing_support::tvariablesourcestandin {
public:
    explicit tsendvariables(const std::vector<std::string>& entries) : entries_(entries) {}
    std::string FindSstpEntry(const std::string& key) override { return FindEntry(entries_, key); }
    std::string SakuraName() override { return "a"; }
    std::string KeroName() override { return "b"; }
    std::string UserName() override { return "u"; }
    LocalTime Now() override { return LocalTime{2000, 1, 1, 7, 12, 0, 0, 0}; }
    uint32_t TickCount() override { return 1000; }

private:
    const std::vector<std::string>& entries_;
};

// Longer played text is not run: the steps would only repeat what shorter inputs show.
constexpr size_t PlayedTextLimit = 8192;
constexpr int StepLimit = 1000;
constexpr int ClickLimit = 8;
constexpr int PumpLimit = 4000;

// The stage of a sent script: every hook a removed tag reaches traps; the player's own steps run
// for real.
class tsentstage : public trecordingstage {
public:
    explicit tsentstage(const std::vector<std::string>& entries) : entries_(entries), variables_(entries) {}

    // The first choice the script offered, for the simulated click on it.
    bool offered = false;
    std::string choiceid, choicecaption;
    // The simulated click is being handled: a choice's address may open.
    bool clicking = false;

    std::string ExpandVariables(const std::string& s) override { return ::ExpandVariables(s, variables_); }
    std::string FindSstpEntry(const std::string& key) override { return FindEntry(entries_, key); }

    void QueryEndSession() override { Violation("quit", ""); }
    void ChangeGhost(bool random) override { Violation(random ? "ghost change (random)" : "ghost change", ""); }
    void TimeCheck(bool quiet) override { Violation(quiet ? "quiet time check" : "time check", ""); }
    void WalkUp(int) override { Violation("walk up", ""); }
    void StepAway(int) override { Violation("step away", ""); }
    void ShowHeadline(const std::string& name, bool) override { Violation("headline", name); }
    std::string CommunicateSentence(const std::string& s, const std::string&) override
    {
        Violation("communicate", s);
        return std::string();
    }
    void StartAnimation(int, int n) override { Violation("animation", std::to_string(n)); }
    void CopyTranscript(const std::string& t) override { Violation("transcript copy", t); }
    void OpenLink(const std::string& url) override
    {
        if (!clicking)
            Violation("web jump", url);
    }
    void DrawBalloonText(int, const std::string& text, const std::string&, bool escape, bool) override
    {
        // The rows that only draw their own name.
        if (!escape && SstpRemovesTag(text))
            Violation("drawn", text);
    }
    void Choice(int, int, const std::string& id, const std::string& caption, tscriptorigin) override
    {
        if (!offered) {
            offered = true;
            choiceid = id;
            choicecaption = caption;
        }
    }
    // A quick section plays on inside one step, pumping the messages, until the script ends; a
    // "\j" into an entry that jumps again ("\_q\j[a]" with "Entry: a,\j[a]") never ends it, and
    // only a new script (or the program's end) stops the spin. Here the program ends after this
    // many pumps.
    bool Quitting() override { return pumps > PumpLimit; }
    // Nothing recorded: the run stays small.
    void NewLine(int, bool) override {}
    void DrawUtf16(int, uint16_t) override {}
    std::string RaiseEvent(const std::string&, const std::vector<std::string>&) override { return std::string(); }

private:
    const std::vector<std::string>& entries_;
    tsendvariables variables_;
};

void PlaySend(const tsend& send, tscriptorigin origin)
{
    tsentstage stage(send.entries);
    // The entries came with the same request as the script.
    stage.entry_origin = origin;
    {
        tsendvariables variables(send.entries);
        if (::ExpandVariables(send.script, variables).size() > PlayedTextLimit)
            return;
    }
    tscriptplayer player(stage);
    player.PlaySentScript(send.script, origin);
    int clicks = 0;
    for (int steps = 0; steps < StepLimit; ++steps) {
        if (player.nochoicetimeout)
            Violation("no choice time-out", "");
        if (player.pendingscript.size() > PlayedTextLimit)
            return;
        if (!stage.timer_running) {
            if (clicks++ >= ClickLimit)
                return;
            // The user clicks the balloon of a click wait, or the first choice offered.
            if (player.playerstate == tscriptplayer::clickwait) {
                player.StartPlaying();
            } else if (player.playerstate == tscriptplayer::choicewait && stage.offered) {
                stage.offered = false;
                stage.clicking = true;
                player.SelectChoice(stage.choiceid, stage.choicecaption, player.origin);
                stage.clicking = false;
            } else {
                return;
            }
            continue;
        }
        player.StepTimerTick();
        if (player.stepposted.load() != 1)
            return;
        player.StepMessage();
        // A wait passes in one step.
        stage.clock += 50 + player.waitlength;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckClean(bytes);
    tfuzzserver server;
    tstringlistex lines;
    tsstpgrammar::SplitRequestLines(bytes, lines);
    server.ClearRequest();
    server.replywindow = 1;
    server.HandleRequest(lines, -1, 1);
    server.peeraddress = "127.0.0.2";
    server.HandleRequest(lines, -1, 0);
    for (const tsend& send : server.sends) {
        PlaySend(send, tscriptorigin::localsstp);
        PlaySend(send, tscriptorigin::remotesstp);
    }
    return 0;
}
