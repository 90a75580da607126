/*
 * Asks the system's active code page whether a byte begins a double-byte character.
 */
#include "foundation/leadbyte.h"

#include <windows.h>

bool IsLeadByte(unsigned char c)
{
    return IsDBCSLeadByte(c) != FALSE;
}
