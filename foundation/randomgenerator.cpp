/*
 * Reseeds the generator from the clock's tick count, replacing its whole state.
 */
#include "foundation/randomgenerator.h"

#include "core/clock.h"

void TRandomGenerator::Randomize()
{
    seed_ = Clock().TickCount();
}
