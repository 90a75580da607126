/*
 * Exercises the dictionary commands through the VxsTest fixture: echo, set, adddict, clear,
 * enumerate, size, get, eval, entry, pirocall, inc, dec and rand. Each call's returned text is
 * checked. Words shows an entry's stored words, with plain texts quoted and compiled code such as
 * ${y} left bare. Later tests check that a protected entry is left unchanged by each writing
 * command tried, and that self-calls through entry, eval and inc end after a bounded number of
 * passes.
 */
#include "engine/numbertext.h"
#include "tests/script/vxsfixture.h"

using EntryCommands = VxsTest;

TEST_F(EntryCommands, Echo) {
    EXPECT_EQ(Call({"echo"}), "");
    EXPECT_EQ(Call({"echo", "a", "b"}), "a b");
    // An empty first word still yields its separating space.
    EXPECT_EQ(Call({"echo", "", "x"}), " x");
}

TEST_F(EntryCommands, SetAddClear) {
    EXPECT_EQ(Call({"set", "e"}), "");
    EXPECT_EQ(Words("e"), "");
    // "set" keeps only the first value word and replaces all earlier words. With no value word, it
    // leaves the entry empty.
    EXPECT_EQ(Call({"set", "e", "x", "ignored"}), "");
    EXPECT_EQ(Words("e"), "\"x\"");
    EXPECT_EQ(Call({"adddict", "e", "${y}"}), "");
    EXPECT_EQ(Words("e"), "\"x\" ${y}");
    EXPECT_EQ(Call({"set", "e", "z"}), "");
    EXPECT_EQ(Words("e"), "\"z\"");
    EXPECT_EQ(Call({"clear", "e"}), "");
    EXPECT_EQ(Words("e"), "");
    EXPECT_EQ(Call({"clear", "unknown"}), "");
    // Clearing an unknown name creates no entry, so FindEntry gives 0.
    EXPECT_EQ(engine.Dictionary().FindEntry("unknown"), 0u);
    // A value holding "${" becomes code in the entry: words are compiled.
    Call({"set", "code", "$(echo run)"});
    EXPECT_EQ(engine.RunEntry("code"), "run");
}

TEST_F(EntryCommands, ListingWords) {
    Call({"adddict", "e", "a b"});
    Call({"adddict", "e", "${x}"});
    Call({"adddict", "e", "${x}"});
    // Duplicates are kept and listed in insertion order. The plain word "a b" lists as adjacent
    // quoted pieces.
    EXPECT_EQ(Call({"enumerate", "e"}), "\"a\"\" \"\"b\" ${x} ${x}");
    EXPECT_EQ(Call({"enumerate", "none"}), "");
    // More than one name after "size" gives "" rather than a count.
    EXPECT_EQ(Call({"size", "e"}), "3");
    EXPECT_EQ(Call({"size", "none"}), "0");
    EXPECT_EQ(Call({"size", "e", "x"}), "");
    // Index 3 is past the end and -1 is refused, both giving "". "abc" reads as index 0, and the
    // over-wide 4294967297 still selects a ${x} word.
    const struct { std::string index, result; } gets[] = {
        {"0", "\"a\"\" \"\"b\""}, {"2", "${x}"}, {"3", ""}, {"-1", ""}, {"abc", "\"a\"\" \"\"b\""},
        {"4294967297", "${x}"},
    };
    for (const auto& g : gets) EXPECT_EQ(Call({"get", "e", g.index}), g.result) << g.index;
    // "get" needs exactly a name and an index; other counts give "".
    EXPECT_EQ(Call({"get", "e"}), "");
    EXPECT_EQ(Call({"get", "e", "0", "x"}), "");
}

TEST_F(EntryCommands, EvalEntryPirocall) {
    engine.AddWord("w", "W");
    engine.AddWord("blank", "${nothing}");
    engine.AddWord("piro.a.b", "piro");
    EXPECT_EQ(Call({"eval"}), "");
    EXPECT_EQ(Call({"eval", "$(echo", "w)"}), "w");
    EXPECT_EQ(Call({"eval", "${w}", "x"}), "W x");
    EXPECT_EQ(Call({"entry", "w"}), "W");
    EXPECT_EQ(Call({"entry", "none", "fallback"}), "fallback");
    // The fallback is returned as text, so its ${w} stays unexpanded.
    EXPECT_EQ(Call({"entry", "blank", "${w}"}), "${w}");  // the fallback is not run
    EXPECT_EQ(Call({"entry", "blank"}), "");
    EXPECT_EQ(Call({"entry", "w", "a", "b"}), "");
    EXPECT_EQ(Call({"entry"}), "");
    // "a b" and "a-b" both reach the entry piro.a.b. A missing entry returns the second word
    // instead.
    EXPECT_EQ(Call({"pirocall", "a b"}), "piro");
    EXPECT_EQ(Call({"pirocall", "a-b", "x"}), "piro");
    EXPECT_EQ(Call({"pirocall", "none", "x"}), "x");
    EXPECT_EQ(Call({"pirocall", "a", "b", "c"}), "");
}

// Each case starts from a cleared n, seeded when start is set. inc and dec apply the step (default
// 1), then the optional limit clamps the result. For example, 7 + 1 = 8 is clamped to 5, and 0 - 1
// is held at 0. Arithmetic wraps at 32 bits: 2147483647 + 1 gives -2147483648. Decrementing
// -2147483648 wraps to 2147483647, which is already above the floor of -5. Words after the limit
// are ignored.
TEST_F(EntryCommands, IncAndDec) {
    const struct {
        const char* start;  // nullptr: no entry
        std::vector<std::string> words;
        const char* after;
    } cases[] = {
        {nullptr, {"inc", "n"}, "\"1\""},
        {"0", {"inc", "n", "5", "3"}, "\"3\""},
        {"0", {"dec", "n", "1", "0"}, "\"0\""},
        {"abc", {"inc", "n"}, "\"1\""},
        {"7", {"inc", "n", "1", "5"}, "\"5\""},
        {"7", {"dec", "n", "2"}, "\"5\""},
        {"7", {"dec", "n", "-3"}, "\"10\""},
        {"7", {"inc", "n", "0"}, "\"7\""},
        {"2147483647", {"inc", "n"}, "\"-2147483648\""},
        {"-2147483648", {"dec", "n"}, "\"2147483647\""},
        {"-2147483648", {"dec", "n", "1", "-5"}, "\"2147483647\""},
        {"5", {"inc", "n", "1", "9", "extra"}, "\"6\""},
    };
    for (const auto& c : cases) {
        engine.ClearEntry("n");
        if (c.start) engine.SetWord("n", c.start);
        EXPECT_EQ(engine.Vxs().CallFunction(c.words), "");
        EXPECT_EQ(Words("n"), c.after) << (c.start ? c.start : "none") << " " << c.words[0];
    }
    EXPECT_EQ(Call({"inc"}), "");
}

TEST_F(EntryCommands, ProtectedEntriesStay) {
    engine.AddWord("p", "1");
    engine.ProtectEntry("p");
    // Each writing command returns "" and leaves the protected word as it was.
    for (auto words : {std::vector<std::string>{"set", "p", "x"}, {"adddict", "p", "x"}, {"clear", "p"},
                       {"inc", "p"}, {"dec", "p"}}) {
        EXPECT_EQ(engine.Vxs().CallFunction(words), "");
        EXPECT_EQ(Words("p"), "\"1\"") << words[0];
    }
}

TEST_F(EntryCommands, Rand) {
    // FixRandom supplies the draw that rand scales. For max 10, draw 0 gives 0 and draw 32767
    // gives 9, so a positive max is never reached. A negative max can be reached: 32767 with -10
    // gives -10. A max of 0 or a non-numeric max gives 0.
    const struct { uint32_t r; const char* max; const char* result; } cases[] = {
        {32767, "1", "0"}, {0, "10", "0"}, {32767, "10", "9"}, {16383, "10", "4"}, {16384, "10", "5"},
        {32767, "0", "0"}, {32767, "abc", "0"}, {32767, "-10", "-10"}, {16384, "-10", "-5"},
        {0, "-10", "0"}, {32767, "2147483647", "2147483646"},
    };
    for (const auto& c : cases) {
        FixRandom({c.r});
        EXPECT_EQ(Call({"rand", c.max}), c.result) << c.r << " " << c.max;
    }
    EXPECT_EQ(Call({"rand"}), "");
}

// Each entry calls itself through a command. e and v still produce output, and count rises past 10
// but stays under 200, showing the chain is cut off.
TEST_F(EntryCommands, RecursionThroughCommandsEnds) {
    engine.AddWord("e", "$(entry e)x");
    engine.AddWord("v", "$(eval ${v})y");
    engine.AddWord("i", "$(inc count)$(entry i)");
    EXPECT_FALSE(Run("${e}").empty());
    EXPECT_FALSE(Run("$(eval $(entry v))").empty());
    Run("${i}");
    int32_t count = DecimalValue(engine.RunFirstWord("count"));
    EXPECT_GT(count, 10);
    EXPECT_LT(count, 200);
}
