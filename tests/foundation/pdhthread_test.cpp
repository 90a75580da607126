#include "foundation/pdhthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A fake "pdh.dll": each collect moves the counter on; the value read is the number of collects.
std::mutex fakelock;
std::vector<std::string> addedpaths;
std::atomic<int> collects{0}, opens{0}, closes{0};

LONG WINAPI FakeOpen(const wchar_t*, DWORD_PTR, tpdhapi::tquery* query)
{
    ++opens;
    *query = reinterpret_cast<tpdhapi::tquery>(0x10);
    return 0;
}
LONG WINAPI FakeClose(tpdhapi::tquery)
{
    ++closes;
    return 0;
}
LONG WINAPI FakeAdd(tpdhapi::tquery, const char* path, tpdhapi::tcounter* counter)
{
    std::lock_guard<std::mutex> lock(fakelock);
    addedpaths.push_back(path);
    *counter = reinterpret_cast<tpdhapi::tcounter>(0x20);
    return 0;
}
LONG WINAPI FakeCollect(tpdhapi::tquery)
{
    ++collects;
    return 0;
}
double WINAPI FakeValue(tpdhapi::tcounter, LONG* status)
{
    *status = 0;
    // A value whose two halves differ, so that a torn read would show.
    return 4294967296.0 * collects.load() + collects.load();
}

tpdhapi FakeApi()
{
    tpdhapi api;
    api.OpenQuery = FakeOpen;
    api.CloseQuery = FakeClose;
    api.VbAddCounter = FakeAdd;
    api.CollectQueryData = FakeCollect;
    api.VbGetDoubleCounterValue = FakeValue;
    return api;
}

}  // namespace

TEST(PdhThread, CounterPathsOfTheTwoKinds)
{
    const tpdhapi api = FakeApi();
    tpdhthread cpu("velmor", 500, &api);
    tpdhmemorythread memory("velmor", 1000, &api);
    EXPECT_EQ(cpu.CounterPath(), "\\Process(velmor#0)\\% Processor Time");
    EXPECT_EQ(memory.CounterPath(), "\\Process(velmor#0)\\Working Set");
    std::lock_guard<std::mutex> lock(fakelock);
    EXPECT_EQ(addedpaths.back(), "\\Process(velmor#0)\\Working Set");
}

TEST(PdhThread, SamplesUntilTheOwnerStopsItAndClosesItsQuery)
{
    const tpdhapi api = FakeApi();
    const int closedbefore = closes.load();
    {
        tpdhthread cpu("Idle", 5, &api);
        EXPECT_EQ(cpu.LastValue(), 0.0);  // made suspended: nothing sampled yet
        Sleep(30);
        EXPECT_EQ(cpu.LastValue(), 0.0);
        cpu.Start();
        for (int i = 0; i < 2000 && cpu.LastValue() == 0.0; ++i)
            Sleep(1);
        EXPECT_GT(cpu.LastValue(), 0.0);
        // A long interval must not hold the owner at shut-down.
        const DWORD start = GetTickCount();
        cpu.Terminate();
        cpu.WaitFor();
        EXPECT_LT(GetTickCount() - start, 500u);
        const double value = cpu.LastValue();
        const double high = static_cast<double>(static_cast<long long>(value / 4294967296.0));
        EXPECT_EQ(value - high * 4294967296.0, high);  // whole, never half of two samples
    }
    EXPECT_EQ(closes.load(), closedbefore + 1);
}

TEST(PdhThread, ShutDownWithinALongIntervalWhenTold)
{
    const tpdhapi api = FakeApi();
    tpdhmemorythread memory("velmor", 60000, &api);
    memory.Start();
    Sleep(20);
    const DWORD start = GetTickCount();
    memory.Terminate();
    memory.WaitFor();
    EXPECT_LT(GetTickCount() - start, 500u);
}

TEST(PdhThread, TheSystemLibraryMayGiveNothingButNeverFails)
{
    // Where per-process counters are missing (wine) the values stay 0; the calls still succeed.
    if (!BindPdhApi())
        GTEST_SKIP() << "no pdh.dll";
    EXPECT_GE(ProcessWorkingSet("velmor"), 0.0);
    tpdhthread cpu("velmor", 10);
    cpu.Start();
    Sleep(50);
    cpu.Terminate();
    cpu.WaitFor();
    EXPECT_GE(cpu.LastValue(), 0.0);
    FreePdhApi();
}
