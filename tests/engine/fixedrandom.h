// A random source that gives a fixed sequence of 15-bit values, then repeats the last.
#pragma once

#include <deque>

#include "../../engine/randomsource.h"

class TFixedRandom : public TRandomSource {
public:
    explicit TFixedRandom(std::deque<uint32_t> values) : values(std::move(values)) {}
    void Seed(uint32_t) override {}
    uint32_t Next() override {
        uint32_t v = values.front();
        if (values.size() > 1) values.pop_front();
        ++draws;
        return v;
    }
    std::deque<uint32_t> values;
    unsigned draws = 0;
};
