/*
 * Checks the script engine's stack of context slots, the empty answer to unknown commands, and
 * that a run budget ends an endless loop.
 */
#include "engine/vanethengine.h"
#include "script/vxsengine.h"

#include <gtest/gtest.h>

TEST(VxsEngine, ContextStack) {
    TVanethEngine engine;
    TVxsEngine& vxs = engine.Vxs();
    // Popping an empty stack is allowed, and Top stays null.
    vxs.Pop();  // nothing to pop
    EXPECT_EQ(vxs.Top(), nullptr);
    // With no context, Record keeps nothing, so "lost" never shows up in a later history.
    vxs.Record("lost");
    {
        TContextSlotGuard context(vxs, true);
        vxs.Record("r");
        ASSERT_NE(vxs.Top(), nullptr);
        EXPECT_EQ(vxs.Top()->history, std::vector<std::string>{"r"});
        {
            // A false guard pushes a slot with no context: Top is null and Record goes nowhere,
            // yet the depth still counts two.
            TContextSlotGuard empty(vxs, false);
            EXPECT_EQ(vxs.Top(), nullptr);
            vxs.Record("nowhere");
            EXPECT_EQ(vxs.StackDepth(), 2u);
        }
        EXPECT_EQ(vxs.Top()->history.size(), 1u);
    }
    // Each guard pops its slot when its scope ends.
    EXPECT_EQ(vxs.StackDepth(), 0u);
}

TEST(VxsEngine, UnknownCommandsGiveNothing) {
    TVanethEngine engine;
    EXPECT_EQ(engine.Vxs().CallFunction({"nosuch", "a"}), "");
    EXPECT_EQ(engine.Vxs().CallFunction({}), "");
    EXPECT_EQ(engine.Vxs().CallFunction({"echo", "a", "b"}), "a b");
    // Names are case sensitive, so ECHO is unknown.
    EXPECT_EQ(engine.Vxs().CallFunction({"ECHO", "a"}), "");
}

TEST(VxsEngine, RunBudgetStopsLoops) {
    TVanethEngine engine;
    engine.Vxs().SetRunBudget(50);
    // A budget of 50 keeps the endless output under 60 characters and leaves the stack empty.
    EXPECT_LT(engine.RunScript("$(while 1 x)").size(), 60u);
    EXPECT_EQ(engine.Vxs().StackDepth(), 0u);
}
