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

namespace {

// The kind of the token at the position, as ReadToken would give it, without
// reading it: the compiler looks ahead far more often than it keeps a token,
// and building the token's text only to put it back costs most of a compile.
int PeekKind(const TVanethLexer& lexer) {
    const std::string& t = lexer.text;
    const size_t p = lexer.position;
    if (p >= t.size()) return TVanethLexer::End;
    const char c = t[p];
    if (c == '$') {
        if (p + 2 < t.size() && t[p + 1] == '{') return TVanethLexer::EntryCallOpener;
        if (p + 2 < t.size() && t[p + 1] == '(') return TVanethLexer::ScriptOpener;
        return TVanethLexer::End;  // a malformed "$" sequence
    }
    if (TVanethLexer::IsMark(c)) return TVanethLexer::Mark;
    if (TVanethLexer::IsBlank(c)) return TVanethLexer::Blanks;
    return TVanethLexer::Text;
}

bool IsMarkAt(const TVanethLexer& lexer, int kind, char mark) {
    return kind == TVanethLexer::Mark && lexer.text[lexer.position] == mark;
}

// Appends a run of plain texts, quoted strings and "]" to text.
bool ReadLiteralText(std::string& text, TVanethLexer& lexer) {
    const size_t before = text.size();
    while (!lexer.AtEnd()) {
        int kind = PeekKind(lexer);
        if (kind == TVanethLexer::Text) {
            TVanethLexer::TToken token = lexer.ReadToken();
            if (text.empty())
                text = std::move(token.text);
            else
                text += token.text;
        } else if (IsMarkAt(lexer, kind, ']')) {
            text += ']';
            ++lexer.position;
        } else {
            break;
        }
    }
    return text.size() > before;
}

}  // namespace

bool CompileLiteral(TVanethCodeString& node, TVanethLexer& lexer) {
    std::string text;
    if (!ReadLiteralText(text, lexer)) return false;
    node.text = std::move(text);
    return true;
}

bool CompileSubstitution(TVanethCodeList& out, TVanethLexer& lexer) {
    size_t before = out.size();
    while (!lexer.AtEnd()) {
        const size_t p = lexer.position;
        const int kind = PeekKind(lexer);
        if (kind == TVanethLexer::EntryCallOpener) {
            lexer.position = p + 2;
            std::vector<std::string> names;
            lexer.ReadIdentifierList(names, '&');
            if (!lexer.AtEnd() && lexer.text[lexer.position] == '}') {
                ++lexer.position;
                if (names.size() == 1 && IsAsciiDigit(names[0][0]))
                    out.push_back(TVanethCodePtr(new TVanethCodeTempEntryCall(LeadingDigits(names[0]))));
                else if (names.size() == 1)
                    out.push_back(TVanethCodePtr(new TVanethCodeEntryCall(std::move(names[0]))));
                else if (names.size() > 1)
                    out.push_back(TVanethCodePtr(new TVanethCodeAndEntryCall(std::move(names))));
            } else {
                out.push_back(MakeString(lexer.text.substr(p, lexer.position - p)));
            }
        } else if (kind == TVanethLexer::ScriptOpener) {
            TVanethStatementList statements;
            if (CompileInlineScript(statements, lexer))
                out.push_back(TVanethCodePtr(new TVanethCodeInlineScript(std::move(statements))));
            else
                out.push_back(MakeString(lexer.text.substr(p, lexer.position - p)));
        } else if (kind == TVanethLexer::Blanks) {
            break;
        } else {
            std::string text;
            if (!ReadLiteralText(text, lexer)) {
                lexer.position = p;
                break;
            }
            out.push_back(MakeString(std::move(text)));
        }
    }
    return out.size() > before;
}

bool CompileWordPieces(TVanethCodeList& out, TVanethLexer& lexer, char terminator) {
    size_t before = out.size();
    std::string pending;
    while (!lexer.AtEnd()) {
        const size_t at = lexer.position;
        const int kind = PeekKind(lexer);
        if (terminator != 0 && IsMarkAt(lexer, kind, terminator)) {
            ++lexer.position;
            return out.size() > before;
        }
        if (kind == TVanethLexer::Blanks) {
            const size_t end = lexer.SkipBlanks();
            pending.assign(lexer.text, at, end - at);
            lexer.position = end;
            continue;
        }
        // The substitution goes straight into out; pending blanks go before it.
        const size_t mark = out.size();
        if (CompileSubstitution(out, lexer)) {
            if (!pending.empty()) {
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(mark), MakeString(std::move(pending)));
                pending.clear();
            }
        } else {
            TVanethLexer::TToken token = lexer.ReadToken();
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
        arguments.reserve(4);  // a command and a few arguments, without regrowing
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
        const int kind = PeekKind(lexer);
        if (IsMarkAt(lexer, kind, ')')) {
            ++lexer.position;
            break;
        }
        if (IsMarkAt(lexer, kind, ';')) {
            ++lexer.position;
            semicolon = true;
            break;
        }
        if (kind == TVanethLexer::Blanks) {
            lexer.position = lexer.SkipBlanks();
            FinishArgument(out, pieces);
            continue;
        }
        if (!CompileSubstitution(pieces, lexer)) {
            TVanethLexer::TToken token = lexer.ReadToken();
            if (!token.text.empty()) pieces.push_back(MakeString(std::move(token.text)));
        }
    }
    FinishArgument(out, pieces);
    return semicolon && out.size() > before;
}
