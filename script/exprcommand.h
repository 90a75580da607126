// "expr": a recursive-descent evaluator over the statement's words, one token each.
#pragma once

#include "script/vxsengine.h"

class VXS_expr : public TVxsFunction_base {
public:
    using TVxsFunction_base::TVxsFunction_base;
    bool Describe() override;
    std::string Call(const std::vector<std::string>& words) override;

    // Nesting of parentheses and keyword operands beyond which the
    // expression is a syntax error, so that no statement overflows the stack.
    static constexpr unsigned kMaxNesting = 128;

    std::string EvalOr();
    std::string EvalAnd();
    std::string EvalComparison();
    std::string EvalAdditive();
    std::string EvalMultiplicative();
    std::string EvalPrimary();
    std::string EvalAtom();
    static std::string FindPart(const std::string& text, const std::string& part);

private:
    bool At(const char* token) const { return position < tokens.size() && tokens[position] == token; }

    uint32_t position = 0;
    std::vector<std::string> tokens;
    unsigned nesting = 0;
};
