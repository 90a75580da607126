/*
 * Byte-string helpers for text that may hold double-byte characters. Each one walks in whole
 * characters, a lead byte taking its trail byte along, so searches, case folding and replacements
 * never start inside a character. The Pos functions count positions from 1 and return 0 for not
 * found. The field readers share one static split of the last line asked about. The rest splits
 * paths, lists and fields, and converts numbers to and from hex and Base64.
 */
#include "foundation/texthelpers.h"

#include <cstring>

#include "foundation/leadbyte.h"

namespace {

bool Lead(const std::string& s, size_t i)
{
    // A lead byte counts as one only when a trail byte follows; a lead byte at the very end is
    // handled as a single byte.
    return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
}

size_t FindFrom(const std::string& text, const std::string& pattern, size_t from)
{
    // An empty pattern or a start past the end never matches.
    if (pattern.empty() || from > text.size())
        return std::string::npos;
    return text.find(pattern, from);
}

std::string ReplaceWalk(const std::string& text, const std::string& pattern, const std::string& replacement,
                        bool bracket_rule)
{
    if (text.empty() || pattern.empty())
        return text;
    // Under the bracket rule, text between "[" and "]" is never replaced, except when the pattern
    // is CRLF. For example, ReplaceAll("a[a]a", "a", "b") gives "b[a]b".
    const bool brackets = bracket_rule && pattern != "\r\n";
    std::string out;
    out.reserve(text.size());
    bool in_bracket = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (brackets) {
            if (c == '[')
                in_bracket = true;
            else if (c == ']')
                in_bracket = false;
        }
        // A match is tested only at character starts, never at a trail byte, because the else
        // branch below steps over whole double-byte characters.
        if (c == pattern[0] && !in_bracket && text.compare(i, pattern.size(), pattern) == 0) {
            out += replacement;
            i += pattern.size();
            continue;
        }
        if (Lead(text, i)) {
            out.append(text, i, 2);
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The remembered split of the field helpers: callers read many fields of one line in a row.
struct SplitCache {
    std::string text;
    char separator = 0;
    bool valid = false;
    tstringlistex fields;
};

SplitCache& Cache()
{
    static SplitCache cache;
    return cache;
}

std::string NthField(const std::string& text, char separator, int n)
{
    SplitCache& cache = Cache();
    // The split is redone only when the text or the separator differs from the last call.
    if (!cache.valid || cache.separator != separator || cache.text != text) {
        SplitByChar(text, separator, cache.fields);
        cache.text = text;
        cache.separator = separator;
        cache.valid = true;
    }
    return cache.fields.Get(n);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any non-hex character counts as 0.
    return 0;
}

std::string DropHexPrefix(const std::string& hex)
{
    if (hex.size() >= 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X'))
        return hex.substr(2);
    return hex;
}

// Position (0-based) just past the last path separator, double-byte aware.
size_t NameStart(const std::string& path)
{
    // For "c:\dir\a.txt" this gives 7; for "c:name" it gives 2.
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        if (Lead(path, i)) {
            i += 2;
            continue;
        }
        // ":" only ends a drive ("c:name"); elsewhere it belongs to the name.
        if (path[i] == '\\' || path[i] == '/' || (path[i] == ':' && i == 1))
            start = i + 1;
        ++i;
    }
    return start;
}

}  // namespace

std::string LeftBytes(const std::string& text, int n)
{
    if (n <= 0)
        return std::string();
    return text.substr(0, static_cast<size_t>(n));
}

std::string RightBytes(const std::string& text, int n)
{
    if (n <= 0)
        return std::string();
    if (static_cast<size_t>(n) >= text.size())
        return text;
    return text.substr(text.size() - static_cast<size_t>(n));
}

std::string ReverseText(const std::string& text)
{
    return std::string(text.rbegin(), text.rend());
}

std::string BeforeFirstBlank(const std::string& text)
{
    const size_t p = text.find(' ');
    return p == std::string::npos ? text : text.substr(0, p);
}

std::string AfterFirstBlank(const std::string& text)
{
    const size_t p = text.find(' ');
    return p == std::string::npos ? std::string() : text.substr(p + 1);
}

std::string BeforeFirstColon(const std::string& text)
{
    const size_t p = text.find(':');
    return p == std::string::npos ? text : text.substr(0, p);
}

std::string AfterFirstComma(const std::string& text)
{
    const int p = PosIgnoreCase(",", text);
    // PosIgnoreCase counts from 1, so substr(p) starts just after the comma: "a,b,c" gives "b,c".
    // With no comma, the whole text comes back.
    return p == 0 ? text : text.substr(static_cast<size_t>(p));
}

std::string BeforeFirstComma(const std::string& text)
{
    const int p = PosIgnoreCase(",", text);
    // "a,b" gives "a"; with no comma the result is empty.
    return p == 0 ? std::string() : text.substr(0, static_cast<size_t>(p - 1));
}

std::string SecondCommaField(const std::string& text)
{
    const std::string rest = AfterFirstComma(text);
    const std::string field = BeforeFirstComma(rest);
    // For "a,b,c" the rest is "b,c" and the field is "b". For "a,b" there is no second comma, so
    // the rest "b" is returned.
    return field.empty() ? rest : field;
}

std::string TextInBrackets(const std::string& text)
{
    const int open = PosIgnoreCase("[", text);
    const int close = PosIgnoreCase("]", text);
    if (open == 0 || close == 0 || close < open)
        return std::string();
    // For "x[ab]y", open is 2 and close is 5, which gives "ab". The first "]" in the text is used,
    // and one before the "[" gives an empty result.
    return text.substr(static_cast<size_t>(open), static_cast<size_t>(close - open - 1));
}

int LastPos(const std::string& pattern, const std::string& text)
{
    if (pattern.empty() || pattern.size() > text.size())
        return 0;
    const size_t p = text.rfind(pattern);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string AfterLastColon(const std::string& text, const std::string& fallback)
{
    const size_t p = text.rfind(':');
    return p == std::string::npos ? fallback : text.substr(p + 1);
}

std::string BeforeLastColon(const std::string& text)
{
    const size_t p = text.rfind(':');
    return p == std::string::npos ? std::string() : text.substr(0, p);
}

int PosFrom(const std::string& pattern, const std::string& text, int start)
{
    // Start positions below 1 are treated as 1.
    if (start < 1)
        start = 1;
    const size_t p = FindFrom(text, pattern, static_cast<size_t>(start - 1));
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string LowerText(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        // Trail bytes are skipped, so a trail byte in the A-Z range is left unchanged.
        if (Lead(out, i)) {
            ++i;
            continue;
        }
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

int PosIgnoreCase(const std::string& pattern, const std::string& text)
{
    if (pattern.empty() || text.empty())
        return 0;
    const std::string p = LowerText(pattern);
    const std::string t = LowerText(text);
    for (size_t i = 0; i < t.size();) {
        if (t.compare(i, p.size(), p) == 0)
            return static_cast<int>(i) + 1;
        // Steps over whole characters, so a match can never begin at a trail byte.
        i += Lead(t, i) ? 2 : 1;
    }
    return 0;
}

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    return ReplaceWalk(text, pattern, replacement, true);
}

std::string ReplaceAllPlain(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    return ReplaceWalk(text, pattern, replacement, false);
}

bool ReplaceFirst(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty())
        return false;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            text.replace(i, pattern.size(), replacement);
            return true;
        }
        i += Lead(text, i) ? 2 : 1;
    }
    return false;
}

std::string DeleteAll(const std::string& text, const std::string& pattern)
{
    return ReplaceAll(text, pattern, std::string());
}

bool HasDbcsChar(const std::string& text)
{
    for (unsigned char c : text)
        if (IsLeadByte(c))
            return true;
    return false;
}

std::string UrlHost(const std::string& url)
{
    if (url.find("//") == std::string::npos)
        return url;
    const std::string rest = url.size() > 7 ? url.substr(7) : std::string();
    const size_t slash = rest.find('/');
    return slash == std::string::npos ? rest : rest.substr(0, slash);
}

std::string UrlPath(const std::string& url)
{
    if (url.find("//") == std::string::npos)
        return url;
    const std::string rest = url.size() > 7 ? url.substr(7) : std::string();
    const size_t slash = rest.find('/');
    return slash == std::string::npos ? rest : rest.substr(slash);
}

int CornerFromName(const std::string& name)
{
    const std::string n = LowerText(name);
    if (n == "righttop")
        return 1;
    if (n == "leftbottom")
        return 2;
    if (n == "rightbottom")
        return 3;
    return 0;
}

bool PointInsideRect(TextPoint point, TextRect rect)
{
    // The comparisons are strict, so a point on an edge counts as outside.
    return rect.left < point.x && point.x < rect.right && rect.top < point.y && point.y < rect.bottom;
}

std::string ExtractFolder(const std::string& path)
{
    return path.substr(0, NameStart(path));
}

std::string ExtractFileName(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string ExtractFileExt(const std::string& path)
{
    const size_t start = NameStart(path);
    size_t dot = std::string::npos;
    // Only dots in the name part count, and the last one wins: "d.x\a.tar.gz" gives ".gz", and
    // "d.x\a" gives "".
    for (size_t i = start; i < path.size(); i += Lead(path, i) ? 2 : 1)
        if (path[i] == '.')
            dot = i;
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string BareFileName(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::string ext = ExtractFileExt(path);
    return name.substr(0, name.size() - ext.size());
}

std::string InsertBeforeExt(const std::string& path, const std::string& suffix)
{
    return ExtractFolder(path) + BareFileName(path) + suffix + ExtractFileExt(path);
}

std::string SafeFileName(const std::string& name)
{
    // A file name must not steer the path, whatever brackets it holds.
    static const char reserved[] = "\\/:,;*?\"><|&=";
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        if (Lead(out, i)) {
            ++i;
            continue;
        }
        // strchr also finds the terminating NUL of the set, so NUL bytes are excluded explicitly
        // and kept. Trail bytes are skipped, so reserved characters are replaced only where they
        // stand as characters of their own.
        if (std::strchr(reserved, out[i]) != nullptr && out[i] != '\0')
            out[i] = '_';
    }
    return out;
}

std::string JoinList(const tstringlistex& list)
{
    std::string text;
    for (int32_t i = 0; i < list.Count(); ++i)
        text += list[i];
    return text;
}

std::string ListToCrlfText(const tstringlistex& list)
{
    return list.GetText();
}

void CrlfTextToList(const std::string& text, tstringlistex& list)
{
    list.Clear();
    size_t p = 0;
    // "a\r\nb\r\n" gives "a" and "b" with no empty last item; an empty text gives an empty list.
    while (p < text.size()) {
        const size_t q = text.find("\r\n", p);
        if (q == std::string::npos) {
            list.Add(text.substr(p));
            break;
        }
        list.Add(text.substr(p, q - p));
        p = q + 2;
    }
}

int SplitByChar(const std::string& text, char separator, tstringlistex& list)
{
    list.Clear();
    if (text.empty())
        return 0;
    size_t begin = 0;
    size_t end = text.size();
    if (text[0] == '[')
        ++begin;
    // The "]" only counts when it is a character of its own, not the trail byte of a
    // double-byte character (as in "ゾ", 83 5D).
    bool ends_with_bracket = false;
    for (size_t i = begin; i < end; i += Lead(text, i) ? 2 : 1)
        ends_with_bracket = text[i] == ']' && !Lead(text, i);
    if (ends_with_bracket)
        --end;
    const std::string body = text.substr(begin, end - begin);
    // With no separator, the whole body becomes one item; "[]" gives one empty item.
    if (body.find(separator) == std::string::npos) {
        list.Add(body);
        return list.Count();
    }
    size_t p = 0;
    for (;;) {
        const size_t q = body.find(separator, p);
        if (q == std::string::npos) {
            // A trailing separator adds no empty last field: "a,b," gives "a" and "b", while ",a"
            // gives "" and "a".
            if (p < body.size())
                list.Add(body.substr(p));
            break;
        }
        list.Add(body.substr(p, q - p));
        p = q + 1;
    }
    return list.Count();
}

std::string NthCommaField(const std::string& text, int n)
{
    return NthField(text, ',', n);
}

std::string NthControlAField(const std::string& text, int n)
{
    return NthField(text, '\x01', n);
}

std::string ThousandsSeparated(const std::string& digits)
{
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes before each digit that starts a group of three counted from the right:
        // "1234567" gives "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string TwoDigits(int n)
{
    std::string s = std::to_string(n);
    return s.size() == 1 ? "0" + s : s;
}

int HexByteValue(const std::string& text)
{
    const std::string hex = DropHexPrefix(text);
    // Exactly two digits must remain after any "0x" prefix: "0x1F" gives 31, and "1F2" gives 0.
    if (hex.size() != 2)
        return 0;
    return HexDigit(hex[0]) * 16 + HexDigit(hex[1]);
}

std::string HexToBlock(const std::string& hex)
{
    const std::string digits = DropHexPrefix(hex);
    // An odd last digit is dropped.
    std::string block(digits.size() / 2, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(HexByteValue(digits.substr(2 * i, 2)));
    return block;
}

std::string HexToText(const std::string& hex)
{
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2)
        text += static_cast<char>(HexByteValue(hex.substr(i, 2)));
    return text;
}

std::string ByteToHex(uint8_t byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[byte >> 4], digits[byte & 15]};
}

std::string WordToHex(uint16_t value)
{
    // 0x1A2B gives "1A2B".
    return ByteToHex(static_cast<uint8_t>(value >> 8)) + ByteToHex(static_cast<uint8_t>(value & 0xFF));
}

std::string Base64Encode(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each full three-byte group becomes four characters, six bits each.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One or two leftover bytes are padded with "=": "M" gives "TQ==", and "Ma" gives "TWE=".
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2)
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}
