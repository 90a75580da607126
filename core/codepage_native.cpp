/*
 * Converts as Latin-1 whatever the code page: unit 0xE9 becomes byte 0xE9, unit 0x20AC becomes
 * '?'.
 */
#include "core/codepage.h"

std::string WideToCodePage(const char16_t* units, size_t count, unsigned /*code_page*/)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(units[i] <= 0xFF ? static_cast<char>(units[i]) : '?');
    return out;
}

std::u16string CodePageToWide(const std::string& text, unsigned /*code_page*/)
{
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(static_cast<char16_t>(c));
    return out;
}
