// libFuzzer target: compiles arbitrary bytes as words and scripts, checks that
// source forms compile back to stable forms, and runs the compiled words
// against a small dictionary the input fills; the whole input is also read
// as packed code.
//
// Input: lines. "=name word" adds a word to an entry; any other line is run
// as a script text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "engine/vanethpackedcode.h"
#include "script/vxsengine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    // The same bytes as packed code: damaged code must give null, never a
    // read past the end or a runaway recursion.
    if (TVanethCodePtr unpacked = UnpackCode(input)) {
        TVanethPackedCode repacked;
        PackCode(*unpacked, repacked);
        if (input.compare(0, repacked.bytes.size(), repacked.bytes) != 0) abort();
    }
    TVanethEngine engine;
    engine.SetDataPath("/nonexistent-fuzz-data/");
    // Loops and fan-out are bounded by a step budget, not by the language.
    engine.Vxs().SetRunBudget(20000);
    engine.Vxs().SetOutputLimit(256 << 10);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;

        TVanethCodePtr tree = TNS_VanethDictionary::Compile(line);
        if (tree) {
            std::string once = TNS_VanethDictionary::Compile(tree->GetSource())->GetSource();
            TVanethCodePtr again = TNS_VanethDictionary::Compile(once);
            if (!again || again->GetSource() != once) abort();
        }
        if (!line.empty() && line[0] == '=') {
            size_t blank = line.find(' ');
            if (blank != std::string::npos) engine.AddWord(line.substr(1, blank - 1), line.substr(blank + 1));
            continue;
        }
        try {
            std::string result = engine.RunScript(line);
            (void)result;
        } catch (const std::exception&) {
            // a dictionary syntax error raised by "load" below a command
        }
        if (engine.Vxs().StackDepth() != 0 || engine.Vxs().RunDepth() != 0) abort();
    }
    return 0;
}
