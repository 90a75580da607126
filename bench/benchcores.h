#pragma once
// The cores a benchmark may run on, printed beside its figures: the process's affinity mask
// (which taskset or a container narrows) rather than the machine's count.
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

inline unsigned BenchUsableCores()
{
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        unsigned n = 0;
        for (; process != 0; process &= process - 1)
            ++n;
        if (n > 0)
            return n;
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
#endif
    return std::thread::hardware_concurrency();
}

// One line naming the cores, printed before the figures.
inline void PrintBenchCores()
{
    std::printf("figures on %u cores\n", BenchUsableCores());
}
