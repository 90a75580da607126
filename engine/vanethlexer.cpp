#include "engine/vanethlexer.h"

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
    const char* t = text.data();
    const size_t n = text.size();
    const size_t p = position;
    size_t i = p;
    while (i < n) {
        const uint8_t k = VanethByteClass(t[i]);
        if (k & kVanethLead) {
            if (i + 1 < n)
                i += 2;
            else
                break;
        } else if (k & (i == p ? kVanethIdentifierFirst : kVanethIdentifier)) {
            i += 1;
        } else {
            break;
        }
    }
    return i;
}

size_t TVanethLexer::ReadIdentifierList(std::vector<std::string>& out, char separator) {
    size_t b = 0, e = 0;
    while (NextIdentifier(separator, b, e)) out.push_back(text.substr(b, e - b));
    position = SkipBlanks();
    return position;
}

bool TVanethLexer::NextIdentifier(char separator, size_t& begin, size_t& end) {
    while (position < text.size()) {
        begin = position = SkipBlanks();
        end = position = ScanIdentifier();
        if (begin != end) return true;
        if (position < text.size() && text[position] == separator) {
            ++position;
            continue;
        }
        break;
    }
    return false;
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
    token.kind = Text;
    ReadTextInto(token.text);
    return token;
}

void TVanethLexer::ReadTextInto(std::string& out) {
    if (position < text.size() && text[position] == '"') {
        size_t e = ScanQuoted('"');
        AppendUnquoted(out, text.data() + position, e - position);
        position = e;
        return;
    }
    const char* t = text.data();
    const size_t n = text.size();
    size_t run = position, p = position;
    while (p < n) {
        const uint8_t k = VanethByteClass(t[p]);
        if (k & kVanethStopper) break;
        if (!(k & kVanethLead)) {
            ++p;
        } else if (p + 1 < n) {
            p += 2;
        } else {
            // A lone lead byte at the very end is dropped.
            out.append(t + run, p - run);
            run = ++p;
        }
    }
    out.append(t + run, p - run);
    position = p;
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
    AppendUnquoted(out, t.data(), t.size());
    return out;
}

void AppendUnquoted(std::string& out, const char* t, size_t size) {
    if (size == 0) return;
    char q = t[0];
    size_t i = 1;
    while (i < size && t[i] != q) {
        if (t[i] == '\\' && i + 1 < size) {
            // A backslash keeps the character after it from ending the string;
            // it is dropped only before the quote itself.
            if (t[i + 1] != q) out.push_back('\\');
            ++i;
        }
        if (IsVanethLeadByte(t[i]) && i + 1 < size) {
            out.append(t + i, 2);
            i += 2;
        } else {
            out.push_back(t[i]);
            i += 1;
        }
    }
}
