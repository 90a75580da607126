/*
 * Tests GuardedCall, which runs a callable and returns false instead of crashing when a hardware
 * fault or unhandled structured exception occurs inside it. It can also report the fault's code
 * and address in a GuardedFault. The faults come from faulter.dll, loaded by the Faulter member of
 * each test's fixture, with its exported functions looked up by name. Each test checks that the
 * caller carries on normally after faults: with guards nested or repeated, on several threads,
 * under stack overflow, and alongside C++ exceptions and handlers set up below the guard. A child
 * process shows that a fault outside any guard still ends a program.
 */
#include "foundation/guardedcall.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/common/testfolder.h"
#include "tests/foundation/childprocess.h"

namespace {

class Faulter {
public:
    // The module is null when the library cannot be loaded; SetUp then fails the test before any
    // function pointer is called.
    Faulter() : module_(LoadLibraryA("faulter.dll")) {}
    ~Faulter()
    {
        if (module_)
            FreeLibrary(module_);
    }
    template <class F>
    F Get(const char* name) const
    {
        // Going through void* converts the FARPROC to any function-pointer type; a missing export
        // gives null.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    bool Loaded() const { return module_ != nullptr; }

private:
    HMODULE module_;
};

class GuardedCallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(faulter.Loaded()); }
    // Declared before the function pointers so that it is constructed first. Members are
    // initialised in declaration order, and each pointer's initialiser calls faulter.Get.
    Faulter faulter;
    int (*add)(int, int) = faulter.Get<int (*)(int, int)>("fault_add");
    int (*read)(INT_PTR) = faulter.Get<int (*)(INT_PTR)>("fault_read");
    void (*write)(INT_PTR, int) = faulter.Get<void (*)(INT_PTR, int)>("fault_write");
    int (*divide)(int, int) = faulter.Get<int (*)(int, int)>("fault_divide");
    void (*illegal)() = faulter.Get<void (*)()>("fault_illegal");
    int (*deep)(int) = faulter.Get<int (*)(int)>("fault_deep");
};

TEST_F(GuardedCallTest, FaultsBecomeFailureAndTheCallerGoesOn)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        DWORD code;
    } cases[] = {
        {"read through null", [&] { read(0); }, EXCEPTION_ACCESS_VIOLATION},
        {"write through null", [&] { write(0, 1); }, EXCEPTION_ACCESS_VIOLATION},
        {"write to a wild address", [&] { write(static_cast<INT_PTR>(0x10), 1); }, EXCEPTION_ACCESS_VIOLATION},
        {"integer divide by zero", [&] { divide(7, 0); }, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {"illegal instruction", [&] { illegal(); }, EXCEPTION_ILLEGAL_INSTRUCTION},
        {"fault deep in the module", [&] { deep(200); }, EXCEPTION_ACCESS_VIOLATION},
        {"an exception nobody handles (a foreign C++ one)", [] { RaiseException(0xE06D7363, 0, 0, nullptr); }, 0xE06D7363},
    };
    for (const Case& c : cases) {
        // The value changes from 41 to 42 before the fault and would become 0 only if the call
        // returned normally.
        int before = 41;
        GuardedFault fault;
        EXPECT_FALSE(GuardedCall([&] {
            before = 42;  // effects before the fault stay
            c.call();
            before = 0;
        }, &fault)) << c.what;
        EXPECT_EQ(before, 42) << c.what;
        EXPECT_EQ(fault.code, c.code) << c.what;
        EXPECT_NE(fault.address, nullptr) << c.what;
        // The module and the guard work as before.
        int sum = 0;
        // A successful call after each fault shows that the guard and the module still work on
        // this thread.
        EXPECT_TRUE(GuardedCall([&] { sum = add(2, 3); })) << c.what;
        EXPECT_EQ(sum, 5) << c.what;
    }
}

TEST_F(GuardedCallTest, ManyFaultsInARowLeaveTheStackAndRegistersSound)
{
    // Values the compiler keeps in callee-saved registers across the calls must survive.
    double accumulated = 0.5;
    long long total = 0;
    for (int i = 0; i < 2000; ++i) {
        const bool ok = GuardedCall([&] { read(0); });
        // A successful call would add 1000, so a total of 2000 proves that each of the 2000 faults
        // was reported.
        total += ok ? 1000 : 1;
        accumulated += 1.0;
    }
    EXPECT_EQ(total, 2000);
    EXPECT_DOUBLE_EQ(accumulated, 2000.5);
}

TEST_F(GuardedCallTest, AStackOverflowIsSurvivedTwice)
{
    auto overflow = faulter.Get<int (*)(int)>("fault_overflow");
    for (int round = 0; round < 2; ++round) {
        GuardedFault fault;
        // The second round shows that the first overflow left the guard able to catch another.
        EXPECT_FALSE(GuardedCall([&] { overflow(1); }, &fault)) << round;
        EXPECT_EQ(fault.code, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW)) << round;
    }
    int sum = 0;
    EXPECT_TRUE(GuardedCall([&] { sum = add(1, 2); }));
    EXPECT_EQ(sum, 3);
}

TEST_F(GuardedCallTest, GuardsNest)
{
    bool inner_result = true;
    const bool outer_result = GuardedCall([&] {
        // The inner guard takes the divide fault, so the outer body goes on to add and the outer
        // call succeeds.
        inner_result = GuardedCall([&] { divide(1, 0); });
        add(1, 1);
    });
    EXPECT_FALSE(inner_result);
    EXPECT_TRUE(outer_result);

    // A fault after the inner guard ended belongs to the outer one.
    bool inner_ok = false;
    EXPECT_FALSE(GuardedCall([&] {
        inner_ok = GuardedCall([&] { add(1, 1); });
        read(0);
    }));
    EXPECT_TRUE(inner_ok);
}

TEST_F(GuardedCallTest, CppExceptionsPassThroughAndLeaveNoGuardBehind)
{
    // A C++ exception is not turned into a failure: it leaves GuardedCall and reaches the caller.
    // The calls that follow show that no guard state was left behind.
    EXPECT_THROW(GuardedCall([] { throw std::runtime_error("x"); }), std::runtime_error);
    // One thrown and caught inside the guarded part is no fault either.
    bool caught = false;
    EXPECT_TRUE(GuardedCall([&] {
        try {
            throw std::runtime_error("inner");
        } catch (const std::runtime_error&) {
            caught = true;
        }
    }));
    EXPECT_TRUE(caught);
    EXPECT_FALSE(GuardedCall([&] { read(0); }));
    int sum = 0;
    EXPECT_TRUE(GuardedCall([&] { sum = add(20, 22); }));
    EXPECT_EQ(sum, 42);
}

TEST_F(GuardedCallTest, EachThreadHasItsOwnGuard)
{
    int failures = 0;
    // failures is written only by the worker thread and sum only by this thread, so each thread's
    // faults must stay with its own guard.
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            if (!GuardedCall([&] { divide(1, 0); }))
                ++failures;
    });
    int sum = 0;
    for (int i = 0; i < 100; ++i)
        GuardedCall([&] { sum += add(1, 0); });
    worker.join();
    EXPECT_EQ(failures, 100);
    EXPECT_EQ(sum, 100);
}

TEST_F(GuardedCallTest, HandlersBelowTheGuardSeeTheFaultFirst)
{
    // IsBadReadPtr handles its own fault; inside a guard it returns just as outside one.
    const BOOL outside = IsBadReadPtr(reinterpret_cast<const void*>(16), 4);
    BOOL inside = -1;
    EXPECT_TRUE(GuardedCall([&] { inside = IsBadReadPtr(reinterpret_cast<const void*>(16), 4); }));
    EXPECT_EQ(inside, outside);
    EXPECT_NE(inside, FALSE);
    // A fault nobody below handles is still the guard's.
    EXPECT_FALSE(GuardedCall([&] { read(0); }));
}

TEST(GuardedCallProcess, AnUnguardedFaultStillEndsTheProgram)
{
    // Run in a separate process so that the fault ending the program does not end this test run.
    testing_support::Child child("\"" + testing_support::ProgramFolder() + "system_child.exe\" fault");
    ASSERT_TRUE(child.Started());
    const testing_support::ChildResult r = child.Finish();
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.output.find("recovered"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not reached"), std::string::npos);
    EXPECT_NE(r.exit_code, 0u);
}

}  // namespace
