#pragma once
#include <cstdint>

// The class library's random generator: a 32-bit linear congruential generator whose whole state
// is its seed. Each user keeps an instance of its own, so that a scramble that reseeds it never
// disturbs another thread's or another module's numbers.
class TRandomGenerator {
public:
    explicit TRandomGenerator(uint32_t seed = 0) : seed_(seed) {}

    uint32_t Seed() const { return seed_; }
    void SetSeed(uint32_t seed) { seed_ = seed; }
    // Seeds from the clock's tick count.
    void Randomize();
    // 0 .. range-1; 0 when range is 0.
    uint32_t Next(uint32_t range)
    {
        seed_ = seed_ * 0x08088405u + 1u;
        return static_cast<uint32_t>((static_cast<uint64_t>(seed_) * range) >> 32);
    }

private:
    uint32_t seed_;
};
