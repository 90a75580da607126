#include "engine/vanethcompiler.h"

#include "engine/numbertext.h"
#include "engine/vanethentrycall.h"

namespace {

TVanethCodePtr MakeString(std::string text) {
    return TVanethCodePtr(new TVanethCodeString(std::move(text)));
}

// No piece: nothing; one piece: itself; several: a word that owns them.
void FinishArgument(TVanethCodeList& out, TVanethCodeList& pieces) {
    if (pieces.size() == 1)
        out.push_back(std::move(pieces[0]));
    else if (pieces.size() > 1)
        out.push_back(TVanethCodePtr(new TVanethCodeWord(std::move(pieces))));
    pieces.clear();
}

uint32_t LeadingDigits(const std::string& name) {
    uint32_t value = 0;
    for (size_t i = 0; i < name.size() && IsAsciiDigit(name[i]); ++i)
        value = value * 10u + static_cast<uint32_t>(name[i] - '0');
    return value;
}

}  // namespace

bool CompileLiteral(TVanethCodeString& node, TVanethLexer& lexer) {
    std::string text;
    while (!lexer.AtEnd()) {
        size_t at = lexer.position;
        TVanethLexer::TToken token = lexer.ReadToken();
        if (token.kind == TVanethLexer::Text) {
            text += token.text;
        } else if (token.kind == TVanethLexer::Mark && token.text == "]") {
            text += "]";
        } else {
            lexer.position = at;
            break;
        }
    }
    if (text.empty()) return false;
    node.text = std::move(text);
    return true;
}

bool CompileSubstitution(TVanethCodeList& out, TVanethLexer& lexer) {
    size_t before = out.size();
    while (!lexer.AtEnd()) {
        size_t p = lexer.position;
        TVanethLexer::TToken token = lexer.ReadToken();
        if (token.kind == TVanethLexer::EntryCallOpener) {
            std::vector<std::string> names;
            lexer.ReadIdentifierList(names, '&');
            if (!lexer.AtEnd() && lexer.text[lexer.position] == '}') {
                ++lexer.position;
                if (names.size() == 1 && IsAsciiDigit(names[0][0]))
                    out.push_back(TVanethCodePtr(new TVanethCodeTempEntryCall(LeadingDigits(names[0]))));
                else if (names.size() == 1)
                    out.push_back(TVanethCodePtr(new TVanethCodeEntryCall(names[0])));
                else if (names.size() > 1)
                    out.push_back(TVanethCodePtr(new TVanethCodeAndEntryCall(std::move(names))));
            } else {
                out.push_back(MakeString(lexer.text.substr(p, lexer.position - p)));
            }
        } else if (token.kind == TVanethLexer::ScriptOpener) {
            lexer.position = p;
            TVanethStatementList statements;
            if (CompileInlineScript(statements, lexer))
                out.push_back(TVanethCodePtr(new TVanethCodeInlineScript(std::move(statements))));
            else
                out.push_back(MakeString(lexer.text.substr(p, lexer.position - p)));
        } else if (token.kind == TVanethLexer::Blanks) {
            lexer.position = p;
            break;
        } else {
            lexer.position = p;
            std::unique_ptr<TVanethCodeString> node(new TVanethCodeString(std::string()));
            if (!CompileLiteral(*node, lexer)) {
                lexer.position = p;
                break;
            }
            out.push_back(std::move(node));
        }
    }
    return out.size() > before;
}

bool CompileWordPieces(TVanethCodeList& out, TVanethLexer& lexer, char terminator) {
    size_t before = out.size();
    std::string pending;
    while (!lexer.AtEnd()) {
        size_t at = lexer.position;
        TVanethLexer::TToken token = lexer.ReadToken();
        if (terminator != 0 && token.kind == TVanethLexer::Mark && token.text[0] == terminator)
            return out.size() > before;
        if (token.kind == TVanethLexer::Blanks) {
            pending = token.text;
            continue;
        }
        lexer.position = at;
        TVanethCodeList substitution;
        if (CompileSubstitution(substitution, lexer)) {
            if (!pending.empty()) {
                out.push_back(MakeString(pending));
                pending.clear();
            }
            for (auto& node : substitution) out.push_back(std::move(node));
        } else {
            token = lexer.ReadToken();
            if (!token.text.empty()) {
                out.push_back(MakeString(pending + token.text));
                pending.clear();
            }
        }
    }
    if (!pending.empty() && terminator == 0) out.push_back(MakeString(pending));
    return out.size() > before;
}

bool CompileInlineScript(TVanethStatementList& out, TVanethLexer& lexer) {
    if (lexer.AtEnd()) return false;
    size_t at = lexer.position;
    TVanethLexer::TToken token = lexer.ReadToken();
    if (token.kind != TVanethLexer::ScriptOpener) {
        lexer.position = at;
        return false;
    }
    // Past the nesting limit the opener is consumed and stays literal text.
    if (lexer.scriptNesting >= kMaxScriptNesting) return false;
    ++lexer.scriptNesting;
    size_t before = out.size();
    for (;;) {
        TVanethCodeList arguments;
        bool more = CompileStatement(arguments, lexer);
        if (!arguments.empty())
            out.push_back(std::unique_ptr<TVanethCodeInlineScriptStatement>(
                new TVanethCodeInlineScriptStatement(std::move(arguments))));
        if (!more) break;
    }
    --lexer.scriptNesting;
    return out.size() > before;
}

bool CompileStatement(TVanethCodeList& out, TVanethLexer& lexer) {
    size_t before = out.size();
    TVanethCodeList pieces;
    bool semicolon = false;
    while (!lexer.AtEnd()) {
        size_t at = lexer.position;
        TVanethLexer::TToken token = lexer.ReadToken();
        if (token.kind == TVanethLexer::Mark && token.text == ")") break;
        if (token.kind == TVanethLexer::Mark && token.text == ";") {
            semicolon = true;
            break;
        }
        if (token.kind == TVanethLexer::Blanks) {
            FinishArgument(out, pieces);
            continue;
        }
        lexer.position = at;
        if (!CompileSubstitution(pieces, lexer)) {
            token = lexer.ReadToken();
            if (!token.text.empty()) pieces.push_back(MakeString(token.text));
        }
    }
    FinishArgument(out, pieces);
    return semicolon && out.size() > before;
}
