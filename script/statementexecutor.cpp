// The statement executor of inline scripts: command calls and the control
// words "NULL", "if", "while", "until", "loop", "foreach", "?" and "silent".
#include "script/vxsengine.h"

#include "engine/numbertext.h"
#include "engine/vanethengine.h"

namespace {

std::string RunArg(TVxsEngine* engine, const TVxsStatement* s, size_t i) {
    return s->RunArgument(engine, i);
}

// One loop pass: the body in a fresh context. False when the run budget is spent.
bool RunPass(TVxsEngine* engine, const TVxsStatement* s, size_t body,
             std::string& r) {
    if (engine->OutputExhausted() || !engine->Spend()) return false;
    TContextSlotGuard slot(*engine, true);
    std::string pass = RunArg(engine, s, body);
    r += pass;
    return engine->Produce(pass.size());
}

// Holds the words of a list for as long as a walk over it runs, so that a
// body that changes the list still sees every word it had.
class TWordsHeld {
public:
    TWordsHeld(TNS_Engine_base& engine, std::vector<unsigned> ids) : engine(engine), ids(std::move(ids)) {
        for (unsigned id : this->ids) engine.HoldWord(id);
    }
    ~TWordsHeld() {
        for (unsigned id : ids) engine.ReleaseWord(id);
    }
    TWordsHeld(const TWordsHeld&) = delete;
    TWordsHeld& operator=(const TWordsHeld&) = delete;
    const std::vector<unsigned>& Ids() const { return ids; }

private:
    TNS_Engine_base& engine;
    const std::vector<unsigned> ids;
};

std::string RunForeach(TVxsEngine* engine, const TVxsStatement* s) {
    std::string r;
    std::string variable = RunArg(engine, s, 1);
    std::string listName = RunArg(engine, s, 2);
    if (listName.empty()) return r;
    const TWordsHeld list(*engine->engine, engine->engine->EntryWords(listName));
    for (unsigned id : list.Ids()) {
        std::string value = engine->engine->RunWord(id);
        engine->engine->SetWord(variable, value);
        if (!RunPass(engine, s, 3, r)) break;
    }
    return r;
}

}  // namespace

std::string TVxsEngine::RunStatements(std::vector<const TVxsStatement*> statements) {
    std::string output;
    for (const TVxsStatement* s : statements) {
        std::string r;
        const std::string word = s->LeadingWord();
        const size_t n = s->ArgumentCount();
        if (word == "NULL") {
            // nothing runs
        } else if (word == "if") {
            if (n == 3 || n == 4) {
                if (IsTrueText(RunArg(this, s, 1)))
                    r = RunArg(this, s, 2);
                else if (n == 4)
                    r = RunArg(this, s, 3);
            }
        } else if (word == "while" || word == "until") {
            if (n == 3) {
                const bool until = word == "until";
                while (IsTrueText(RunArg(this, s, 1)) != until)
                    if (!RunPass(this, s, 2, r)) break;
            }
        } else if (word == "loop") {
            if (n == 3) {
                int32_t k = DecimalValue(RunArg(this, s, 1));
                for (int32_t i = 0; i < k; ++i)
                    if (!RunPass(this, s, 2, r)) break;
            }
        } else if (word == "foreach") {
            if (n == 4) r = RunForeach(this, s);
        } else if (word == "?") {
            if (n >= 2) r = RunArg(this, s, 1 + RandomIndex(static_cast<uint32_t>(n - 1)));
        } else if (word == "silent") {
            output.clear();
        } else {
            r = s->RunCall(this);
        }
        output += r;
        if (!Produce(r.size())) return std::string();
    }
    return output;
}
