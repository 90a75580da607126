#include "balloonscript/variableexpander.h"
#include "tests/balloonscript/variablesourcestandin.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class FakeSource : public testing_support::tvariablesourcestandin {
public:
    LocalTime now;
    int random_value = 0;
    std::map<std::string, std::vector<std::string>> words;
    std::map<std::string, int> asked;
    std::map<std::string, std::string> entries;

    FakeSource()
    {
        now.year = 2026;
        now.month = 3;
        now.day = 7;
        now.hour = 23;
        now.minute = 5;
        now.second = 9;
    }
    std::string FindSstpEntry(const std::string& key) override { return entries.count(key) ? entries[key] : ""; }
    std::string LastGhostName() override { return "old"; }
    std::string LastObjectName() override { return "pkg"; }
    int NtpDiffSecond() override { return -42; }
    int ScreenWidth() override { return 1024; }
    int ScreenHeight() override { return 768; }
    std::string SakuraName() override { return "Sa"; }
    std::string KeroName() override { return "Ke"; }
    std::string UserName() override { return "you"; }
    LocalTime Now() override { return now; }
    uint32_t TickCount() override { return 7300000; }
    int RandomBelow(int n) override { return n <= 0 ? 0 : random_value % n; }
    std::string Word(const std::string& type) override
    {
        const int i = asked[type]++;
        const auto& list = words[type];
        return list.empty() ? "" : list[static_cast<size_t>(i) % list.size()];
    }
};

TEST(VariableExpander, FixedVariables)
{
    FakeSource s;
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"%month/%day %hour:%minute:%second", "3/7 23:5:9"},
        {"%screenwidth x %screenheight", "1024 x 768"},
        {"%selfname,%keroname", "\x03Sa,\x03Ke"},
        {"%username %c", "you you"},
        {"%lastghostname %lastobjectname %ntpdiffsecond", "old pkg 42"},
        {"%exh", "2"},
        {"%et", "0msec"},
        {"\\\\%month", "\\\\3"},       // the escaped backslash stays, the month is replaced
        {"\\%month", "\\%month"},      // an escaped percent is no variable
        {"\\s[%hour]", "\\s[%hour]"},  // brackets protect the fixed variables
        {"%unknown", "%unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandVariables(c.in, s), c.out) << c.in;
}

TEST(VariableExpander, WrongHourIsNeverTheHour)
{
    FakeSource s;
    for (int r = 0; r < 5; ++r) {
        s.random_value = r;
        const std::string h = ExpandVariables("%wronghour", s);
        EXPECT_NE(h, "23");
        EXPECT_TRUE(h == "21" || h == "22" || h == "24" || h == "25") << h;
    }
    s.now.hour = 0;
    s.random_value = 2;  // a source stuck on the value that gives the hour itself
    const std::string h = ExpandVariables("%wronghour", s);
    EXPECT_NE(h, "0");
}

TEST(VariableExpander, WordsAreAskedOncePerOccurrence)
{
    FakeSource s;
    s.words["mc"] = {"one", "two"};
    EXPECT_EQ(ExpandVariables("%mc%mc", s), "onetwo");
    EXPECT_EQ(s.asked["mc"], 2);

    FakeSource upper;
    upper.words["mc"] = {"w"};
    EXPECT_EQ(ExpandVariables("%MC", upper), "%MC");
    EXPECT_EQ(upper.asked["mc"], 1);

    FakeSource inside;
    inside.words["dms"] = {"d"};
    EXPECT_EQ(ExpandVariables("\\s[%dms]", inside), "\\s[d]");  // words are replaced inside brackets too

    FakeSource other;
    other.words["m"] = {"q"};
    EXPECT_EQ(ExpandVariables("%m?", other), "q");
}

TEST(VariableExpander, AWordHoldingItsOwnVariableDoesNotLoop)
{
    FakeSource s;
    s.words["mc"] = {"%mc!"};
    EXPECT_EQ(ExpandVariables("a%mcb", s), "a%mc!b");
    EXPECT_EQ(s.asked["mc"], 1);
}

TEST(VariableExpander, SstpEntries)
{
    FakeSource s;
    s.entries["greeting"] = "hello\\ world";
    s.entries["self"] = "%j[self]";
    EXPECT_EQ(ExpandVariables("%j[greeting]", s), "hello\\ world");
    EXPECT_EQ(ExpandVariables("[%j[greeting]]", s), "[hello\\ world]");
    EXPECT_EQ(ExpandVariables("%j[none]x", s), "x");
    EXPECT_EQ(ExpandVariables("%j[self]", s), "%j[self]");  // not searched again
    EXPECT_EQ(ExpandVariables("a%j[greeting", s), "ahello\\ world");  // the key runs to the end
}

// One short request that names a long entry many times: entries are inserted while the text
// stays within the bound, the references after it go (and are not looked up), the rest of the
// script stays.
TEST(VariableExpander, SstpEntriesStopAtTheBound)
{
    struct tcounting : FakeSource {
        int lookups = 0;
        std::string FindSstpEntry(const std::string& key) override
        {
            ++lookups;
            return FakeSource::FindSstpEntry(key);
        }
    };
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "%j[a]";
    struct Case { size_t entry; std::string script; std::string expanded; int lookups; };
    const Case cases[] = {
        // 8 x 8000 bytes fit; the ninth would pass the bound.
        {8000, "\\0" + many + "%j[b]\\e", "\\0" + std::string(8 * 8000, 'x') + "\\e", 9},
        // Exactly at the bound is still inside it.
        {EntryExpansionLimit / 2, "%j[a]%j[a]%j[a]%j[b]!", std::string(EntryExpansionLimit, 'x') + "!", 3},
        {EntryExpansionLimit + 1, "<%j[b]%j[a]%j[b]>", "<y>", 2},
    };
    for (const Case& c : cases) {
        tcounting s;
        s.entries["a"] = std::string(c.entry, 'x');
        s.entries["b"] = "y";
        EXPECT_EQ(ExpandVariables(c.script, s), c.expanded) << c.entry;
        EXPECT_EQ(s.lookups, c.lookups) << c.entry;
    }
}

TEST(VariableExpander, Entities)
{
    FakeSource s;
    EXPECT_EQ(ExpandVariables("\\&[ouml]", s), "\\_u[0x00f6]");
    EXPECT_EQ(ExpandVariables("\\&[Aacute]\\&[pound]", s), "\\_u[0x00c1]\\_u[0x00a3]");
    EXPECT_EQ(ExpandVariables("\\&[&infin]\\&[&Sigma]", s), "\\_u[0x221e]\\_u[0x2211]");
    EXPECT_EQ(ExpandVariables("\\&[Sigma]", s), "\\&[Sigma]");
}

}  // namespace

// A missing entry inserts nothing, so the byte bound never fills: the references are bounded by
// their count too. Past it nothing more is looked up, found or missing, and the references go.
TEST(VariableExpander, SstpEntryLookupsStopAtTheirBound)
{
    struct tcounting : FakeSource {
        size_t lookups = 0;
        std::string FindSstpEntry(const std::string& key) override
        {
            ++lookups;
            return FakeSource::FindSstpEntry(key);
        }
    };
    const auto repeat = [](const std::string& part, size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += part;
        return text;
    };
    struct Case { std::string script; std::string expanded; size_t lookups; };
    const Case cases[] = {
        // The size of the request that held a window for seconds: 85,000 references of nothing.
        {"<" + repeat("%j[zz]", 85000) + ">", "<>", EntryLookupLimit},
        // At the bound every reference is still looked up.
        {repeat("%j[zz]", EntryLookupLimit - 1) + "%j[b]", "y", EntryLookupLimit},
        // One past it: the found entry after the misses is no longer looked up.
        {repeat("%j[zz]", EntryLookupLimit) + "%j[b]!", "!", EntryLookupLimit},
    };
    for (const Case& c : cases) {
        tcounting s;
        s.entries["b"] = "y";
        EXPECT_EQ(ExpandVariables(c.script, s), c.expanded);
        EXPECT_EQ(s.lookups, c.lookups);
    }
}
