// The code tree of a dictionary word: text, word (a sequence of pieces),
// context, inline script and inline-script statement. The three entry-call
// kinds are in vanethentrycall.h.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "script/vxsengine.h"

class TVanethCode_base {
public:
    // Node kinds in the byte order of their class names; the order between
    // kinds only has to be fixed and total.
    enum Kind {
        KindAndEntryCall = 0,
        KindContext,
        KindEntryCall,
        KindInlineScript,
        KindInlineScriptStatement,
        KindString,
        KindTempEntryCall,
        KindWord,
    };

    TVanethCode_base() = default;
    TVanethCode_base(const TVanethCode_base&) = delete;
    TVanethCode_base& operator=(const TVanethCode_base&) = delete;

    virtual std::string Run(TVxsEngine* engine) const = 0;
    virtual std::string GetSource() const = 0;
    // The node to store or run in place of this one: the node itself, or a new
    // context node that takes this one over. Called on an owned top node only.
    virtual TVanethCode_base* WrapInContext();
    virtual void Dump(std::ostream& out, unsigned level) const = 0;
    // Ordering against another node of the same kind.
    virtual bool Less(const TVanethCode_base& other) const = 0;
    virtual ~TVanethCode_base() = default;

    virtual Kind GetKind() const = 0;
};

using TVanethCodePtr = std::unique_ptr<TVanethCode_base>;
using TVanethCodeList = std::vector<TVanethCodePtr>;

// Structural ordering used to store equivalent trees once.
struct TVanethCode_baseP_Less {
    bool operator()(const TVanethCode_base* a, const TVanethCode_base* b) const;
};

class TVanethCodeString : public TVanethCode_base {
public:
    // Texts are built by appending; a stored word keeps no spare capacity.
    explicit TVanethCodeString(std::string text) : text(std::move(text)) { this->text.shrink_to_fit(); }
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override;
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindString; }
    virtual std::string GetText() const { return text; }

    std::string text;
};

class TVanethCodeWord : public TVanethCode_base {
public:
    explicit TVanethCodeWord(TVanethCodeList pieces) : pieces(std::move(pieces)) { this->pieces.shrink_to_fit(); }
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override;
    TVanethCode_base* WrapInContext() override;
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindWord; }

    TVanethCodeList pieces;
};

class TVanethCodeContext : public TVanethCode_base {
public:
    explicit TVanethCodeContext(TVanethCodePtr inner) : inner(std::move(inner)) {}
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override;
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindContext; }

    TVanethCodePtr inner;
};

class TVanethCodeInlineScriptStatement : public TVanethCode_base, public TVxsStatement {
public:
    explicit TVanethCodeInlineScriptStatement(TVanethCodeList arguments)
        : arguments(std::move(arguments)) {
        this->arguments.shrink_to_fit();
    }
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override;
    TVanethCode_base* WrapInContext() override;
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindInlineScriptStatement; }

    // The text of the first argument when it is a text node, else "".
    std::string GetLeadingLiteral() const;

    std::string LeadingWord() const override { return GetLeadingLiteral(); }
    size_t ArgumentCount() const override { return arguments.size(); }
    std::string RunArgument(TVxsEngine* engine, size_t index) const override {
        return arguments[index]->Run(engine);
    }
    std::string RunCall(TVxsEngine* engine) const override { return Run(engine); }

    TVanethCodeList arguments;
};

using TVanethStatementList = std::vector<std::unique_ptr<TVanethCodeInlineScriptStatement>>;

class TVanethCodeInlineScript : public TVanethCode_base {
public:
    explicit TVanethCodeInlineScript(TVanethStatementList statements)
        : statements(std::move(statements)) {
        this->statements.shrink_to_fit();
    }
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override;
    TVanethCode_base* WrapInContext() override;
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindInlineScript; }

    TVanethStatementList statements;
};

// Writes level times four blanks.
void DumpIndent(std::ostream& out, unsigned level);
