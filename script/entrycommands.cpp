/*
 * Implements the script commands that work on the dictionary engine reached through owner->engine.
 * set, adddict and clear change an entry's words, while enumerate, get and size read them back as
 * source text. entry and pirocall run an entry with an optional fallback text, and inc and dec
 * store a stepped number back. echo, eval and rand build text. Each Call checks its word count
 * first and answers with empty text when there are too few words, or for some commands too many.
 */
#include "script/entrycommands.h"

#include <algorithm>

#include "engine/numbertext.h"
#include "engine/vanethengine.h"
#include "script/vxshelptexts.h"

// JoinWords({"echo","a","b"}, 1) gives "a b"; a first at or past the end gives empty text.
std::string JoinWords(const std::vector<std::string>& words, size_t first) {
    std::string out;
    for (size_t i = first; i < words.size(); ++i) {
        if (i > first) out += ' ';
        out += words[i];
    }
    return out;
}

namespace {

std::vector<unsigned> EntryWordIds(TVxsEngine* owner, const std::string& name) {
    return owner->engine->EntryWords(name);
}

std::string SourceOf(TVxsEngine* owner, unsigned word) { return owner->engine->WordSource(word); }

std::string RunWithFallback(TVxsEngine* owner, const std::string& entry,
                            const std::vector<std::string>& words) {
    std::string r = owner->engine->RunEntry(entry);
    // The fallback is the third word, used only when the run gives empty text.
    if (r.empty() && words.size() == 3) return words[2];
    return r;
}

// "inc" and "dec": step and limit read as decimal values, 32-bit wrapping.
void Step(TVxsEngine* owner, const std::vector<std::string>& words, bool up) {
    // With no step word the step is 1. A negative step wraps to a large unsigned value, so the sum
    // below acts as signed 32-bit wrapping addition: current 5 with step "-2" on inc gives 3.
    const uint32_t step = words.size() == 2 ? 1u : static_cast<uint32_t>(DecimalValue(words[2]));
    const uint32_t current = static_cast<uint32_t>(DecimalValue(owner->engine->RunFirstWord(words[1])));
    // Unsigned arithmetic keeps the wrap defined, so 2147483647 inc 1 gives -2147483648.
    int32_t next = static_cast<int32_t>(up ? current + step : current - step);
    if (words.size() >= 4) {
        const int32_t limit = DecimalValue(words[3]);
        // The limit caps inc from above and dec from below. For example, current 9, step 1 and
        // limit 5 on inc gives next 10, and 5 is stored.
        next = up ? std::min(next, limit) : std::max(next, limit);
    }
    owner->engine->SetWord(words[1], IntToString(next));
}

}  // namespace

bool VXS_echo::Describe() { return DescribeFromHelpTexts(*this, "echo"); }
std::string VXS_echo::Call(const std::vector<std::string>& words) {
    return words.size() < 2 ? std::string() : JoinWords(words, 1);
}

bool VXS_set::Describe() { return DescribeFromHelpTexts(*this, "set"); }
std::string VXS_set::Call(const std::vector<std::string>& words) {
    // Fewer than three words does nothing, and words past the third are ignored.
    if (words.size() >= 3) owner->engine->SetWord(words[1], words[2]);
    return std::string();
}

bool VXS_adddict::Describe() { return DescribeFromHelpTexts(*this, "adddict"); }
std::string VXS_adddict::Call(const std::vector<std::string>& words) {
    if (words.size() >= 3) owner->engine->AddWord(words[1], words[2]);
    return std::string();
}

bool VXS_clear::Describe() { return DescribeFromHelpTexts(*this, "clear"); }
std::string VXS_clear::Call(const std::vector<std::string>& words) {
    if (words.size() >= 2) owner->engine->ClearEntry(words[1]);
    return std::string();
}

bool VXS_enumerate::Describe() { return DescribeFromHelpTexts(*this, "enumerate"); }
std::string VXS_enumerate::Call(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::string();
    std::string out;
    bool first = true;
    // The sources are joined with one blank in the order EntryWords gives them; an entry with no
    // words gives empty text.
    for (unsigned id : EntryWordIds(owner, words[1])) {
        if (!first) out += ' ';
        first = false;
        out += SourceOf(owner, id);
    }
    return out;
}

bool VXS_eval::Describe() { return DescribeFromHelpTexts(*this, "eval"); }
std::string VXS_eval::Call(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::string();
    // eval works only when the engine is a TVanethEngine; any other engine gives empty text.
    TVanethEngine* full = dynamic_cast<TVanethEngine*>(owner->engine);
    if (!full) return std::string();
    return full->RunScript(JoinWords(words, 1));
}

bool VXS_entry::Describe() { return DescribeFromHelpTexts(*this, "entry"); }
std::string VXS_entry::Call(const std::vector<std::string>& words) {
    if (words.size() != 2 && words.size() != 3) return std::string();
    return RunWithFallback(owner, words[1], words);
}

bool VXS_get::Describe() { return DescribeFromHelpTexts(*this, "get"); }
std::string VXS_get::Call(const std::vector<std::string>& words) {
    if (words.size() != 3) return std::string();
    // A negative index reads as a large unsigned one and is out of range.
    const uint32_t index = static_cast<uint32_t>(DecimalValue(words[2]));
    std::vector<unsigned> ids = EntryWordIds(owner, words[1]);
    // Index 0 is the first word, so "get x 3" on an entry of three words is out of range and gives
    // empty text.
    return index < ids.size() ? SourceOf(owner, ids[index]) : std::string();
}

bool VXS_size::Describe() { return DescribeFromHelpTexts(*this, "size"); }
std::string VXS_size::Call(const std::vector<std::string>& words) {
    if (words.size() != 2) return std::string();
    return IntToString(static_cast<int32_t>(owner->engine->EntryWordCount(words[1])));
}

bool VXS_inc::Describe() { return DescribeFromHelpTexts(*this, "inc"); }
std::string VXS_inc::Call(const std::vector<std::string>& words) {
    if (words.size() >= 2) Step(owner, words, true);
    return std::string();
}

bool VXS_dec::Describe() { return DescribeFromHelpTexts(*this, "dec"); }
std::string VXS_dec::Call(const std::vector<std::string>& words) {
    if (words.size() >= 2) Step(owner, words, false);
    return std::string();
}

bool VXS_pirocall::Describe() { return DescribeFromHelpTexts(*this, "pirocall"); }
std::string VXS_pirocall::Call(const std::vector<std::string>& words) {
    if (words.size() != 2 && words.size() != 3) return std::string();
    // The name after "piro." goes through EncodeEntryName before the run; the fallback rule is the
    // same as for "entry".
    return RunWithFallback(owner, "piro." + owner->engine->EncodeEntryName(words[1]), words);
}

bool VXS_rand::Describe() { return DescribeFromHelpTexts(*this, "rand"); }
std::string VXS_rand::Call(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::string();
    const int64_t max = DecimalValue(words[1]);
    const int64_t r = owner->NextRandom();
    // r / 32767 * MAX truncated toward zero, computed exactly in integers so
    // that every build draws the same numbers.
    int64_t value = r * max / 32767;
    // When r is 32767 the value equals max, which this pulls down to max - 1 (6 becomes 5). A max
    // below 1 is never clamped.
    if (max >= 1 && value > max - 1) value = max - 1;
    return IntToString(static_cast<int32_t>(value));
}
