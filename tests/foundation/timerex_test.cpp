#include "foundation/timerex.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Waits up to ms for pred, polling; the timings under wine jitter, so bounds stay loose.
template <class Pred>
bool WaitFor(Pred pred, int ms)
{
    for (int i = 0; i < ms; ++i) {
        if (pred())
            return true;
        Sleep(1);
    }
    return pred();
}

}  // namespace

TEST(TimerEx, DefaultsAndClampingToTheDevicePeriods)
{
    ttimerex t;
    EXPECT_EQ(t.EventType, PERIODIC);
    EXPECT_EQ(t.Delay(), t.MaxPeriod());
    EXPECT_EQ(t.Resolution(), t.MinPeriod());
    const struct {
        uint32_t asked, expected;
    } cases[] = {{0, t.MinPeriod()}, {1000000, t.MaxPeriod()}, {50, 50}};
    for (const auto& c : cases) {
        t.SetDelay(c.asked);
        EXPECT_EQ(t.Delay(), c.expected) << c.asked;
        t.SetResolution(c.asked);
        EXPECT_EQ(t.Resolution(), c.expected) << c.asked;
    }
}

TEST(TimerEx, StartNeedsAHandlerAndRefusesASecondStart)
{
    ttimerex t;
    t.SetDelay(10);
    EXPECT_FALSE(t.Start());
    EXPECT_FALSE(t.Running());
    t.OnTimer = [](ttimerex&) {};
    EXPECT_TRUE(t.Start());
    EXPECT_FALSE(t.Start());
    EXPECT_TRUE(t.Stop());
    EXPECT_FALSE(t.Running());
}

TEST(TimerEx, OneShotTicksOnceThenReportsStopped)
{
    ttimerex t;
    std::atomic<int> ticks{0};
    t.EventType = ONESHOT;
    t.SetDelay(10);
    t.OnTimer = [&](ttimerex& sender) {
        EXPECT_EQ(&sender, &t);
        ++ticks;
    };
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(WaitFor([&] { return !t.Running(); }, 1000));
    Sleep(100);
    EXPECT_EQ(ticks.load(), 1);
    // Started again, it ticks again.
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(WaitFor([&] { return ticks.load() == 2; }, 1000));
}

TEST(TimerEx, OneShotRestartsFromItsOwnHandlerAndRightAfterIt)
{
    ttimerex t;
    std::atomic<int> ticks{0};
    std::atomic<int> refused{0};
    t.EventType = ONESHOT;
    t.SetDelay(1);
    // From inside the handler: it is no longer running, so the restart is taken.
    t.OnTimer = [&](ttimerex& sender) {
        if (++ticks < 3 && !sender.Start())
            ++refused;
    };
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(WaitFor([&] { return ticks.load() == 3; }, 2000));
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(WaitFor([&] { return !t.Running(); }, 1000));

    // Right after the handler has told another thread: the restart is never refused.
    std::atomic<int> signalled{0};
    t.OnTimer = [&](ttimerex&) { ++signalled; };
    for (int round = 1; round <= 50; ++round) {
        ASSERT_TRUE(WaitFor([&] { return signalled.load() == round - 1; }, 1000));
        if (!t.Start())
            ++refused;
        ASSERT_TRUE(WaitFor([&] { return signalled.load() == round; }, 1000)) << round;
    }
    EXPECT_EQ(refused.load(), 0);
}

TEST(TimerEx, PeriodicTicksUntilStopped)
{
    ttimerex t;
    std::atomic<int> ticks{0};
    t.SetDelay(10);
    t.SetResolution(1);
    t.OnTimer = [&](ttimerex&) { ++ticks; };
    ASSERT_TRUE(t.Start());
    Sleep(500);
    ASSERT_TRUE(t.Stop());
    const int seen = ticks.load();
    EXPECT_GE(seen, 10);
    EXPECT_LE(seen, 150);
    Sleep(60);
    EXPECT_EQ(ticks.load(), seen);
}

TEST(TimerEx, DestroyedWhileItsHandlerRunsWaitsForTheTickAndNeverTicksAgain)
{
    auto t = std::make_unique<ttimerex>();
    std::atomic<bool> inside{false}, finished{false};
    std::atomic<int> ticks{0};
    t->SetDelay(5);
    t->OnTimer = [&](ttimerex& sender) {
        ++ticks;
        inside = true;
        Sleep(50);
        // Still a live object: reading it after the pause must be safe.
        EXPECT_EQ(sender.Delay(), 5u);
        finished = true;
    };
    ASSERT_TRUE(t->Start());
    ASSERT_TRUE(WaitFor([&] { return inside.load(); }, 1000));
    t.reset();
    EXPECT_TRUE(finished.load());
    const int seen = ticks.load();
    Sleep(50);
    EXPECT_EQ(ticks.load(), seen);
}

TEST(TimerEx, DestroyedByItsOwnHandler)
{
    std::unique_ptr<ttimerex> t = std::make_unique<ttimerex>();
    std::atomic<int> ticks{0};
    std::atomic<bool> gone{false};
    t->SetDelay(5);
    t->OnTimer = [&](ttimerex&) {
        if (++ticks == 2) {
            t.reset();
            gone = true;
        }
    };
    ASSERT_TRUE(t->Start());
    ASSERT_TRUE(WaitFor([&] { return gone.load(); }, 2000));
    Sleep(50);
    EXPECT_EQ(ticks.load(), 2);
}

TEST(PendingMark, AtMostOneStepIsEverPending)
{
    tpendingmark mark;
    std::atomic<int> pending{0}, most{0}, posted{0};
    ttimerex t;
    t.SetDelay(1);
    t.OnTimer = [&](ttimerex&) {
        if (mark.TryRaise()) {
            const int now = ++pending;
            if (now > most)
                most = now;
            ++posted;
        }
    };
    ASSERT_TRUE(t.Start());
    // The GUI side: runs a slow step and lowers the mark after it, for at least 40 rounds and until
    // the timer has posted twice (a loaded machine may delay its first ticks).
    for (int i = 0; i < 40 || (posted.load() < 2 && i < 2000); ++i) {
        if (mark.Raised()) {
            Sleep(3);
            --pending;
            mark.Lower();
        }
        Sleep(1);
    }
    t.Stop();
    EXPECT_EQ(most.load(), 1);
    EXPECT_GT(posted.load(), 1);
}
