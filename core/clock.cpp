/*
 * Returns the clock a test installed, or the platform's SystemClock when none is.
 */
#include "core/clock.h"

#include <atomic>

const tclock& SystemClock();

namespace {
std::atomic<const tclock*> installed{nullptr};
}

const tclock& Clock()
{
    const tclock* c = installed.load();
    return c ? *c : SystemClock();
}

void SetClock(const tclock* clock)
{
    installed.store(clock);
}
