// Loading a generated dictionary of about 10 MB (100,000 entries): the time
// as a ratio to reading and splitting the same file into lines in the same
// run, and the heap bytes the loaded engine holds at its peak as a multiple
// of the file size.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bench/engine/countingheap.h"
#include "engine/dictionaryreader.h"
#include "engine/randomsource.h"
#include "engine/vanethani.h"
#include "engine/vanethlexer.h"
#include "engine/vanethengine.h"
#include "engine/vanethpackedcode.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Entry lines of the kinds dictionaries hold: talk with double-byte text,
// entry calls, history references, inline scripts, quoted texts; about a
// third of the words repeat words of other entries.
std::string GenerateDictionary(size_t entries) {
    TVanethRandom random(4242);
    static const char* const pieces[] = {
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", "hello", " ", "${name}", "${0}", "$(echo a b)",
        "\"quoted, text\"", "${greet&time}", "\x8d\xa1\x93\xfa\x82\xcd", "${mood}", "\\n", "\\s[10]",
    };
    std::vector<std::string> shared;
    std::string text = "# generated\n";
    for (size_t i = 0; i < entries; ++i) {
        text += "entry" + std::to_string(i) + (i % 10 == 0 ? ", alias" + std::to_string(i) : "") + " : ";
        for (unsigned w = 0; w < 3; ++w) {
            if (w) text += ", ";
            if (!shared.empty() && random.Next() % 3 == 0) {
                text += shared[random.Next() % shared.size()];
                continue;
            }
            std::string word;
            unsigned n = 2 + random.Next() % 5;
            for (unsigned k = 0; k < n; ++k) word += pieces[random.Next() % 12];
            word += std::to_string(random.Next() % 1000);
            if (shared.size() < 5000) shared.push_back(word);
            text += word;
        }
        text += "\n";
        if (i % 1000 == 0) text += "[term" + std::to_string(i % 7000) + "] : matched " + std::to_string(i) + "\n";
    }
    return text;
}

volatile size_t sink;

}  // namespace


int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "dictionaryload_bench.txt";
    {
        std::string text = GenerateDictionary(100000);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    size_t fileSize = 0;
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        fileSize = static_cast<size_t>(in.tellg());
    }

    double baseline = 1e9, load = 1e9, parse = 1e9;
    size_t peakBytes = 0, heldBytes = 0, words = 0, entries = 0;
    for (int round = 0; round < 3; ++round) {
        // Baseline: the same file read and split into lines kept in memory.
        auto start = Clock::now();
        {
            std::ifstream in(path, std::ios::binary);
            std::vector<std::string> lines;
            std::string line;
            while (std::getline(in, line)) lines.push_back(line);
            sink = lines.size();
        }
        double b = Seconds(start);
        if (b < baseline) baseline = b;

        // The reader's own share: the same lines trimmed and compiled, nothing stored.
        start = Clock::now();
        {
            TVanethEngine engine;
            std::ifstream in(path, std::ios::binary);
            std::string line;
            size_t compiled = 0;
            TVanethLexer lexer("");
            std::vector<std::string> names;
            TVanethPackedCode code;
            while (std::getline(in, line)) {
                TrimLineInto(line, lexer.text);
                lexer.position = 0;
                names.clear();
                lexer.ReadIdentifierList(names, ',');
                if (lexer.position < lexer.text.size()) ++lexer.position;
                while (lexer.position < lexer.text.size()) {
                    size_t at = lexer.position;
                    code.Clear();
                    if (engine.CompilePackedWord(lexer, code)) ++compiled;
                    if (lexer.position == at) break;
                }
            }
            sink = compiled;
        }
        double p = Seconds(start);
        if (p < parse) parse = p;

        size_t before = heapNow.load();
        heapPeak = before;
        start = Clock::now();
        {
            TVanethEngine engine;
            engine.LoadDictionary(path);
            double l = Seconds(start);
            if (l < load) load = l;
            heldBytes = heapNow.load() - before;
            words = engine.WordCount();
            entries = engine.EntryCount();
        }
        peakBytes = heapPeak.load() - before;
    }
    std::remove(path.c_str());

    std::printf("dictionary load: %zu bytes, %zu entries, %zu words\n", fileSize, entries, words);
    std::printf("  baseline (read and split into lines): %.3f s\n", baseline);
    std::printf("  load: %.3f s, ratio %.2f (target at most 5), compiled by %u worker threads\n", load,
                load / baseline, TDictionaryReader::WorkersFor(fileSize));
    std::printf("  reading and compiling the words on one thread, storing nothing: %.3f s, ratio %.2f\n", parse,
                parse / baseline);
    std::printf("  heap held after load: %.2f x file size; peak during load: %.2f x file size (target at most 4)\n",
                static_cast<double>(heldBytes) / static_cast<double>(fileSize),
                static_cast<double>(peakBytes) / static_cast<double>(fileSize));
    std::fflush(stdout);
    return 0;
}
