#include "host/modules/shioriresponse.h"

#include <cstdint>
#include <string_view>

#include "foundation/textcodes.h"
#include "foundation/texthelpers.h"
#include "foundation/unicodetext.h"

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

// Where the next CR LF starts, from `from` on; npos when none. A plain loop: answers are short
// and their lines few, so a library search per line costs more than the bytes.
size_t FindLineEnd(std::string_view text, size_t from)
{
    for (size_t i = from; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n')
            return i;
    return std::string_view::npos;
}

// The three characters appear somewhere in the line.
bool HoldsCode(std::string_view line, const char (&code)[4])
{
    for (size_t i = 0; i + 3 <= line.size(); ++i)
        if (line[i] == code[0] && line[i + 1] == code[1] && line[i + 2] == code[2])
            return true;
    return false;
}

// The lines that carry the answer's value; a later one wins.
bool IsValueName(std::string_view name)
{
    return name == "String" || name == "Sentence" || name == "Word" || name == "Status" || name == "Version";
}

}  // namespace

ShioriAnswer ReadShioriAnswer(const std::string& answer, ShioriAnswerFields& fields)
{
    ShioriAnswer result;
    // Complete lines only: what follows the last CR LF is no line.
    const std::string_view all = answer;
    const size_t first_end = FindLineEnd(all, 0);
    const std::string_view first = first_end == std::string_view::npos ? std::string_view() : all.substr(0, first_end);
    auto holds = [&first](const char (&code)[4]) { return HoldsCode(first, code); };

    if (holds("204") || holds("400") || holds("501"))
        return result;
    if (!holds("200") && !holds("310") && !holds("311") && !holds("312")) {
        result.value = answer;
        return result;
    }

    fields.status = first.size() > 11 ? std::string(first.substr(11, 3)) : std::string();
    for (std::string& reference : fields.reference)
        reference.clear();

    // Later lines win: only the last value line is kept while walking. Every line read has the
    // form "<name>: <rest>", the name ending at the line's first colon.
    std::string_view value_line;
    bool value_came = false;
    bool sentence_came = false;
    for (size_t p = first_end + 2;;) {
        const size_t q = FindLineEnd(all, p);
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
        !result.value.empty() && sentence_came && fields.to.empty() && LowerText(result.charset) == "utf-8";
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
