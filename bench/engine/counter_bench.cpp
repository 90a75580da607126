// A dictionary that counts: 1,000,000 "inc" of one entry, and the heap the
// engine holds afterwards as a multiple of what it held after the first
// (target 2: a counter must not grow the store without end).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/engine/countingheap.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"

int main() {
    TVanethEngine engine;
    // A small conversation dictionary beside the counter.
    for (int i = 0; i < 200; ++i) engine.AddWord("talk" + std::to_string(i), "hello ${name} number " + std::to_string(i));
    engine.AddWord("tick", "$(inc seconds)");
    engine.RunEntry("tick");
    const size_t before = heapNow.load();
    for (int i = 1; i < 1000000; ++i) engine.RunEntry("tick");
    const size_t after = heapNow.load();
    std::printf("counter: %s after 1000000 inc, %u word ids given, %u words stored now, heap %zu -> %zu bytes\n",
                engine.RunFirstWord("seconds").c_str(), engine.WordCount(), engine.Dictionary().LiveWordCount(),
                before, after);
    std::printf("figure: counter_heap_growth %.2f (target 2)\n", static_cast<double>(after) / static_cast<double>(before));
    return 0;
}
