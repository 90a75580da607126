// Speed of the dictionary engine: compiling generated words and running
// entry calls, each per item and as a ratio to a plain baseline measured in
// the same run. Work and baseline take turns, the best turn of each kept,
// so that a busy moment of the machine falls on both alike; an entry call
// takes well under a microsecond, so the calls are timed in repeated
// batches that last 50 ms a turn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/benchcores.h"
#include "engine/randomsource.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "engine/vanethlexer.h"
#include "script/vxsengine.h"

namespace {

// The thread's run time on Linux, the steady clock under wine (bench/benchcores.h).
using Clock = BenchClock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Word texts of the kinds dictionaries hold: plain talk, entry calls,
// history references and small inline scripts.
std::vector<std::string> GenerateWords(size_t count) {
    TVanethRandom random(12345);
    static const char* const pieces[] = {
        "hello", " ", "${name}", "\\n", "${0}", "$(echo a b)", "\"quoted, text\"", "${greet&time}",
        "\x82\xa0\x82\xa2", "$(if ${flag} yes no)", "${mood}", "\\s[10]",
    };
    std::vector<std::string> words;
    words.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string w = "w" + std::to_string(i);
        unsigned n = 3 + random.Next() % 6;
        for (unsigned k = 0; k < n; ++k) w += pieces[random.Next() % 12];
        words.push_back(std::move(w));
    }
    return words;
}

volatile size_t sink;

}  // namespace

int main() {
    const size_t kWords = 100000;
    std::vector<std::string> words = GenerateWords(kWords);
    size_t bytes = 0;
    for (const auto& w : words) bytes += w.size();

    PrintBenchCores();
    // Baseline: cutting the same texts into tokens, which every compile does first.
    double lexSeconds = 1e9, compileSeconds = 1e9;
    size_t tokens = 0, nodes = 0;
    Clock::time_point start;
    for (int turn = 0; turn < 3; ++turn) {
        start = Clock::now();
        tokens = 0;
        for (const auto& w : words) {
            TVanethLexer lexer(w);
            while (!lexer.AtEnd()) {
                lexer.ReadToken();
                ++tokens;
            }
        }
        lexSeconds = std::min(lexSeconds, Seconds(start));

        start = Clock::now();
        nodes = 0;
        for (const auto& w : words) nodes += TNS_VanethDictionary::Compile(w) ? 1 : 0;
        compileSeconds = std::min(compileSeconds, Seconds(start));
    }

    TVanethEngine store;
    unsigned entry = store.Dictionary().CreateEntry("bench");
    start = Clock::now();
    for (const auto& w : words) store.Dictionary().InsertWordText(entry, w);
    double storeSeconds = Seconds(start);
    sink = nodes + tokens;

    std::printf("compile: %zu words, %zu bytes, %zu tokens\n", kWords, bytes, tokens);
    std::printf("  tokenize only (baseline)  %8.0f ns/word\n", lexSeconds * 1e9 / kWords);
    std::printf("  compile                   %8.0f ns/word  (%.2f x baseline)\n",
                compileSeconds * 1e9 / kWords, compileSeconds / lexSeconds);
    std::printf("  compile and store         %8.0f ns/word  (%.2f x baseline)\n",
                storeSeconds * 1e9 / kWords, storeSeconds / lexSeconds);

    // Entry calls of a small entry: "${small}" run in a fresh context each time.
    TVanethEngine engine;
    engine.SeedRandom(1);
    const char* const smallWords[] = {"good morning", "hello", "hi there", "hey"};
    for (const char* w : smallWords) engine.AddWord("small", w);
    TVanethCodePtr call = TNS_VanethDictionary::Compile("${small}");
    TVanethCodePtr top(call.release()->WrapInContext());

    // Baseline: a name looked up in a map, a random word picked and copied.
    std::map<std::string, std::vector<std::string>> plain;
    for (const char* w : smallWords) plain["small"].push_back(w);
    TVanethRandom random(1);
    size_t total = 0;
    // Each in batches of 10,000 calls (the baseline's batch takes a fraction of a millisecond),
    // repeated until a sample lasts 50 ms; the three take turns for seven rounds and the best
    // sample of each counts.
    const size_t kBatch = 10000;
    const std::vector<double> perCall = BenchBestOfTurns(
        {[&] {
             for (size_t i = 0; i < kBatch; ++i) {
                 const std::vector<std::string>& list = plain.find("small")->second;
                 std::string picked = list[RandomIndexFor(random.Next(), static_cast<uint32_t>(list.size()))];
                 total += picked.size();
             }
         },
         [&] {
             for (size_t i = 0; i < kBatch; ++i) total += top->Run(&engine.Vxs()).size();
         },
         [&] {
             for (size_t i = 0; i < kBatch / 10; ++i) total += engine.RunScript("${small}").size();
         }},
        7, 0.05);
    const double plainNs = perCall[0] * 1e9 / kBatch, callNs = perCall[1] * 1e9 / kBatch,
                 scriptNs = perCall[2] * 1e9 / (kBatch / 10);
    sink = total;

    std::printf("entry calls of an entry of 4 words\n");
    std::printf("  map lookup and pick (baseline) %6.0f ns/call\n", plainNs);
    std::printf("  compiled \"${small}\"            %6.0f ns/call  (%.2f x baseline)\n", callNs, callNs / plainNs);
    std::printf("  RunScript(\"${small}\")          %6.0f ns/call  (%.2f x baseline)\n", scriptNs,
                scriptNs / plainNs);
    std::printf("figure: vaneth_compile_vs_tokenize %.2f (target 5)\n", compileSeconds / lexSeconds);
    std::printf("figure: vaneth_entry_call_vs_map_lookup %.2f (target 4)\n", callNs / plainNs);
    std::printf("figure: vaneth_small_inline_script_vs_map_lookup %.2f (target 8)\n",
                scriptNs / plainNs);
    std::fflush(stdout);
    return 0;
}
