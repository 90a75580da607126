// The substitutions between "${" and "}": a call of one entry, a call of the
// words common to several entries, and a reference to an earlier result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vanethcode.h"

// Calls one entry by name; GetSource rebuilds the call from the name kept as written between "${"
// and "}".
class TVanethCodeEntryCall : public TVanethCode_base {
public:
    explicit TVanethCodeEntryCall(std::string name) : name(std::move(name)) {}
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override { return "${" + name + "}"; }
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindEntryCall; }

    // Looked up afresh on every Run, so the call follows entries created or cleared after it was
    // compiled.
    std::string name;
};

// Calls the words shared by several entries; GetSource joins the names with "&" inside "${" and
// "}", as in "${a&b}".
class TVanethCodeAndEntryCall : public TVanethCode_base {
public:
    explicit TVanethCodeAndEntryCall(std::vector<std::string> names) : names(std::move(names)) {}
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override;
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindAndEntryCall; }

    std::vector<std::string> names;
};

// Reads an earlier result by its position in the top context's history; GetSource writes it back
// as "${n}".
class TVanethCodeTempEntryCall : public TVanethCode_base {
public:
    explicit TVanethCodeTempEntryCall(uint32_t index) : index(index) {}
    std::string Run(TVxsEngine* engine) const override;
    std::string GetSource() const override;
    void Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethCode_base& other) const override;
    Kind GetKind() const override { return KindTempEntryCall; }

    // Zero-based: 0 names the first recorded result.
    uint32_t index;
};
