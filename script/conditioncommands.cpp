/*
 * Evaluates the conditions of the "test" and "[" commands. Both hand their words to
 * EvaluateCondition, "[" after dropping one closing "]", and get "true" or "false" back.
 */
#include "script/conditioncommands.h"

#include "engine/numbertext.h"
#include "script/vxshelptexts.h"

std::string EvaluateCondition(const std::vector<std::string>& words) {
    // A missing operand or an extra word gives "false", never an error.
    if (words.size() != 4) return "false";
    const std::string& left = words[1];
    const std::string& op = words[2];
    const std::string& right = words[3];
    // std::string orders bytes as unsigned values, a prefix first.
    const int text = left.compare(right);
    // Both forms are computed before the operator is known. The plain operators use only the text
    // order and the "-" operators only a and b, so "10" < "9" holds as text while "10" -lt "9"
    // does not.
    const int32_t a = DecimalValue(left), b = DecimalValue(right);
    bool holds;
    if (op == "==" || op == "=") holds = text == 0;
    else if (op == "!=") holds = text != 0;
    else if (op == "<") holds = text < 0;
    else if (op == ">") holds = text > 0;
    else if (op == "<=") holds = text <= 0;
    else if (op == ">=") holds = text >= 0;
    else if (op == "-eq") holds = a == b;
    else if (op == "-ne") holds = a != b;
    else if (op == "-lt") holds = a < b;
    else if (op == "-gt") holds = a > b;
    else if (op == "-le") holds = a <= b;
    else if (op == "-ge") holds = a >= b;
    else holds = false;
    // An unknown operator falls through to false, the same answer as a comparison that fails.
    return holds ? "true" : "false";
}

bool VXS_test::Describe() { return DescribeFromHelpTexts(*this, "test"); }
std::string VXS_test::Call(const std::vector<std::string>& words) { return EvaluateCondition(words); }

bool VXS_test2::Describe() { return DescribeFromHelpTexts(*this, "["); }
std::string VXS_test2::Call(const std::vector<std::string>& words) {
    std::vector<std::string> copy = words;
    // Only a "]" that is the last word is dropped, and only one of them; "[ a = b" without it
    // still evaluates.
    if (!copy.empty() && copy.back() == "]") copy.pop_back();
    return EvaluateCondition(copy);
}
