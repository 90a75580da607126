// The engine of inline scripts: command registry, context stack, random
// source and the limits that keep data-driven recursion off the stack's end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/randomsource.h"

class TNS_VanethDictionary;
class TNS_Engine_base;
class TVxsEngine;

// One statement of an inline script as the engine compiled it: its arguments, each run on
// demand. The engine's code tree implements it, so that the statement executor needs nothing of
// the tree's own classes.
class TVxsStatement {
public:
    // The first argument's text when it is plain text, else "".
    virtual std::string LeadingWord() const = 0;
    virtual size_t ArgumentCount() const = 0;
    virtual std::string RunArgument(TVxsEngine* engine, size_t index) const = 0;
    // Runs every argument and calls the command the words name.
    virtual std::string RunCall(TVxsEngine* engine) const = 0;

protected:
    ~TVxsStatement() = default;
};

class TVxsFunction_base {
public:
    explicit TVxsFunction_base(TVxsEngine* owner) : owner(owner) {}
    TVxsFunction_base(const TVxsFunction_base&) = delete;
    TVxsFunction_base& operator=(const TVxsFunction_base&) = delete;
    // Virtual so that commands with members (the expression evaluator keeps
    // its tokens) are destroyed whole through the registry's base pointers.
    virtual ~TVxsFunction_base() = default;

    // Sets the help texts; true asks for registration.
    virtual bool Describe() = 0;
    // words[0] is the command word itself.
    virtual std::string Call(const std::vector<std::string>& words) = 0;

    const char* name = "none.";
    const char* format = "none.";
    const char* result = "none.";
    const char* explanation = "none.";
    TVxsEngine* owner;
};

// Declares a built-in command class with the two operations every command has.
#define VXS_DECLARE_COMMAND(Class)                                              \
    class Class : public TVxsFunction_base {                                    \
    public:                                                                     \
        using TVxsFunction_base::TVxsFunction_base;                             \
        bool Describe() override;                                               \
        std::string Call(const std::vector<std::string>& words) override;       \
    }

// Local calendar time as the "date" command writes it.
struct TLocalTime {
    int year = 1970;
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int hour = 0;     // 0 to 23
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 Sunday to 6 Saturday
    int yearday = 0;  // 0 for 1 January
};

// The clock of the "date" command, replaceable for tests.
class TClockSource {
public:
    virtual ~TClockSource() = default;
    virtual TLocalTime Now() = 0;
};

class TVxsEngine {
public:
    struct TContext {
        std::vector<std::string> history;
    };

    // Nesting of runs (entry calls, contexts, inline scripts) beyond which a
    // run gives "" instead of going deeper. A word nested as deep as the
    // compiler allows (256 "$(", one run each) runs fully with room for 32
    // levels of entry calls around it (two runs each: the call and the
    // word's context). An entry calling itself costs about 460 bytes of
    // stack a run level on win64 (bench/engine/nesting_bench): 150 KB at this
    // depth, far inside every stack that runs words (engine/vanethcompiler.h).
    static constexpr size_t kMaxRunDepth = 320;

    TVxsEngine(TNS_VanethDictionary* dictionary, TNS_Engine_base* engine);
    ~TVxsEngine();
    TVxsEngine(const TVxsEngine&) = delete;
    TVxsEngine& operator=(const TVxsEngine&) = delete;

    // The command's result, or "" when no command has the name words[0].
    std::string CallFunction(const std::vector<std::string>& words);
    std::string RunStatements(std::vector<const TVxsStatement*> statements);

    // Registers a command unless its Describe refuses; takes ownership.
    void Register(std::unique_ptr<TVxsFunction_base> function);
    TVxsFunction_base* FindFunction(const std::string& name) const;
    const std::vector<std::unique_ptr<TVxsFunction_base>>& Functions() const { return functionList; }

    // Context stack; an empty slot is a null entry. Its depth stays below the
    // run depth, since every push happens inside a counted run.
    void PushContext();
    void PushEmptySlot();
    void Pop();
    TContext* Top() const;
    void Record(const std::string& result);
    size_t StackDepth() const { return contextStack.size(); }

    // Run depth: every nested run enters through EnterRun / LeaveRun (use
    // TRunDepthGuard). EnterRun refuses beyond the limit or when the run
    // budget is spent.
    bool EnterRun();
    void LeaveRun() { --runDepth; }
    size_t RunDepth() const { return runDepth; }

    // Text produced by one top-level run (words, statements, loop passes)
    // beyond which every run of it gives "" and loops stop: a dictionary whose
    // entries double their text at every nesting level would otherwise
    // exhaust memory.
    static constexpr size_t kDefaultOutputLimit = size_t(64) << 20;
    void SetOutputLimit(size_t bytes) { outputLimit = bytes; }
    // Counts produced text; false once the limit is passed.
    bool Produce(size_t bytes) {
        produced += bytes;
        return produced <= outputLimit;
    }
    bool OutputExhausted() const { return produced > outputLimit; }

    // An optional cap on the total number of runs and loop passes, for
    // fuzzing; 0 means none (the default).
    void SetRunBudget(uint64_t steps) { budget = steps; budgetEnabled = steps != 0; }
    bool Spend();

    // Random picks.
    void SetRandomSource(std::unique_ptr<TRandomSource> source) { random = std::move(source); }
    void SeedRandom(uint32_t seed) { random->Seed(seed); }
    uint32_t NextRandom() { return random->Next() & 0x7FFFu; }
    // A pick from 0 to n - 1 (n at least 1).
    uint32_t RandomIndex(uint32_t n);

    void SetClock(std::unique_ptr<TClockSource> source) { clock = std::move(source); }
    TClockSource& Clock() { return *clock; }

    // The engine's own dictionary, carried for its code tree; the commands reach entries and
    // words only through `engine`.
    TNS_VanethDictionary* dictionary;
    TNS_Engine_base* engine;

private:
    std::map<std::string, TVxsFunction_base*> functionMap;
    std::vector<std::unique_ptr<TVxsFunction_base>> functionList;
    std::vector<std::unique_ptr<TContext>> contextStack;
    std::unique_ptr<TRandomSource> random;
    std::unique_ptr<TClockSource> clock;
    size_t runDepth = 0;
    size_t produced = 0;
    size_t outputLimit = kDefaultOutputLimit;
    uint64_t budget = 0;
    bool budgetEnabled = false;
};

// Pushes a context (or an empty slot) and pops it on every path, exceptions
// included.
class TContextSlotGuard {
public:
    TContextSlotGuard(TVxsEngine& engine, bool withContext) : engine(engine) {
        if (withContext)
            engine.PushContext();
        else
            engine.PushEmptySlot();
    }
    ~TContextSlotGuard() { engine.Pop(); }
    TContextSlotGuard(const TContextSlotGuard&) = delete;
    TContextSlotGuard& operator=(const TContextSlotGuard&) = delete;

private:
    TVxsEngine& engine;
};

class TRunDepthGuard {
public:
    explicit TRunDepthGuard(TVxsEngine& engine) : engine(engine), entered(engine.EnterRun()) {}
    ~TRunDepthGuard() {
        if (entered) engine.LeaveRun();
    }
    TRunDepthGuard(const TRunDepthGuard&) = delete;
    TRunDepthGuard& operator=(const TRunDepthGuard&) = delete;
    bool Entered() const { return entered; }

private:
    TVxsEngine& engine;
    bool entered;
};

// Registers the built-in commands in their fixed order (vxscommands.cpp).
void RegisterVxsCommands(TVxsEngine& engine);
