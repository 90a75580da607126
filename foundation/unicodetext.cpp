/*
 * Converts between UTF-8, UTF-16 and code-page text, and writes and reads the escape that carries
 * one UTF-16 unit through byte text. DecodeStep is the UTF-8 decoder shared by Utf8ToUtf16NoBom
 * and Utf8ToEscapedText. ReadEscapeAt is the escape parser: a template, so it runs over bytes for
 * ReadCharacterEscape and over UTF-16 units for EscapedTextToUtf16. Code-page work goes through
 * CodePageToWide and WideToCodePage, and a leading byte-order-mark unit is skipped before UTF-16
 * is written out.
 */
#include "foundation/unicodetext.h"

#include <cstdint>

#include "core/codepage.h"

namespace {

// Six head bytes, four digits and the closing bracket make 11.
constexpr size_t kEscapeLength = 11;  // "\_u[0x" hhhh "]"

inline bool IsContinuation(uint8_t c)
{
    // A continuation byte has the form 10xxxxxx.
    return (c & 0xC0) == 0x80;
}

inline bool IsByteOrderMark(char16_t u)
{
    // Both bytes 0xFE or 0xFF.
    return (u >> 8) >= 0xFE && (u & 0xFF) >= 0xFE;
}

// One step of the UTF-8 walk over p[i..n): advances `i` and gives true with the unit, or false
// when the bytes there give nothing.
inline bool DecodeStep(const uint8_t* p, size_t n, size_t& i, char16_t& unit)
{
    const uint8_t c = p[i];
    if (c < 0x80) {
        unit = c;
        ++i;
        return true;
    }
    // Starting at C2 rejects the overlong C0 and C1 leads. The continuation byte must lie before
    // n.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < n && IsContinuation(p[i + 1])) {
        const uint8_t c1 = p[i + 1];
        // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        unit = (c == 0xC2 && c1 == 0xA5) ? u'\\' : static_cast<char16_t>(((c & 0x1F) << 6) | (c1 & 0x3F));
        i += 2;
        return true;
    }
    if (c >= 0xE0 && c <= 0xEF && i + 2 < n && IsContinuation(p[i + 1]) && IsContinuation(p[i + 2]) &&
        !(c == 0xE0 && p[i + 1] < 0xA0)) {
        const uint8_t c1 = p[i + 1];
        const uint8_t c2 = p[i + 2];
        if (c == 0xE2 && c1 == 0x80 && c2 == 0xBE)
            unit = u'~';
        else
            unit = static_cast<char16_t>(((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F));
        i += 3;
        return true;
    }
    // A bad lead consumes only its own byte, so the next byte is tried as a new start.
    ++i;
    return false;
}

inline const uint8_t* BytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::u16string UnitsOf(const void* buffer, size_t length_in_bytes)
{
    std::u16string units;
    if (!buffer)
        return units;
    const auto* b = static_cast<const uint8_t*>(buffer);
    // Each unit is read little-endian, low byte first. A last odd byte is ignored.
    const size_t count = length_in_bytes / 2;
    units.reserve(count);
    for (size_t k = 0; k < count; ++k)
        units.push_back(static_cast<char16_t>(b[2 * k] | (b[2 * k + 1] << 8)));
    return units;
}

inline unsigned CodeOf(char c) { return static_cast<uint8_t>(c); }
inline unsigned CodeOf(char16_t c) { return c; }

int HexDigit(unsigned c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

// The escape check over any sequence of characters (bytes or UTF-16 units).
template <typename Text>
bool ReadEscapeAt(const Text& text, size_t pos, char16_t* unit)
{
    // pos is checked first so that size - pos cannot wrap.
    if (pos > text.size() || text.size() - pos < kEscapeLength)
        return false;
    static const char head[] = "\\_u[0x";
    for (size_t k = 0; k < 6; ++k)
        if (CodeOf(text[pos + k]) != static_cast<unsigned>(head[k]))
            return false;
    if (CodeOf(text[pos + 10]) != ']')
        return false;
    unsigned value = 0;
    for (size_t k = 6; k < 10; ++k) {
        const int d = HexDigit(CodeOf(text[pos + k]));
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    *unit = static_cast<char16_t>(value);
    return true;
}

}  // namespace

std::u16string Utf8ToUtf16NoBom(const std::string& text)
{
    // Every unit starts at a byte that is no continuation byte: that many at most, written in
    // place and cut to size at the end.
    const uint8_t* p = BytesOf(text);
    const size_t n = text.size();
    size_t starts = 0;
    // Each unit uses its own lead byte, which is never a continuation byte, so the number of lead
    // bytes bounds the output size. Dropped bytes only leave k smaller. "é" (C3 A9) counts 1.
    for (size_t i = 0; i < n; ++i)
        starts += !IsContinuation(p[i]);
    std::u16string out(starts, u'\0');
    size_t i = 0, k = 0;
    while (i < n) {
        // ASCII is copied directly, without calling DecodeStep.
        if (p[i] < 0x80) {
            out[k++] = p[i++];
            continue;
        }
        char16_t unit;
        if (DecodeStep(p, n, i, unit))
            out[k++] = unit;
    }
    out.resize(k);
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    const size_t first = !text.empty() && IsByteOrderMark(text[0]) ? 1 : 0;
    size_t size = 0;
    for (size_t k = first; k < text.size(); ++k)
        size += text[k] < 0x80 ? 1 : text[k] < 0x800 ? 2 : 3;
    std::string out(size, '\0');
    char* q = &out[0];
    for (size_t k = first; k < text.size(); ++k) {
        const unsigned u = text[k];
        if (u < 0x80) {
            *q++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *q++ = static_cast<char>(0xC0 | (u >> 6));
            *q++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *q++ = static_cast<char>(0xE0 | (u >> 12));
            *q++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *q++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const void* buffer, size_t length_in_bytes)
{
    return Utf16ToUtf8(UnitsOf(buffer, length_in_bytes));
}

std::string Utf16ToCodePage(const std::u16string& text, unsigned code_page)
{
    const size_t skip = !text.empty() && IsByteOrderMark(text[0]) ? 1 : 0;
    return WideToCodePage(text.data() + skip, text.size() - skip, code_page);
}

std::string Utf16ToCodePage(const void* buffer, size_t length_in_bytes, unsigned code_page)
{
    return Utf16ToCodePage(UnitsOf(buffer, length_in_bytes), code_page);
}

std::u16string CodePageToUtf16(const std::string& text, unsigned code_page)
{
    return CodePageToWide(text, code_page);
}

std::string Utf8ToCodePage(const std::string& text, unsigned code_page)
{
    // A UTF-8 byte-order mark decodes to unit FEFF, which Utf16ToCodePage then skips.
    return Utf16ToCodePage(Utf8ToUtf16NoBom(text), code_page);
}

std::string CodePageToUtf8(const std::string& text, unsigned code_page)
{
    return Utf16ToUtf8(CodePageToWide(text, code_page));
}

std::string CharacterEscape(char16_t unit)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "\\_u[0x";
    // Upper-case digits: 0x20AC becomes "\_u[0x20AC]".
    s += hex[(unit >> 12) & 15];
    s += hex[(unit >> 8) & 15];
    s += hex[(unit >> 4) & 15];
    s += hex[unit & 15];
    s += ']';
    return s;
}

bool ReadCharacterEscape(const std::string& text, size_t pos, char16_t* unit)
{
    return ReadEscapeAt(text, pos, unit);
}

std::string Utf8ToEscapedText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    const uint8_t* p = BytesOf(text);
    size_t i = 0;
    char16_t unit;
    while (i < text.size()) {
        // Bytes that decode to nothing are dropped. C2 A5 and E2 80 BE decode to ASCII, so they
        // come out plain, not escaped.
        if (!DecodeStep(p, text.size(), i, unit))
            continue;
        if (unit < 0x80)
            out += static_cast<char>(unit);
        else
            out += CharacterEscape(unit);
    }
    return out;
}

std::u16string EscapedTextToUtf16(const std::string& text, unsigned code_page)
{
    // Converted first, escapes found after: a trail byte 0x5C of a double-byte character is then
    // part of its character and can never start an escape.
    const std::u16string wide = CodePageToWide(text, code_page);
    std::u16string out;
    out.reserve(wide.size());
    size_t k = 0;
    while (k < wide.size()) {
        char16_t unit;
        // Only a whole escape is taken. "\_u[0x12G4]" fails on G and stays as its 11 characters of
        // text.
        if (wide[k] == u'\\' && ReadEscapeAt(wide, k, &unit)) {
            out.push_back(unit);
            k += kEscapeLength;
        } else {
            out.push_back(wide[k]);
            ++k;
        }
    }
    return out;
}

std::string EscapedTextToUtf8(const std::string& text, unsigned code_page)
{
    return Utf16ToUtf8(EscapedTextToUtf16(text, code_page));
}
