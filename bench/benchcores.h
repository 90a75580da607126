#pragma once
// The cores a benchmark may run on, printed beside its figures: the process's affinity mask
// (which taskset or a container narrows) rather than the machine's count.
#include <chrono>
#include <cstdio>
#include <ctime>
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

// The clock of the single-threaded benchmarks. On Linux it is the time the calling thread ran
// (CLOCK_THREAD_CPUTIME_ID): on a machine loaded by other work a measurement then keeps its
// value instead of taking in the time other processes had the core. Under wine the thread's run
// time comes in steps of 10 ms, so there it is the steady clock, and the figures rely on the
// turns taken between work and baseline.
struct BenchClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BenchClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept
    {
#ifdef _WIN32
        return time_point(
            std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
#else
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<rep>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
#endif
    }
};
