/*
 * Treats bytes in two fixed ranges as double-byte lead bytes, without asking the system.
 */
#include "foundation/leadbyte.h"

bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
