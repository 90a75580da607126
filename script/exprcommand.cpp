/*
 * Implements the "expr" command as a recursive-descent evaluator over the words after the command.
 * Call stores them in tokens and resets position and nesting, then EvalOr descends through "&",
 * the comparisons, "+" and "-", then "*", "/" and "%", down to EvalPrimary's keyword forms and
 * EvalAtom's parentheses. Each level reads the token at position and advances it. Every value is
 * text, and the arithmetic is left to ExprAdd and its siblings. A syntax error, or any token left
 * unread, makes the whole answer empty.
 */
#include "script/exprcommand.h"

#include <algorithm>

#include "engine/numbertext.h"
#include "script/numbertextarithmetic.h"
#include "script/vxshelptexts.h"

namespace {

[[noreturn]] void SyntaxError() { throw TVxsExprError{"syntax error"}; }

class TNestingGuard {
public:
    explicit TNestingGuard(unsigned& nesting) : nesting(nesting) {
        // The check comes before the count goes up, so nesting never passes kMaxNesting. When the
        // constructor throws, no destructor runs, so there is no increment to undo.
        if (nesting >= VXS_expr::kMaxNesting) SyntaxError();
        ++nesting;
    }
    ~TNestingGuard() { --nesting; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    unsigned& nesting;
};

// Characters compare by their low byte first (the single byte, or the trail
// byte), then by their high byte; a text that begins the other orders first.
int CompareCodes(const std::u16string& a, const std::u16string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The key swaps the two bytes of the code unit (0x0041 becomes 0x4100), so the low byte
        // decides first.
        const unsigned ka = ((a[i] & 0xFFu) << 8) | (a[i] >> 8);
        const unsigned kb = ((b[i] & 0xFFu) << 8) | (b[i] >> 8);
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // When the texts are equal up to the shorter length, the shorter text orders first.
    return a.size() < b.size() ? -1 : 1;
}

bool IsComparison(const std::string& t) {
    return t == "<" || t == "<=" || t == "=" || t == "==" || t == "!=" || t == ">=" || t == ">";
}

}  // namespace

bool VXS_expr::Describe() { return DescribeFromHelpTexts(*this, "expr"); }

std::string VXS_expr::Call(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::string();
    tokens.assign(words.begin() + 1, words.end());
    position = 0;
    nesting = 0;
    std::string value;
    try {
        value = EvalOr();
    } catch (const TVxsExprError&) {
        return std::string();
    }
    // Tokens left unread make the whole result empty: in "1 )" the ")" is never consumed.
    return position < tokens.size() ? std::string() : value;
}

std::string VXS_expr::EvalOr() {
    std::string value = EvalAnd();
    while (At("|")) {
        ++position;
        std::string right = EvalAnd();
        // The left value stands while it is true, otherwise the right one replaces it. Both sides
        // are always evaluated, so a syntax error on either side still fails.
        if (!IsTrueText(value)) value = right;
    }
    return value;
}

std::string VXS_expr::EvalAnd() {
    std::string value = EvalComparison();
    while (At("&")) {
        ++position;
        std::string right = EvalComparison();
        // A false side clears the value. When both sides are true the left value is kept, not the
        // right one.
        if (!IsTrueText(value) || !IsTrueText(right)) value.clear();
    }
    return value;
}

std::string VXS_expr::EvalComparison() {
    std::string value = EvalAdditive();
    while (position < tokens.size() && IsComparison(tokens[position])) {
        const std::string op = tokens[position++];
        std::string right = EvalAdditive();
        int order;
        // When both sides pass IsInteger they compare as 32-bit values; otherwise both go through
        // MultibyteToWide and CompareCodes.
        if (IsInteger(value) && IsInteger(right)) {
            const int32_t a = DecimalValue(value), b = DecimalValue(right);
            order = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            order = CompareCodes(MultibyteToWide(value), MultibyteToWide(right));
        }
        bool holds;
        if (op == "<") holds = order < 0;
        else if (op == "<=") holds = order <= 0;
        else if (op == "=" || op == "==") holds = order == 0;
        else if (op == "!=") holds = order != 0;
        else if (op == ">=") holds = order >= 0;
        else holds = order > 0;
        // A true comparison gives "1" and a false one gives empty text. So in "1 < 2 < 3" the
        // second test compares "1" with 3.
        value = holds ? "1" : "";
    }
    return value;
}

std::string VXS_expr::EvalAdditive() {
    std::string value = EvalMultiplicative();
    while (At("+") || At("-")) {
        const bool add = tokens[position++] == "+";
        std::string right = EvalMultiplicative();
        value = add ? ExprAdd(value, right) : ExprSub(value, right);
    }
    return value;
}

std::string VXS_expr::EvalMultiplicative() {
    std::string value = EvalPrimary();
    while (At("*") || At("/") || At("%")) {
        const std::string op = tokens[position++];
        std::string right = EvalPrimary();
        if (op == "*") value = ExprMul(value, right);
        else if (op == "/") value = ExprDiv(value, right);
        else value = ExprMod(value, right);
    }
    return value;
}

std::string VXS_expr::EvalPrimary() {
    // Every primary counts one level, keyword or not, so deep nesting of keywords or parentheses
    // stops at kMaxNesting with a syntax error instead of recursing further.
    TNestingGuard guard(nesting);
    if (At("quote")) {
        ++position;
        if (position >= tokens.size()) SyntaxError();
        // quote takes the next token as plain text, so "quote +" yields "+" rather than an
        // operator.
        return tokens[position++];
    }
    if (At("length")) {
        ++position;
        std::string operand = EvalPrimary();
        // The length counts code units of the wide form, not bytes.
        return IntToString(static_cast<int32_t>(MultibyteToWide(operand).size()));
    }
    if (At("find")) {
        ++position;
        std::string text = EvalPrimary();
        std::string part = EvalPrimary();
        // FindPart gives the part itself when it is found, and empty text otherwise.
        return FindPart(text, part);
    }
    if (At("index")) {
        ++position;
        std::u16string text = MultibyteToWide(EvalPrimary());
        // The set is read with EvalAtom, so a keyword there is taken as plain text. The answer is
        // the 1-based position of the first code unit of the text that is in the set, or empty
        // text.
        std::u16string set = MultibyteToWide(EvalAtom());
        for (size_t i = 0; i < text.size(); ++i)
            if (set.find(text[i]) != std::u16string::npos) return IntToString(static_cast<int32_t>(i + 1));
        return std::string();
    }
    if (At("substr")) {
        ++position;
        std::string text = EvalPrimary();
        std::string start = EvalPrimary();
        std::string count = EvalPrimary();
        if (!IsInteger(start) || !IsInteger(count)) return std::string();
        const int32_t p = DecimalValue(start), n = DecimalValue(count);
        std::u16string codes = MultibyteToWide(text);
        // The start is 1-based. A start past the end, or a start or count below 1, gives empty
        // text. A count running past the end keeps only what is there, as substr does.
        if (p < 1 || n < 1 || static_cast<uint32_t>(p) > codes.size()) return std::string();
        return WideToMultibyte(codes.substr(static_cast<size_t>(p) - 1, static_cast<size_t>(n)));
    }
    return EvalAtom();
}

std::string VXS_expr::EvalAtom() {
    if (position >= tokens.size()) SyntaxError();
    if (At("(")) {
        TNestingGuard guard(nesting);
        ++position;
        std::string value = EvalOr();
        if (!At(")")) SyntaxError();
        ++position;
        return value;
    }
    // A stray ")" where a value is due is a syntax error rather than an operand.
    if (At(")")) SyntaxError();
    return tokens[position++];
}

std::string VXS_expr::FindPart(const std::string& text, const std::string& part) {
    std::u16string t = MultibyteToWide(text), p = MultibyteToWide(part);
    // An empty part is found in any text, so it gives empty text either way.
    return t.find(p) != std::u16string::npos ? part : std::string();
}
