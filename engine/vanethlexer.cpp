#include "engine/vanethlexer.h"

#include "engine/numbertext.h"

namespace {

bool IsIdentifierByte(char c, bool first) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '.' || c == '@' ||
           (c == '-' && !first);
}
}  // namespace

bool TVanethLexer::IsMark(char c) {
    switch (c) {
        case ':': case ';': case ',': case ']': case '(': case '!': case '&': case '|': case ')':
            return true;
        default:
            return false;
    }
}

bool TVanethLexer::IsWordStopper(char c) {
    return c == '$' || IsMark(c) || IsBlank(c) || c == '"';
}

size_t TVanethLexer::SkipBlanks() const {
    size_t p = position;
    while (p < text.size() && IsBlank(text[p])) ++p;
    return p;
}

size_t TVanethLexer::ScanQuoted(char quote) const {
    size_t p = position;
    if (p >= text.size() || text[p] != quote) return p;
    size_t i = p + 1;
    while (i < text.size()) {
        if (text[i] == quote) return i + 1;
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        if (IsVanethLeadByte(text[i]) && i + 1 < text.size())
            i += 2;
        else
            i += 1;
    }
    return i;
}

size_t TVanethLexer::ScanIdentifier() const {
    size_t p = position;
    size_t i = p;
    while (i < text.size()) {
        if (IsVanethLeadByte(text[i])) {
            if (i + 1 < text.size())
                i += 2;
            else
                break;
        } else if (IsIdentifierByte(text[i], i == p)) {
            i += 1;
        } else {
            break;
        }
    }
    return i;
}

size_t TVanethLexer::ReadIdentifierList(std::vector<std::string>& out, char separator) {
    while (position < text.size()) {
        size_t b = SkipBlanks();
        position = b;
        size_t e = ScanIdentifier();
        position = e;
        if (b == e) {
            if (position < text.size() && text[position] == separator) {
                ++position;
                continue;
            }
            break;
        }
        out.push_back(text.substr(b, e - b));
    }
    position = SkipBlanks();
    return position;
}

TVanethLexer::TToken TVanethLexer::ReadToken() {
    TToken token;
    size_t start = position;
    if (position >= text.size()) return token;
    char c = text[position];
    if (c == '$') {
        ++position;
        bool malformed = true;
        if (position < text.size()) {
            char next = text[position];
            ++position;
            if ((next == '{' || next == '(') && position < text.size()) {
                token.kind = next == '{' ? EntryCallOpener : ScriptOpener;
                token.text = next == '{' ? "${" : "$(";
                malformed = false;
            }
        }
        if (malformed) {
            token.kind = End;
            token.text = text.substr(start, position - start);
        }
        return token;
    }
    if (IsMark(c)) {
        token.kind = Mark;
        token.text.assign(1, c);
        ++position;
        return token;
    }
    if (IsBlank(c)) {
        size_t e = SkipBlanks();
        token.kind = Blanks;
        token.text = text.substr(position, e - position);
        position = e;
        return token;
    }
    if (c == '"') {
        size_t e = ScanQuoted('"');
        token.kind = Text;
        token.text = Unquote(text.substr(position, e - position));
        position = e;
        return token;
    }
    token.kind = Text;
    size_t run = position;
    while (position < text.size() && !IsWordStopper(text[position])) {
        if (IsVanethLeadByte(text[position])) {
            if (position + 1 < text.size()) {
                position += 2;
            } else {
                // A lone lead byte at the very end is dropped.
                token.text.append(text, run, position - run);
                run = ++position;
            }
        } else {
            ++position;
        }
    }
    token.text.append(text, run, position - run);
    return token;
}

std::string TVanethLexer::ReadPhrase(const std::string& delimiters) {
    position = SkipBlanks();
    std::string result, pending;
    while (position < text.size()) {
        size_t at = position;
        TToken token = ReadToken();
        if ((token.kind == Mark && delimiters.find(token.text[0]) != std::string::npos) ||
            token.kind == EntryCallOpener) {
            position = at;
            break;
        }
        if (token.kind == Blanks) {
            pending = token.text;
        } else {
            result += pending;
            pending.clear();
            result += token.text;
        }
    }
    return result;
}

std::string Unquote(const std::string& t) {
    std::string out;
    if (t.empty()) return out;
    char q = t[0];
    size_t i = 1;
    while (i < t.size() && t[i] != q) {
        if (t[i] == '\\' && i + 1 < t.size()) {
            // A backslash keeps the character after it from ending the string;
            // it is dropped only before the quote itself.
            if (t[i + 1] != q) out.push_back('\\');
            ++i;
        }
        if (IsVanethLeadByte(t[i]) && i + 1 < t.size()) {
            out.append(t, i, 2);
            i += 2;
        } else {
            out.push_back(t[i]);
            i += 1;
        }
    }
    return out;
}
