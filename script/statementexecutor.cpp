// The statement executor of inline scripts: command calls and the control
// words "NULL", "if", "while", "until", "loop", "foreach", "?" and "silent".
#include "script/vxsengine.h"

#include "engine/numbertext.h"
#include "engine/vanethcode.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"

namespace {

std::string RunArg(TVxsEngine* engine, const TVanethCodeInlineScriptStatement* s, size_t i) {
    return s->arguments[i]->Run(engine);
}

// One loop pass: the body in a fresh context. False when the run budget is spent.
bool RunPass(TVxsEngine* engine, const TVanethCodeInlineScriptStatement* s, size_t body,
             std::string& r) {
    if (engine->OutputExhausted() || !engine->Spend()) return false;
    TContextSlotGuard slot(*engine, true);
    std::string pass = RunArg(engine, s, body);
    r += pass;
    return engine->Produce(pass.size());
}

std::string RunForeach(TVxsEngine* engine, const TVanethCodeInlineScriptStatement* s) {
    std::string r;
    std::string variable = RunArg(engine, s, 1);
    std::string listName = RunArg(engine, s, 2);
    if (listName.empty()) return r;
    TNS_VanethDictionary& dictionary = *engine->dictionary;
    std::vector<unsigned> ids;
    dictionary.GetEntryWords(dictionary.FindEntry(listName), ids);
    for (unsigned id : ids) {
        const TVanethCode_base* tree = dictionary.GetWord(id);
        std::string value = tree ? tree->Run(engine) : std::string();
        engine->engine->SetWord(variable, value);
        if (!RunPass(engine, s, 3, r)) break;
    }
    return r;
}

}  // namespace

std::string TVxsEngine::RunStatements(std::vector<const TVanethCodeInlineScriptStatement*> statements) {
    std::string output;
    for (const TVanethCodeInlineScriptStatement* s : statements) {
        std::string r;
        const std::string word = s->GetLeadingLiteral();
        const size_t n = s->arguments.size();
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
            r = s->Run(this);
        }
        output += r;
        if (!Produce(r.size())) return std::string();
    }
    return output;
}
