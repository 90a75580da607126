#include "engine/vanethcompiler.h"

#include "engine/numbertext.h"

namespace {

uint32_t LeadingDigits(const char* name, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size && IsAsciiDigit(name[i]); ++i)
        value = value * 10u + static_cast<uint32_t>(name[i] - '0');
    return value;
}

// The kind of the token at the position, as ReadToken would give it, without
// reading it: the compiler looks ahead far more often than it keeps a token.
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
            lexer.ReadTextInto(text);
        } else if (IsMarkAt(lexer, kind, ']')) {
            text += ']';
            ++lexer.position;
        } else {
            break;
        }
    }
    return text.size() > before;
}

// "${" names "}" with the position past "${": one node, or none for "${}".
// Without the closing "}" the bytes read stay text.
void CompileEntryCall(TVanethPackedCode& out, uint32_t& count, TVanethLexer& lexer, size_t opener) {
    // Written as an and-entry call; one name becomes a plain or temporary call.
    const size_t mark = out.BeginList(TVanethCode_base::KindAndEntryCall);
    uint32_t names = 0;
    size_t b = 0, e = 0;
    while (lexer.NextIdentifier('&', b, e)) {
        out.AppendNumber(static_cast<uint32_t>(e - b));
        out.bytes.append(lexer.text, b, e - b);
        ++names;
    }
    lexer.position = lexer.SkipBlanks();
    if (lexer.AtEnd() || lexer.text[lexer.position] != '}') {
        out.Truncate(mark);
        out.AppendText(TVanethCode_base::KindString, lexer.text.data() + opener, lexer.position - opener);
        ++count;
        return;
    }
    ++lexer.position;
    if (names == 0) {
        out.Truncate(mark);
        return;
    }
    ++count;
    if (names > 1) {
        out.PatchNumber(mark + 1, names);
        return;
    }
    const size_t name = mark + 1 + 4 + 4;  // kind, count, the name's length
    if (IsAsciiDigit(out.bytes[name])) {
        const uint32_t index = LeadingDigits(out.bytes.data() + name, out.bytes.size() - name);
        out.Truncate(mark);
        out.AppendTempEntryCall(index);
    } else {
        // The name's length and bytes follow the kind directly.
        out.bytes.erase(mark + 1, 4);
        out.bytes[mark] = static_cast<char>(TVanethCode_base::KindEntryCall);
    }
}

}  // namespace

bool CompileLiteral(TVanethPackedCode& out, TVanethLexer& lexer) {
    const size_t mark = out.BeginText(TVanethCode_base::KindString);
    if (!ReadLiteralText(out.bytes, lexer)) {
        out.Truncate(mark);
        return false;
    }
    out.EndText(mark);
    return true;
}

bool CompileSubstitution(TVanethPackedCode& out, uint32_t& count, TVanethLexer& lexer) {
    const uint32_t before = count;
    while (!lexer.AtEnd()) {
        const size_t p = lexer.position;
        const int kind = PeekKind(lexer);
        if (kind == TVanethLexer::EntryCallOpener) {
            lexer.position = p + 2;
            CompileEntryCall(out, count, lexer, p);
        } else if (kind == TVanethLexer::ScriptOpener) {
            if (!CompileInlineScript(out, lexer))
                out.AppendText(TVanethCode_base::KindString, lexer.text.data() + p, lexer.position - p);
            ++count;
        } else if (kind == TVanethLexer::Blanks) {
            break;
        } else {
            if (!CompileLiteral(out, lexer)) {
                lexer.position = p;
                break;
            }
            ++count;
        }
    }
    return count > before;
}

bool CompileWordPieces(TVanethPackedCode& out, uint32_t& count, TVanethLexer& lexer, char terminator) {
    const uint32_t before = count;
    // Blanks read last and not yet written: they go before the next piece.
    size_t pendingBegin = 0, pendingEnd = 0;
    while (!lexer.AtEnd()) {
        const size_t at = lexer.position;
        const int kind = PeekKind(lexer);
        if (terminator != 0 && IsMarkAt(lexer, kind, terminator)) {
            ++lexer.position;
            return count > before;
        }
        if (kind == TVanethLexer::Blanks) {
            pendingBegin = at;
            pendingEnd = lexer.position = lexer.SkipBlanks();
            continue;
        }
        // The substitution goes straight into out; pending blanks go before it
        // as a text of their own.
        const size_t mark = out.Size();
        if (CompileSubstitution(out, count, lexer)) {
            if (pendingEnd > pendingBegin) {
                TVanethPackedCode blanks;
                blanks.AppendText(TVanethCode_base::KindString, lexer.text.data() + pendingBegin,
                                  pendingEnd - pendingBegin);
                out.bytes.insert(mark, blanks.bytes);
                ++count;
                pendingBegin = pendingEnd = 0;
            }
        } else {
            TVanethLexer::TToken token = lexer.ReadToken();
            if (!token.text.empty()) {
                const size_t text = out.BeginText(TVanethCode_base::KindString);
                out.bytes.append(lexer.text, pendingBegin, pendingEnd - pendingBegin);
                out.bytes += token.text;
                out.EndText(text);
                ++count;
                pendingBegin = pendingEnd = 0;
            }
        }
    }
    if (pendingEnd > pendingBegin && terminator == 0) {
        out.AppendText(TVanethCode_base::KindString, lexer.text.data() + pendingBegin, pendingEnd - pendingBegin);
        ++count;
    }
    return count > before;
}

bool CompileInlineScript(TVanethPackedCode& out, TVanethLexer& lexer) {
    if (PeekKind(lexer) != TVanethLexer::ScriptOpener) return false;
    lexer.position += 2;
    // Past the nesting limit the opener is consumed and stays literal text.
    if (lexer.scriptNesting >= kMaxScriptNesting) return false;
    ++lexer.scriptNesting;
    const size_t script = out.BeginList(TVanethCode_base::KindInlineScript);
    uint32_t statements = 0;
    for (;;) {
        const size_t statement = out.BeginList(TVanethCode_base::KindInlineScriptStatement);
        uint32_t arguments = 0;
        const bool more = CompileStatement(out, arguments, lexer);
        out.EndList(statement, arguments, false);
        if (arguments != 0) ++statements;
        if (!more) break;
    }
    --lexer.scriptNesting;
    out.EndList(script, statements, false);
    return statements != 0;
}

bool CompileStatement(TVanethPackedCode& out, uint32_t& count, TVanethLexer& lexer) {
    const uint32_t before = count;
    // Each argument is written as a word and ends up as its only piece when
    // it has one.
    size_t argument = out.BeginList(TVanethCode_base::KindWord);
    uint32_t pieces = 0;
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
            out.EndList(argument, pieces, true);
            if (pieces != 0) ++count;
            argument = out.BeginList(TVanethCode_base::KindWord);
            pieces = 0;
            continue;
        }
        if (!CompileSubstitution(out, pieces, lexer)) {
            TVanethLexer::TToken token = lexer.ReadToken();
            if (!token.text.empty()) {
                out.AppendText(TVanethCode_base::KindString, token.text);
                ++pieces;
            }
        }
    }
    out.EndList(argument, pieces, true);
    if (pieces != 0) ++count;
    return semicolon && count > before;
}

bool CompileWordCode(TVanethPackedCode& out, TVanethLexer& lexer, char terminator) {
    const size_t word = out.BeginList(TVanethCode_base::KindWord);
    uint32_t pieces = 0;
    CompileWordPieces(out, pieces, lexer, terminator);
    out.EndList(word, pieces, true);
    return pieces != 0;
}
