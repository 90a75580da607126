#include "foundation/randomgenerator.h"

#include "foundation/clock.h"

void TRandomGenerator::Randomize()
{
    seed_ = Clock().TickCount();
}
