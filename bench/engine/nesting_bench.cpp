// The stack that one level of "$(" nesting costs in each pass a word goes
// through (compile, unpack, run, source form, destruction), and the stack
// one level of entry-call recursion costs when run. Measured by painting a
// stack area below the caller, doing the work from the same frame, and
// finding the deepest byte it changed; two depths give the cost of a level.
// The figures set the nesting limits (engine/vanethcompiler.h, the run depth
// in script/vxsengine.h) and the stack of the loader's workers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include "bench/benchcores.h"
#include "engine/dictionaryreader.h"

#include "engine/vanethcode.h"
#include "engine/vanethcompiler.h"
#include "engine/vanethengine.h"
#include "engine/vanethlexer.h"
#include "engine/vanethpackedcode.h"
#include "script/vxsengine.h"

namespace {

constexpr size_t kArea = 1536 * 1024;
constexpr unsigned char kPaint = 0xA5;

// The two use one frame of the same size from the same caller, so their
// areas lie at the same place; the empty asm keeps the compiler from
// dropping the stores or the reads.
__attribute__((noinline)) void Paint() {
    unsigned char area[kArea];
    std::memset(area, kPaint, kArea);
    asm volatile("" : : "r"(area) : "memory");
}

__attribute__((noinline)) size_t Used() {
    unsigned char area[kArea];
    asm volatile("" : : "r"(area) : "memory");
    size_t i = 0;
    while (i < kArea && area[i] == kPaint) ++i;
    return kArea - i;
}

// The deepest nesting of every kind of node: each argument holds a text and
// the next script, so each level is a script, a statement and a word.
std::string Nested(unsigned levels) {
    std::string text;
    for (unsigned i = 0; i < levels; ++i) text += "$(echo a";
    text += "x";
    for (unsigned i = 0; i < levels; ++i) text += ")";
    return text;
}

struct TPasses {
    size_t compile, unpack, run, source, destroy;
};

template <typename Work>
__attribute__((noinline)) size_t Measure(Work work) {
    Paint();
    work();
    return Used();
}

TPasses MeasureNesting(unsigned levels) {
    const std::string text = Nested(levels);
    TPasses p{};
    TVanethPackedCode code;
    p.compile = Measure([&] {
        TVanethLexer lexer(text);
        CompileWordCode(code, lexer, 0);
    });
    TVanethCodePtr tree;
    p.unpack = Measure([&] { tree = UnpackCode(code.bytes); });
    if (!tree) {
        std::printf("nesting %u does not unpack\n", levels);
        return p;
    }
    TVanethEngine engine;
    TVanethCodePtr top(tree.release()->WrapInContext());
    std::string result;
    p.run = Measure([&] { result = top->Run(&engine.Vxs()); });
    std::string expected;
    for (unsigned i = 0; i < levels; ++i) expected += "a";
    if (result != expected + "x") std::printf("nesting %u does not run fully\n", levels);
    std::string source;
    p.source = Measure([&] { source = top->GetSource(); });
    p.destroy = Measure([&] { top.reset(); });
    return p;
}

// An entry that calls itself until the run depth stops it.
size_t MeasureRecursion() {
    TVanethEngine engine;
    engine.AddWord("r", "$(echo a${r})");
    std::string result;
    return Measure([&] { result = engine.RunEntry("r"); });
}

// The stack the main thread reserves: the program's own header on Windows
// (what pavit and the host start with, and what a thread started with the
// default gets), the stack limit on Linux.
size_t MainThreadStack() {
#ifdef _WIN32
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return static_cast<size_t>(nt->OptionalHeader.SizeOfStackReserve);
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return static_cast<size_t>(limit.rlim_cur);
    return 8u << 20;
#endif
}

}  // namespace

int main() {
    PrintBenchCores();
    const unsigned low = 16, high = kMaxScriptNesting;
    const TPasses a = MeasureNesting(low), b = MeasureNesting(high);
    auto perLevel = [&](size_t x, size_t y) { return static_cast<double>(y - x) / (high - low); };
    std::printf("stack per level of \"$(\" nesting, limit %u:\n", kMaxScriptNesting);
    std::printf("  compile %.0f bytes, unpack %.0f, run %.0f, source %.0f, destroy %.0f\n",
                perLevel(a.compile, b.compile), perLevel(a.unpack, b.unpack), perLevel(a.run, b.run),
                perLevel(a.source, b.source), perLevel(a.destroy, b.destroy));
    std::printf("  at the limit: compile %zu bytes, unpack %zu, run %zu, source %zu, destroy %zu\n", b.compile,
                b.unpack, b.run, b.source, b.destroy);
    const size_t recursion = MeasureRecursion();
    std::printf("entry recursion to the run depth %zu: %zu bytes (%.0f per run level)\n", TVxsEngine::kMaxRunDepth,
                recursion, static_cast<double>(recursion) / TVxsEngine::kMaxRunDepth);
    // At the nesting limit every pass runs on a thread that runs words (the
    // main thread's stack), and the compile also on the loader's workers.
    const size_t deepest = std::max({b.compile, b.unpack, b.run, b.source, b.destroy});
    const size_t stack = MainThreadStack();
    std::printf("main thread stack %zu bytes, loader worker stack %zu bytes\n", stack,
                TDictionaryReader::kThreadStack);
    std::printf("figure: nesting_%u_levels_share_of_main_stack %.3f (target 0.25)\n", high,
                static_cast<double>(deepest) / static_cast<double>(stack));
    std::printf("figure: nesting_%u_levels_compile_share_of_worker_stack %.3f (target 0.25)\n", high,
                static_cast<double>(b.compile) / static_cast<double>(TDictionaryReader::kThreadStack));
    std::printf("figure: entry_recursion_share_of_main_stack %.3f (target 0.25)\n",
                static_cast<double>(recursion) / static_cast<double>(stack));
    std::fflush(stdout);
    return 0;
}
