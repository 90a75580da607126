#include "host/modules/shioriresponse.h"

#include <cstdint>
#include <vector>

#include "foundation/texthelpers.h"

namespace {

bool StartsWith(const std::string& line, const std::string& prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

// Complete lines only: what follows the last CR LF is no line.
std::vector<std::string> AnswerLines(const std::string& answer)
{
    std::vector<std::string> lines;
    size_t p = 0;
    for (;;) {
        const size_t q = answer.find("\r\n", p);
        if (q == std::string::npos)
            break;
        lines.push_back(answer.substr(p, q - p));
        p = q + 2;
    }
    return lines;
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

}  // namespace

ShioriAnswer ReadShioriAnswer(const std::string& answer, ShioriAnswerFields& fields)
{
    ShioriAnswer result;
    const std::vector<std::string> lines = AnswerLines(answer);
    const std::string first = lines.empty() ? std::string() : lines[0];
    auto holds = [&first](const char* code) { return first.find(code) != std::string::npos; };

    if (holds("204") || holds("400") || holds("501"))
        return result;
    if (!holds("200") && !holds("310") && !holds("311") && !holds("312")) {
        result.value = answer;
        return result;
    }

    fields.status = first.size() > 11 ? first.substr(11, 3) : std::string();
    for (size_t i = 1; i < lines.size(); ++i)
        if (StartsWith(lines[i], "Charset: "))
            result.charset = lines[i].substr(9);
    for (std::string& reference : fields.reference)
        reference.clear();

    static const char* const kValuePrefixes[] = {"String: ", "Sentence: ", "Word: ", "Status: ", "Version: "};
    bool sentence_came = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        for (const char* prefix : kValuePrefixes) {
            const std::string p(prefix);
            if (StartsWith(line, p)) {
                result.value = line.substr(p.size());
                if (p == "Sentence: ")
                    sentence_came = true;
            }
        }
        if (StartsWith(line, "To: "))
            fields.to = line.substr(4);
        else if (StartsWith(line, "TargetHWnd: "))
            fields.target_hwnd = NumberOrZero(line.substr(12));
        else if (StartsWith(line, "Age: "))
        {
            const int64_t age = NumberOrZero(line.substr(5));
            fields.age = age >= INT32_MIN && age <= INT32_MAX ? static_cast<int32_t>(age) : 0;
        }
        else if (StartsWith(line, "Sender: "))
            fields.sender = line.substr(8);
        else if (StartsWith(line, "Reference") && line.size() >= 12 && line[9] >= '0' && line[9] <= '7' &&
                 line.compare(10, 2, ": ") == 0)
            fields.reference[line[9] - '0'] = line.substr(12);
    }
    result.escape_utf8 =
        !result.value.empty() && sentence_came && fields.to.empty() && LowerText(result.charset) == "utf-8";
    return result;
}
