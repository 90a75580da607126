/*
 * Finds the library's sntpcom entry, or a test's replacement, and runs the time query through it.
 * SntpQuery stops before calling anything when offline or when no entry exists. It then calls the
 * entry inside a guard, reads the two returned time texts into records and derives the clock
 * difference. SntpQuietCheck runs the same query with flag 1 and drops everything it returns.
 */
#include "host/services/sntpquery.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "foundation/guardedcall.h"
#include "foundation/systemhelpers.h"

namespace {

// Set by SetSntpComForTests and checked before the cached library entry on every call, so a test
// can switch entries at any time and null falls back to the library.
tsntpcom test_entry = nullptr;

tsntpcom LibraryEntry()
{
    if (test_entry)
        return test_entry;
    // The library is loaded and its entry looked up only on the first call made without a test
    // entry; a failed load or a missing export is cached as null too, so later calls return null
    // without retrying.
    static const tsntpcom entry = [] {
        HMODULE module = LoadLibraryA("olvar.dll");
        if (!module)
            return static_cast<tsntpcom>(nullptr);
        return reinterpret_cast<tsntpcom>(reinterpret_cast<void*>(GetProcAddress(module, "sntpcom")));
    }();
    return entry;
}

std::string WithoutLineFeeds(const char* text)
{
    // A null text from the library reads as empty, which ParseTimeText turns into zero fields,
    // with the month left as it was.
    std::string out = text ? text : "";
    out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
    return out;
}

}  // namespace

void SetSntpComForTests(tsntpcom entry)
{
    test_entry = entry;
}

int32_t SntpQuery(const std::string& server, TSntpTime& first, TSntpTime& second, uint8_t flag,
                  int32_t& difference)
{
    if (!IsOnline())
        return 1;
    const tsntpcom entry = LibraryEntry();
    if (!entry)
        return 1;
    char* first_text = nullptr;
    char* second_text = nullptr;
    int32_t first_count = 0;
    int32_t second_count = 0;
    int32_t result = 1;
    // A fault inside the library is a failed query, not the end of the program.
    if (!GuardedCall([&] {
            result = entry(server.c_str(), &first_text, &second_text, &first_count, &second_count, flag);
        }))
        return 1;
    if (result != 0)
        return result;
    ParseTimeText(WithoutLineFeeds(first_text), first);
    ParseTimeText(WithoutLineFeeds(second_text), second);
    // Subtracting in 64 bits cannot overflow: first 2,000,000,000 minus second -2,000,000,000
    // gives 4,000,000,000, clamped to 2,147,483,647.
    const int64_t wide = int64_t(first_count) - int64_t(second_count);
    difference = int32_t(std::clamp<int64_t>(wide, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()));
    return 0;
}

void SntpQuietCheck(const std::string& server)
{
    if (!IsOnline())
        return;
    TSntpTime first, second;
    int32_t difference = 0;
    // Neither the result nor the outputs are kept.
    SntpQuery(server, first, second, 1, difference);
}
