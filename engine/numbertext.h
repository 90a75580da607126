// Number and byte helpers shared by the dictionary engine and its commands.
#pragma once

#include <cstdint>
#include <string>

// Shift-JIS lead byte by the engine's own fixed rule (no code page query).
constexpr bool IsVanethLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsVanethLeadByte(char c) { return IsVanethLeadByte(static_cast<unsigned char>(c)); }

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decimal text of a signed 32-bit number ("-2147483648" included).
std::string IntToString(int32_t n);

// Decimal value of a text: leading white space, one optional sign, digits up
// to the first other byte; no digits give 0; wraps modulo 2^32.
int32_t DecimalValue(const std::string& text);

// Truth of a text: "", "0" and "false" are false, everything else true.
bool IsTrueText(const std::string& text);
