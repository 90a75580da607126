#include "engine/vanethcode.h"

#include "script/vxsengine.h"
#include "engine/numbertext.h"
#include "engine/wordcollection.h"

namespace {

// Fewer children first; equal lengths compare child by child.
template <typename List>
bool ListLess(const List& a, const List& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    TVanethCode_baseP_Less less;
    for (size_t i = 0; i < a.size(); ++i) {
        if (less(a[i].get(), b[i].get())) return true;
        if (less(b[i].get(), a[i].get())) return false;
    }
    return false;
}

}  // namespace

void DumpIndent(std::ostream& out, unsigned level) {
    for (unsigned i = 0; i < level; ++i) out << "    ";
}

bool TVanethCode_baseP_Less::operator()(const TVanethCode_base* a, const TVanethCode_base* b) const {
    TVanethCode_base::Kind ka = a->GetKind(), kb = b->GetKind();
    if (ka != kb) return ka < kb;
    return a->Less(*b);
}

TVanethCode_base* TVanethCode_base::WrapInContext() { return this; }

// ---- text

std::string TVanethCodeString::Run(TVxsEngine*) const { return text; }

namespace {

// The text between double quotes, as the lexer reads it back: a double-byte
// character is copied whole (its trail byte may equal a quote or a
// backslash), a quote is escaped, a backslash goes with the character after
// it, and a backslash before a quote or at the end (where it would escape the
// quote) is written between two quoted parts instead.
std::string QuoteText(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (IsVanethLeadByte(c) && i + 1 < text.size()) {
            out += c;
            out += text[++i];
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\' && (i + 1 == text.size() || text[i + 1] == '"')) {
            out += "\"\\\"";
        } else if (c == '\\') {
            // The lexer takes a backslash and the character after it together.
            out += c;
            out += text[++i];
            if (IsVanethLeadByte(text[i]) && i + 1 < text.size()) out += text[++i];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// True when the last byte of the text is a lead byte without its trail byte.
bool EndsInLoneLeadByte(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        if (IsVanethLeadByte(text[i])) {
            if (i + 1 == text.size()) return true;
            i += 2;
        } else {
            i += 1;
        }
    }
    return false;
}

}  // namespace

std::string TVanethCodeString::GetSource() const {
    // A "$" followed by a lone lead byte (kept as text by the lexer) cannot
    // stand inside quotes, where the lead byte would take the closing quote:
    // it is written as it stands, after the quoted rest.
    if (text.size() >= 2 && EndsInLoneLeadByte(text) && text[text.size() - 2] == '$') {
        std::string body = text.substr(0, text.size() - 2);
        return (body.empty() ? std::string() : QuoteText(body)) + text.substr(text.size() - 2);
    }
    return QuoteText(text);
}

void TVanethCodeString::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "String:" << text << "\n";
}

bool TVanethCodeString::Less(const TVanethCode_base& other) const {
    return text < static_cast<const TVanethCodeString&>(other).text;
}


// ---- word

std::string TVanethCodeWord::Run(TVxsEngine* engine) const {
    std::string result;
    for (const auto& piece : pieces) {
        // The first piece's text is taken over rather than copied.
        if (result.empty())
            result = piece->Run(engine);
        else
            result += piece->Run(engine);
        if (engine->OutputExhausted()) return std::string();
    }
    if (!engine->Produce(result.size())) return std::string();
    return result;
}

std::string TVanethCodeWord::GetSource() const {
    std::string out;
    for (const auto& piece : pieces) out += piece->GetSource();
    return out;
}

TVanethCode_base* TVanethCodeWord::WrapInContext() {
    TVanethCodePtr self(this);
    return new TVanethCodeContext(std::move(self));
}

void TVanethCodeWord::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "Word:\n";
    for (const auto& piece : pieces) piece->Dump(out, level + 1);
}

bool TVanethCodeWord::Less(const TVanethCode_base& other) const {
    return ListLess(pieces, static_cast<const TVanethCodeWord&>(other).pieces);
}


// ---- context

std::string TVanethCodeContext::Run(TVxsEngine* engine) const {
    TRunDepthGuard depth(*engine);
    if (!depth.Entered()) return std::string();
    TContextSlotGuard slot(*engine, true);
    return inner->Run(engine);
}

std::string TVanethCodeContext::GetSource() const { return inner->GetSource(); }

void TVanethCodeContext::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "Context:\n";
    inner->Dump(out, level + 1);
}

bool TVanethCodeContext::Less(const TVanethCode_base& other) const {
    return TVanethCode_baseP_Less()(inner.get(), static_cast<const TVanethCodeContext&>(other).inner.get());
}


// ---- inline script

namespace {

// Cuts the top context's history back to its length before a script ran, on
// every path.
class THistoryCut {
public:
    explicit THistoryCut(TVxsEngine& engine) : engine(engine) {
        TVxsEngine::TContext* top = engine.Top();
        length = top ? top->history.size() : 0;
    }
    ~THistoryCut() {
        TVxsEngine::TContext* top = engine.Top();
        if (top && top->history.size() > length) top->history.resize(length);
    }
    THistoryCut(const THistoryCut&) = delete;
    THistoryCut& operator=(const THistoryCut&) = delete;

private:
    TVxsEngine& engine;
    size_t length;
};

}  // namespace

std::string TVanethCodeInlineScript::Run(TVxsEngine* engine) const {
    TRunDepthGuard depth(*engine);
    if (!depth.Entered()) return std::string();
    THistoryCut cut(*engine);
    std::vector<const TVxsStatement*> list;
    list.reserve(statements.size());
    for (const auto& statement : statements) list.push_back(statement.get());
    return engine->RunStatements(std::move(list));
}

std::string TVanethCodeInlineScript::GetSource() const {
    std::string out = "$(";
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i) out += ';';
        out += statements[i]->GetSource();
    }
    out += ')';
    return out;
}

TVanethCode_base* TVanethCodeInlineScript::WrapInContext() {
    TVanethCodePtr self(this);
    return new TVanethCodeContext(std::move(self));
}

void TVanethCodeInlineScript::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "InlineScript:\n";
    for (const auto& statement : statements) statement->Dump(out, level + 1);
}

bool TVanethCodeInlineScript::Less(const TVanethCode_base& other) const {
    return ListLess(statements, static_cast<const TVanethCodeInlineScript&>(other).statements);
}


// ---- statement

std::string TVanethCodeInlineScriptStatement::Run(TVxsEngine* engine) const {
    std::vector<std::string> words;
    words.reserve(arguments.size());
    for (const auto& argument : arguments) {
        words.push_back(argument->Run(engine));
        if (engine->OutputExhausted()) return std::string();
    }
    return engine->CallFunction(words);
}

std::string TVanethCodeInlineScriptStatement::GetSource() const {
    std::string out;
    for (const auto& argument : arguments) {
        out += argument->GetSource();
        out += ' ';
    }
    return out;
}

TVanethCode_base* TVanethCodeInlineScriptStatement::WrapInContext() {
    TVanethCodePtr self(this);
    return new TVanethCodeContext(std::move(self));
}

void TVanethCodeInlineScriptStatement::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "Statement:\n";
    for (const auto& argument : arguments) argument->Dump(out, level + 1);
}

bool TVanethCodeInlineScriptStatement::Less(const TVanethCode_base& other) const {
    return ListLess(arguments, static_cast<const TVanethCodeInlineScriptStatement&>(other).arguments);
}


std::string TVanethCodeInlineScriptStatement::GetLeadingLiteral() const {
    if (arguments.empty() || arguments[0]->GetKind() != KindString) return std::string();
    return static_cast<const TVanethCodeString&>(*arguments[0]).GetText();
}
