#include "host/modules/shioriresponse.h"

#include <cstdint>
#include <string_view>

#include "foundation/textcodes.h"
#include "foundation/unicodetext.h"
#include "host/modules/shiorirequest.h"

namespace {

// A decimal number with an optional sign; 0 when the text is anything else or too long.
int64_t NumberOrZero(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 18)
        return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The status codes the reader tells apart, as bits: which of them the status line holds.
enum : unsigned {
    kHolds200 = 1,
    kHolds204 = 2,
    kHolds310 = 4,
    kHolds311 = 8,
    kHolds312 = 16,
    kHolds400 = 32,
    kHolds501 = 64,
};

// Every code of three digits that appears somewhere in the line (overlapping ones included), as
// the bits above.
unsigned CodesHeld(std::string_view line)
{
    unsigned held = 0;
    for (size_t i = 0; i + 3 <= line.size(); ++i) {
        const unsigned a = static_cast<unsigned char>(line[i]) - '0';
        const unsigned b = static_cast<unsigned char>(line[i + 1]) - '0';
        const unsigned c = static_cast<unsigned char>(line[i + 2]) - '0';
        if (a > 9 || b > 9 || c > 9)
            continue;
        switch (a * 100 + b * 10 + c) {
        case 200: held |= kHolds200; break;
        case 204: held |= kHolds204; break;
        case 310: held |= kHolds310; break;
        case 311: held |= kHolds311; break;
        case 312: held |= kHolds312; break;
        case 400: held |= kHolds400; break;
        case 501: held |= kHolds501; break;
        default: break;
        }
    }
    return held;
}

// The lines that carry the answer's value; a later one wins.
bool IsValueName(std::string_view name)
{
    return name == "String" || name == "Sentence" || name == "Word" || name == "Status" || name == "Version";
}

// ASCII letters of either case alike; the charset names compared are ASCII.
bool SameNameNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

}  // namespace

ShioriAnswer ReadShioriAnswer(const std::string& answer, ShioriAnswerFields& fields)
{
    ShioriAnswer result;
    // Complete lines only: what follows the last CR LF is no line.
    const std::string_view all = answer;
    const size_t first_end = FindCrLf(all, 0);
    const std::string_view first = first_end == std::string_view::npos ? std::string_view() : all.substr(0, first_end);
    const unsigned held = CodesHeld(first);

    if (held & (kHolds204 | kHolds400 | kHolds501))
        return result;
    if (!(held & (kHolds200 | kHolds310 | kHolds311 | kHolds312))) {
        result.value = answer;
        return result;
    }

    if (first.size() > 11)
        fields.status.assign(first.substr(11, 3));
    else
        fields.status.clear();
    for (std::string& reference : fields.reference)
        reference.clear();

    // Later lines win: only the last value line is kept while walking. Every line read has the
    // form "<name>: <rest>", the name ending at the line's first colon.
    std::string_view value_line;
    bool value_came = false;
    bool sentence_came = false;
    for (size_t p = first_end + 2;;) {
        const size_t q = FindCrLf(all, p);
        if (q == std::string_view::npos)
            break;
        const std::string_view line = all.substr(p, q - p);
        p = q + 2;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon + 1 == line.size() || line[colon + 1] != ' ')
            continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view rest = line.substr(colon + 2);
        if (IsValueName(name)) {
            value_line = rest;
            value_came = true;
            if (name == "Sentence")
                sentence_came = true;
        } else if (name == "Charset") {
            result.charset.assign(rest);
        } else if (name == "To") {
            fields.to.assign(rest);
        } else if (name == "TargetHWnd") {
            fields.target_hwnd = NumberOrZero(rest);
        } else if (name == "Age") {
            const int64_t age = NumberOrZero(rest);
            fields.age = age >= INT32_MIN && age <= INT32_MAX ? static_cast<int32_t>(age) : 0;
        } else if (name == "Sender") {
            fields.sender.assign(rest);
        } else if (name.size() == 10 && name.substr(0, 9) == "Reference" && name[9] >= '0' && name[9] <= '7') {
            fields.reference[name[9] - '0'].assign(rest);
        }
    }
    if (value_came)
        result.value.assign(value_line);
    result.escape_utf8 =
        !result.value.empty() && sentence_came && fields.to.empty() && SameNameNoCase(result.charset, "utf-8");
    return result;
}

std::string ShioriAnswerText(const ShioriAnswer& answer, unsigned code_page)
{
    if (answer.escape_utf8)
        return Utf8ToEscapedText(answer.value);
    return DecodeCharset(answer.value, answer.charset, code_page);
}

std::string ShioriAnswerText(ShioriAnswer&& answer, unsigned code_page)
{
    if (!answer.escape_utf8 && !CharsetIsDecoded(answer.charset))
        return std::move(answer.value);
    return ShioriAnswerText(static_cast<const ShioriAnswer&>(answer), code_page);
}
