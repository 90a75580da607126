/*
 * Decimal texts and Shift-JIS character codes for the expression command. IsInteger guards every
 * operand, and Compute converts both operands with DecimalValue and rejects a zero divisor. It
 * then works in 32-bit unsigned arithmetic and turns the result back into text. The five Expr
 * functions only pick the operation. The code conversions pair a lead byte with the byte after it
 * into one 16-bit code and split such codes back.
 */
#include "script/numbertextarithmetic.h"

#include <cstdint>

#include "engine/numbertext.h"

bool IsInteger(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsAsciiDigit(text[i])) continue;
        if (i == 0 && text[i] == '-') continue;
        return false;
    }
    return true;
}

namespace {

enum class Op { Add, Sub, Mul, Div, Mod };

// Both checks run before any arithmetic, so "x" divided by "0" reports the non-numeric argument.
// Adding "2147483647" and "1" gives the bits 0x80000000, read back as "-2147483648".
std::string Compute(const std::string& a, const std::string& b, Op op) {
    if (!IsInteger(a) || !IsInteger(b)) throw TVxsExprError{"non-numeric argument"};
    const int32_t x = DecimalValue(a), y = DecimalValue(b);
    if ((op == Op::Div || op == Op::Mod) && y == 0) throw TVxsExprError{"division by zero"};
    // Sums, differences and products wrap in unsigned arithmetic; the
    // smallest value divided by -1 wraps to itself with remainder 0 instead
    // of trapping.
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    uint32_t r = 0;
    switch (op) {
        case Op::Add: r = ux + uy; break;
        case Op::Sub: r = ux - uy; break;
        case Op::Mul: r = ux * uy; break;
        case Op::Div: r = y == -1 ? 0u - ux : static_cast<uint32_t>(x / y); break;
        case Op::Mod: r = y == -1 ? 0u : static_cast<uint32_t>(x % y); break;
    }
    return IntToString(static_cast<int32_t>(r));
}

}  // namespace

std::string ExprAdd(const std::string& a, const std::string& b) { return Compute(a, b, Op::Add); }
std::string ExprSub(const std::string& a, const std::string& b) { return Compute(a, b, Op::Sub); }
std::string ExprMul(const std::string& a, const std::string& b) { return Compute(a, b, Op::Mul); }
std::string ExprDiv(const std::string& a, const std::string& b) { return Compute(a, b, Op::Div); }
std::string ExprMod(const std::string& a, const std::string& b) { return Compute(a, b, Op::Mod); }

std::u16string MultibyteToWide(const std::string& bytes) {
    std::u16string codes;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (IsVanethLeadByte(b) && i + 1 < bytes.size()) {
            // A lead byte 0x81 followed by 0x40 becomes the code 0x8140 (33088), and both bytes
            // are consumed.
            codes += static_cast<char16_t>(b * 256u + static_cast<unsigned char>(bytes[i + 1]));
            ++i;
        } else {
            codes += static_cast<char16_t>(b);
        }
    }
    return codes;
}

std::string WideToMultibyte(const std::u16string& codes) {
    std::string bytes;
    for (char16_t c : codes) {
        // Codes below 256 give one byte and larger ones two, high byte first. So 0x8140 gives 0x81
        // then 0x40, which is the pair MultibyteToWide read.
        if (c >> 8) bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}
