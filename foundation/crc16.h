#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// CRC-16 of the MCRF4XX kind: reflected polynomial 0x8408, initial value 0xFFFF, no final XOR.
// It only tells changed bytes apart; it guards nothing.
uint16_t Crc16Of(const void* bytes, size_t size);
// Four upper-case hexadecimal digits ("FFFF" for no bytes).
std::string Crc16Text(const std::string& bytes);
