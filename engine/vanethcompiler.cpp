#include "engine/vanethcompiler.h"

#include "engine/numbertext.h"

namespace {

// Each step writes nodes to out and adds their number to count; the result
// is whether it wrote any.

// A run of adjacent substitutions and literal texts.
bool CompileSubstitution(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer);
// One inline-script node, "$(" to ")"; nothing and false when it holds no statement.
bool CompileInlineScript(TVanethPackedWriter& out, TVanethLexer& lexer);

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

// Writes the text of a span read from the lexer; the bytes of a plain run are
// copied as they stand, a quoted string is unquoted straight into the code.
void PutSpan(TVanethPackedWriter& out, const TVanethLexer& lexer, const TVanethLexer::TSpan& span) {
    const char* from = lexer.text.data() + span.begin;
    const size_t size = span.end - span.begin;
    size_t end = 0;
    if (span.quoted)
        out.Advance(UnquoteInto(out.Room(size), from, size, end));
    else
        out.Put(from, size);
}

// Where no substitution or literal text starts, one token stands as a text of
// its own, after the blanks given: a mark, blanks (after a "${}") or a
// malformed "$" sequence. A text token there, an empty quoted string or a lone
// lead byte at the end, yields nothing.
bool CompileToken(TVanethPackedWriter& out, TVanethLexer& lexer, const char* blanks, size_t blankSize) {
    TVanethLexer::TSpan span;
    lexer.ReadTokenSpan(span);
    const size_t text = out.BeginText(TVanethCode_base::KindString);
    out.Put(blanks, blankSize);
    PutSpan(out, lexer, span);
    if (out.TextSize(text) == blankSize) {
        out.Truncate(text);
        return false;
    }
    out.EndText(text);
    return true;
}

// Reads the closing "}" of an entry call, past blanks; without it the
// position stays on the first byte that is not blank.
bool CloseEntryCall(TVanethLexer& lexer) {
    lexer.position = lexer.SkipBlanks();
    if (lexer.AtEnd() || lexer.text[lexer.position] != '}') return false;
    ++lexer.position;
    return true;
}

// "${" names "}" with the position past "${": one node, or none for "${}".
// Without the closing "}" the bytes read stay text.
void CompileEntryCall(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer, size_t opener) {
    const char* t = lexer.text.data();
    // One name is kept aside: it becomes a plain or temporary call. A second
    // one makes an and-entry call of them all.
    size_t first = 0, firstEnd = 0, b = 0, e = 0, list = 0;
    uint32_t names = 0;
    if (lexer.NextIdentifier('&', first, firstEnd)) {
        names = 1;
        // Most calls hold one name and close right after it.
        while (!lexer.AtEnd() && lexer.text[lexer.position] != '}' && lexer.NextIdentifier('&', b, e)) {
            if (names == 1) {
                list = out.BeginList(TVanethCode_base::KindAndEntryCall);
                out.PutNumber(static_cast<uint32_t>(firstEnd - first));
                out.Put(t + first, firstEnd - first);
            }
            out.PutNumber(static_cast<uint32_t>(e - b));
            out.Put(t + b, e - b);
            ++names;
        }
    }
    if (!CloseEntryCall(lexer)) {
        if (names > 1) out.Truncate(list);
        out.PutText(TVanethCode_base::KindString, t + opener, lexer.position - opener);
        ++count;
        return;
    }
    if (names == 0) return;
    ++count;
    if (names > 1)
        out.PatchNumber(list + 1, names);
    else if (IsAsciiDigit(t[first]))
        out.PutTempEntryCall(LeadingDigits(t + first, firstEnd - first));
    else
        out.PutText(TVanethCode_base::KindEntryCall, t + first, firstEnd - first);
}

// One text node of plain texts, quoted strings and "]".
bool CompileLiteral(TVanethPackedWriter& out, TVanethLexer& lexer) {
    // Room for the node with the rest of the text, which its bytes never exceed.
    char* const node = out.Room(TVanethPackedCode::kHeaderSize + lexer.text.size() - lexer.position);
    const size_t size = lexer.ReadLiteralInto(node + TVanethPackedCode::kHeaderSize);
    if (size == 0) return false;
    out.PutHeader(TVanethCode_base::KindString, static_cast<uint32_t>(size));
    out.Advance(size);
    return true;
}

bool CompileSubstitution(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer) {
    const uint32_t before = count;
    while (!lexer.AtEnd()) {
        const size_t p = lexer.position;
        const int kind = PeekKind(lexer);
        if (kind == TVanethLexer::EntryCallOpener) {
            lexer.position = p + 2;
            CompileEntryCall(out, count, lexer, p);
        } else if (kind == TVanethLexer::ScriptOpener) {
            if (!CompileInlineScript(out, lexer))
                out.PutText(TVanethCode_base::KindString, lexer.text.data() + p, lexer.position - p);
            ++count;
        } else if (kind == TVanethLexer::Text || IsMarkAt(lexer, kind, ']')) {
            if (!CompileLiteral(out, lexer)) {
                lexer.position = p;
                break;
            }
            ++count;
        } else {
            // Blanks, another mark or a malformed "$" end the run.
            break;
        }
    }
    return count > before;
}

// The pieces of one word up to the terminator (consumed; 0 = none). Blanks
// before a terminator are dropped; without one, trailing blanks are kept.
bool CompileWordPieces(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer, char terminator) {
    const uint32_t before = count;
    const char* t = lexer.text.data();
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
        // Pending blanks go before a substitution as a text of their own, and
        // are taken back when it yields nothing: then they join the token that
        // follows.
        const size_t mark = out.Size();
        const size_t blanks = pendingEnd - pendingBegin;
        if (blanks != 0) out.PutText(TVanethCode_base::KindString, t + pendingBegin, blanks);
        if (CompileSubstitution(out, count, lexer)) {
            if (blanks != 0) ++count;
        } else {
            out.Truncate(mark);
            if (!CompileToken(out, lexer, t + pendingBegin, blanks)) continue;
            ++count;
        }
        pendingBegin = pendingEnd = 0;
    }
    if (pendingEnd > pendingBegin && terminator == 0) {
        out.PutText(TVanethCode_base::KindString, t + pendingBegin, pendingEnd - pendingBegin);
        ++count;
    }
    return count > before;
}

// The arguments of one statement; true only when it ended with ";" and has one.
bool CompileStatement(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer) {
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
        if (!CompileSubstitution(out, pieces, lexer) && CompileToken(out, lexer, nullptr, 0)) ++pieces;
    }
    out.EndList(argument, pieces, true);
    if (pieces != 0) ++count;
    return semicolon && count > before;
}

bool CompileInlineScript(TVanethPackedWriter& out, TVanethLexer& lexer) {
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

}  // namespace

bool CompileWordCode(TVanethPackedCode& code, TVanethLexer& lexer, char terminator) {
    // The word is written in the lexer's workspace, whose size stays from
    // word to word, and copied out in one piece: growing the code's own
    // string for it and cutting it again would cost more than the copy.
    size_t end = 0;
    const bool any = CompileWordAt(lexer.workspace, end, lexer, terminator);
    code.bytes.append(lexer.workspace.data(), end);
    return any;
}

bool CompileWordAt(std::string& buffer, size_t& end, TVanethLexer& lexer, char terminator) {
    TVanethPackedWriter out(buffer, end);
    const size_t word = out.BeginList(TVanethCode_base::KindWord);
    uint32_t pieces = 0;
    CompileWordPieces(out, pieces, lexer, terminator);
    out.EndList(word, pieces, true);
    end = out.Size();
    return pieces != 0;
}
