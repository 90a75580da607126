#include "host/modules/shioriresponse.h"

#include <cstdint>
#include <vector>

#include "foundation/textcodes.h"
#include "foundation/texthelpers.h"
#include "foundation/unicodetext.h"

namespace {

// One complete line of the answer: [begin, end) before its CR LF.
struct Line {
    size_t begin, end;
};

// Complete lines only: what follows the last CR LF is no line.
std::vector<Line> AnswerLines(const std::string& answer)
{
    std::vector<Line> lines;
    size_t p = 0;
    for (;;) {
        const size_t q = answer.find("\r\n", p);
        if (q == std::string::npos)
            break;
        lines.push_back(Line{p, q});
        p = q + 2;
    }
    return lines;
}

bool StartsWith(const std::string& answer, const Line& line, const char* prefix, size_t length)
{
    return line.end - line.begin >= length && answer.compare(line.begin, length, prefix) == 0;
}

std::string Rest(const std::string& answer, const Line& line, size_t length)
{
    return answer.substr(line.begin + length, line.end - line.begin - length);
}

// A decimal number with an optional sign; 0 when the text is anything else or too long.
int64_t NumberOrZero(const std::string& text)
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

struct Prefix {
    const char* text;
    size_t length;
};

const Prefix kValuePrefixes[] = {{"String: ", 8}, {"Sentence: ", 10}, {"Word: ", 6}, {"Status: ", 8}, {"Version: ", 9}};

}  // namespace

ShioriAnswer ReadShioriAnswer(const std::string& answer, ShioriAnswerFields& fields)
{
    ShioriAnswer result;
    const std::vector<Line> lines = AnswerLines(answer);
    const std::string first = lines.empty() ? std::string() : answer.substr(0, lines[0].end);
    auto holds = [&first](const char* code) { return first.find(code) != std::string::npos; };

    if (holds("204") || holds("400") || holds("501"))
        return result;
    if (!holds("200") && !holds("310") && !holds("311") && !holds("312")) {
        result.value = answer;
        return result;
    }

    fields.status = first.size() > 11 ? first.substr(11, 3) : std::string();
    for (size_t i = 1; i < lines.size(); ++i)
        if (StartsWith(answer, lines[i], "Charset: ", 9))
            result.charset = Rest(answer, lines[i], 9);
    for (std::string& reference : fields.reference)
        reference.clear();

    // Later lines win: only the position of the last value line is kept while walking.
    const Line* value_line = nullptr;
    size_t value_prefix = 0;
    bool sentence_came = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        for (size_t k = 0; k < sizeof kValuePrefixes / sizeof kValuePrefixes[0]; ++k) {
            if (StartsWith(answer, line, kValuePrefixes[k].text, kValuePrefixes[k].length)) {
                value_line = &line;
                value_prefix = kValuePrefixes[k].length;
                if (k == 1)
                    sentence_came = true;
            }
        }
        if (StartsWith(answer, line, "To: ", 4)) {
            fields.to = Rest(answer, line, 4);
        } else if (StartsWith(answer, line, "TargetHWnd: ", 12)) {
            fields.target_hwnd = NumberOrZero(Rest(answer, line, 12));
        } else if (StartsWith(answer, line, "Age: ", 5)) {
            const int64_t age = NumberOrZero(Rest(answer, line, 5));
            fields.age = age >= INT32_MIN && age <= INT32_MAX ? static_cast<int32_t>(age) : 0;
        } else if (StartsWith(answer, line, "Sender: ", 8)) {
            fields.sender = Rest(answer, line, 8);
        } else if (StartsWith(answer, line, "Reference", 9) && line.end - line.begin >= 12) {
            const char n = answer[line.begin + 9];
            if (n >= '0' && n <= '7' && answer.compare(line.begin + 10, 2, ": ") == 0)
                fields.reference[n - '0'] = Rest(answer, line, 12);
        }
    }
    if (value_line)
        result.value = Rest(answer, *value_line, value_prefix);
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
