/*
 * The script engine's registry, context stack, run limits and random picks. functionList owns the
 * commands in registration order, and functionMap indexes them by name for FindFunction and
 * CallFunction. Contexts are owned pointers on a stack where an empty slot is null, so Top returns
 * null and Record does nothing for it. EnterRun and the loop passes both draw on the run budget
 * through Spend.
 */
#include "script/vxsengine.h"

#include <ctime>

namespace {

class TSystemClock : public TClockSource {
public:
    TLocalTime Now() override {
        TLocalTime t;
        std::time_t now = std::time(nullptr);
        // The console program is single-threaded, so the shared buffer of
        // localtime is safe here.
        if (const std::tm* local = std::localtime(&now)) {
            t.year = local->tm_year + 1900;
            t.month = local->tm_mon + 1;
            t.day = local->tm_mday;
            t.hour = local->tm_hour;
            t.minute = local->tm_min;
            t.second = local->tm_sec;
            t.weekday = local->tm_wday;
            t.yearday = local->tm_yday;
        }
        return t;
    }
};

}  // namespace

TVxsEngine::TVxsEngine(TNS_VanethDictionary* dictionary, TNS_Engine_base* engine)
    : dictionary(dictionary),
      engine(engine),
      random(new TVanethRandom(1)),
      clock(new TSystemClock) {
    // Every built-in command is registered while the engine is built, so FindFunction finds them
    // from the first call on.
    RegisterVxsCommands(*this);
}

TVxsEngine::~TVxsEngine() = default;

void TVxsEngine::Register(std::unique_ptr<TVxsFunction_base> function) {
    if (!function->Describe()) return;
    functionMap[function->name] = function.get();
    functionList.push_back(std::move(function));
}

TVxsFunction_base* TVxsEngine::FindFunction(const std::string& name) const {
    auto it = functionMap.find(name);
    return it == functionMap.end() ? nullptr : it->second;
}

std::string TVxsEngine::CallFunction(const std::vector<std::string>& words) {
    if (words.empty()) return std::string();
    TVxsFunction_base* function = FindFunction(words[0]);
    return function ? function->Call(words) : std::string();
}

void TVxsEngine::PushContext() { contextStack.emplace_back(new TContext); }

void TVxsEngine::PushEmptySlot() { contextStack.emplace_back(); }

void TVxsEngine::Pop() {
    if (!contextStack.empty()) contextStack.pop_back();
}

TVxsEngine::TContext* TVxsEngine::Top() const {
    return contextStack.empty() ? nullptr : contextStack.back().get();
}

void TVxsEngine::Record(const std::string& result) {
    if (TContext* top = Top()) top->history.push_back(result);
}

bool TVxsEngine::Spend() {
    if (!budgetEnabled) return true;
    // With the budget on, a value of 1 allows exactly one more run or pass, and every later Spend
    // returns false.
    if (budget == 0) return false;
    --budget;
    return true;
}

bool TVxsEngine::EnterRun() {
    // The reset comes before the checks, so a top-level run refused for depth or budget still
    // leaves the count at zero.
    if (runDepth == 0) produced = 0;  // a new top-level run
    if (runDepth >= kMaxRunDepth || OutputExhausted() || !Spend()) return false;
    ++runDepth;
    return true;
}

uint32_t TVxsEngine::RandomIndex(uint32_t n) {
    if (n <= 1) {
        NextRandom();  // every pick draws, so sequences stay in step
        return 0;
    }
    if (n <= 32768u) return RandomIndexFor(NextRandom(), n);
    // One 15-bit value cannot reach every position of a longer list: widen
    // it with a second draw to 30 bits, scaled the same way.
    uint64_t r = (static_cast<uint64_t>(NextRandom()) << 15) | NextRandom();
    // r ranges from 0 to 0x3FFFFFFF, so its top value gives exactly n. With n = 100000 that draw
    // is clamped to 99999.
    uint64_t index = r * n / 0x3FFFFFFFu;
    if (index >= n) index = n - 1;
    return static_cast<uint32_t>(index);
}
