// The engine's random source: 15-bit values (0 to 32767), replaceable for tests.
#pragma once

#include <cstdint>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    virtual void Seed(uint32_t seed) = 0;
    // Next value, 0 to 32767.
    virtual uint32_t Next() = 0;
};

// The linear congruential generator of the Windows C runtime's rand():
// state = state * 214013 + 2531011, value = bits 16 to 30 of the state.
// Written out here so that every build (mingw and Linux) draws the same values.
class TVanethRandom : public TRandomSource {
public:
    explicit TVanethRandom(uint32_t seed = 1) : state(seed) {}
    void Seed(uint32_t seed) override { state = seed; }
    uint32_t Next() override {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    }

private:
    uint32_t state;
};

// A pick from 0 to n - 1 for a 15-bit value r: r / 32767 * n truncated, and
// n - 1 when that gives n. Computed exactly in integers so every build agrees.
inline uint32_t RandomIndexFor(uint32_t r, uint32_t n) {
    if (n == 0) return 0;
    uint64_t index = static_cast<uint64_t>(r) * n / 32767u;
    if (index >= n) index = n - 1;
    return static_cast<uint32_t>(index);
}
