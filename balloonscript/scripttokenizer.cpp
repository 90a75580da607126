/*
 * Splits a balloon script into tokens and tag arguments by walking a byte position that the caller
 * passes by reference, so each reader resumes where the last one stopped. A lead byte always takes
 * its following byte with it, so no reader splits a double-byte character or mistakes its second
 * byte for a backslash, bracket or digit. ReadScriptToken yields the tag, ReadCharArgument or
 * ReadBracketArgument then reads its argument from the same position, and ArgumentNumber turns
 * such an argument into an int.
 */
#include "balloonscript/scripttokenizer.h"

#include <climits>

#include "foundation/leadbyte.h"

namespace {

bool LeadAt(const std::string& s, size_t i)
{
    return i < s.size() && IsLeadByte(static_cast<unsigned char>(s[i]));
}

char At(const std::string& s, size_t i)
{
    return i < s.size() ? s[i] : '\0';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string ReadScriptToken(const std::string& script, size_t& position)
{
    // The loop repeats only after dropping a backslash that stands before a double-byte character;
    // that character then comes back whole from the next pass.
    for (;;) {
        if (position >= script.size())
            return "\\e";
        const size_t p = position;
        if (LeadAt(script, p)) {
            // A lead byte in the last position has no partner and comes back as a one-byte token.
            const size_t n = p + 1 < script.size() ? 2 : 1;
            position += n;
            return script.substr(p, n);
        }
        if (script[p] == '\\') {
            if (p + 1 >= script.size()) {
                position += 1;
                return "\\";
            }
            if (LeadAt(script, p + 1)) {
                position += 1;  // a backslash before a double-byte character is dropped
                continue;
            }
            size_t n = 2;
            // Example: "\__a" gives n = 4 and "\_a" gives 3; the clamp below trims a tag cut short
            // by the end, so a script ending in "\_" returns just those two bytes.
            if (script[p + 1] == '_')
                n = At(script, p + 2) == '_' ? 4 : 3;
            if (p + n > script.size())
                n = script.size() - p;
            position += n;
            return script.substr(p, n);
        }
        position += 1;
        return script.substr(p, 1);
    }
}

std::string ReadCharArgument(const std::string& script, size_t& position)
{
    if (position >= script.size() || LeadAt(script, position) || script[position] == '\\')
        return std::string();
    return script.substr(position++, 1);
}

std::string ReadBracketArgument(const std::string& script, size_t& position)
{
    if (At(script, position) != '[' || position >= script.size())
        return std::string();
    size_t p = position + 1;
    std::string argument;
    while (p < script.size()) {
        const char c = script[p];
        if (c == ']') {
            position = p + 1;
            return argument;
        }
        if (LeadAt(script, p)) {
            const size_t n = p + 1 < script.size() ? 2 : 1;
            argument.append(script, p, n);
            p += n;
            continue;
        }
        if (c == '\\') {
            const char next = At(script, p + 1);
            // Only "\]" and "\\" are unescaped; a backslash before any other byte is kept as it
            // stands, and that byte is read on the next pass.
            if ((next == ']' || next == '\\') && p + 1 < script.size()) {
                argument += next;
                p += 2;
                continue;
            }
            if (next == '_' && At(script, p + 2) == 'u') {
                // A character escape "\_u[0xhhhh]" is taken whole: its "]" is not the end. Only
                // its own bytes are taken ("[", an optional "0x", at most four hexadecimal
                // digits, "]"), so a short form such as "\_u[3042]" ends at its own "]".
                const size_t start = p;
                p += 3;
                if (At(script, p) == '[') {
                    ++p;
                    if (At(script, p) == '0' && (At(script, p + 1) == 'x' || At(script, p + 1) == 'X'))
                        p += 2;
                    for (int digits = 0; digits < 4 && IsHexDigit(At(script, p)); ++digits)
                        ++p;
                    if (At(script, p) == ']')
                        ++p;
                }
                if (p > script.size())
                    p = script.size();
                argument.append(script, start, p - start);
                continue;
            }
        }
        argument += c;
        ++p;
    }
    position = script.size();
    return std::string();
}

int ArgumentNumber(const std::string& text, int fallback)
{
    // Whole decimal numbers with an optional sign, as the platform's conversion reads them;
    // anything else (or a number out of range) gives the fallback.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign gives the fallback.
    if (i >= text.size())
        return fallback;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        value = value * 10 + (text[i] - '0');
        // The bound is INT_MAX + 1 so that, with a 32-bit int, "-2147483648" survives the loop;
        // the range check after the sign then rejects "2147483648" without the minus.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return fallback;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return fallback;
    return static_cast<int>(value);
}
