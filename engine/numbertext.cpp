/*
 * Converts between 32-bit integers and decimal text, and reads truth values from text, using fixed
 * ASCII rules that do not depend on the locale.
 */
#include "engine/numbertext.h"

std::string IntToString(int32_t n) {
    // Work on the magnitude as unsigned so the smallest value needs no negation.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    char buffer[12];
    size_t pos = sizeof buffer;
    // Fills the buffer from its end backwards; 12 bytes hold ten digits and a sign.
    do {
        buffer[--pos] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) buffer[--pos] = '-';
    return std::string(buffer + pos, sizeof buffer - pos);
}

int32_t DecimalValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
            text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    // Negation and overflow both happen in unsigned arithmetic, so "-2147483648" comes back exact
    // and larger values wrap.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

bool IsTrueText(const std::string& text) {
    return !(text.empty() || text == "0" || text == "false");
}
