// An engine with fixed random values and clock, and commands called directly.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>

#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "script/vxsengine.h"
#include "tests/engine/fixedrandom.h"

class TFixedClock : public TClockSource {
public:
    explicit TFixedClock(TLocalTime time) : time(time) {}
    TLocalTime Now() override { return time; }
    TLocalTime time;
};

class VxsTest : public ::testing::Test {
protected:
    void FixRandom(std::deque<uint32_t> values) {
        engine.Vxs().SetRandomSource(std::unique_ptr<TRandomSource>(new TFixedRandom(std::move(values))));
    }
    std::string Call(std::initializer_list<std::string> words) {
        return engine.Vxs().CallFunction(std::vector<std::string>(words));
    }
    std::string Run(const std::string& text) {
        std::string result = engine.RunScript(text);
        EXPECT_EQ(engine.Vxs().StackDepth(), 0u) << text;
        return result;
    }
    // The entry's words as source forms, as "enumerate" lists them.
    std::string Words(const std::string& entry) { return Call({"enumerate", entry}); }

    TVanethEngine engine;
};
