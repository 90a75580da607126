#pragma once
// The cores a benchmark may run on, printed beside its figures: the process's affinity mask
// (which taskset or a container narrows) rather than the machine's count.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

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

// Seconds that `reps` calls of `fn` in a row take.
inline double BenchTimeRepeats(const std::function<void()>& fn, size_t reps)
{
    const auto start = BenchClock::now();
    for (size_t i = 0; i < reps; ++i)
        fn();
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// How many calls of `fn` in a row take at least `least` seconds. A piece of work that takes a
// fraction of a millisecond, timed alone, swings by more than itself with a moment of the
// machine's other work or (under wine) a step of the clock.
inline size_t BenchRepeatsFor(const std::function<void()>& fn, double least)
{
    size_t reps = 1;
    for (;;) {
        const double took = BenchTimeRepeats(fn, reps);
        if (took >= least)
            return reps;
        // Aimed a fifth past the mark from what this try took; a hundred times more when it took
        // next to nothing.
        const double grow = took > least / 100 ? least * 1.2 / took : 100;
        reps = std::max(reps + 1, static_cast<size_t>(static_cast<double>(reps) * grow));
    }
}

// Pieces of work measured side by side: each is repeated until one sample of it lasts at least
// `least` seconds, and the pieces take turns for `rounds` rounds, a different one first each
// round (the first of a turn may pay for the others' leftovers), so that a busy moment of the
// machine falls on all alike. The best sample of each, in seconds a call.
inline std::vector<double> BenchBestOfTurns(const std::vector<std::function<void()>>& pieces, int rounds,
                                            double least = 0.05)
{
    std::vector<size_t> reps;
    for (const auto& piece : pieces)
        reps.push_back(BenchRepeatsFor(piece, least));
    std::vector<double> best(pieces.size(), 1e30);
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < pieces.size(); ++k) {
            const size_t i = (static_cast<size_t>(round) + k) % pieces.size();
            best[i] = std::min(best[i], BenchTimeRepeats(pieces[i], reps[i]) / static_cast<double>(reps[i]));
        }
    return best;
}
