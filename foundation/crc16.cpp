/*
 * Runs the shared CRC-16 update from its initial value over raw bytes, and formats the result as
 * hexadecimal text.
 */
#include "foundation/crc16.h"

#include "foundation/tcrclist.h"

uint16_t Crc16Of(const void* bytes, size_t size)
{
    return Crc16Update(kCrc16Initial, bytes, size);
}

std::string Crc16Text(const std::string& bytes)
{
    return Crc16Hex(Crc16Of(bytes.data(), bytes.size()));
}
