// Arithmetic on integer texts and the character codes of Shift-JIS texts,
// under the expression command.
#pragma once

#include <string>

// The error the arithmetic and the expression evaluator throw; only the
// expression command catches it.
struct TVxsExprError {
    std::string text;
};

// "" or "-" or a digit, or "-" followed by digits; every other byte a digit.
bool IsInteger(const std::string& text);

// Decimal texts of a + b, a - b, a * b (wrapping at 32 bits), a / b
// (truncated toward zero) and the remainder with the sign of a. They throw
// "non-numeric argument" first, then "division by zero".
std::string ExprAdd(const std::string& a, const std::string& b);
std::string ExprSub(const std::string& a, const std::string& b);
std::string ExprMul(const std::string& a, const std::string& b);
std::string ExprDiv(const std::string& a, const std::string& b);
std::string ExprMod(const std::string& a, const std::string& b);

// One code per character: lead * 256 + trail for a double-byte character,
// the byte itself otherwise (a lead byte in last place included).
std::u16string MultibyteToWide(const std::string& bytes);
std::string WideToMultibyte(const std::u16string& codes);
