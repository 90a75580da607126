/*
 * Tests the path guards. IsSafeRelativePath and ResolveInsideRoot must refuse any relative name
 * that could leave the root or reach a drive, share, device, device namespace or stream, and
 * ResolveInsideRoot must leave its output untouched when it refuses. Ordinary names are joined to
 * the root with backslashes. IsSafeNameComponent accepts only a single part. Names are read as
 * double-byte text, where a lead byte takes the next byte as its trail, so a trail byte equal to
 * "\" or "|" is neither a separator nor a forbidden character.
 */
#include "foundation/safepath.h"

#include <gtest/gtest.h>

namespace {

TEST(SafePath, RefusesHostileNames)
{
    // Covers empty, "." and ".." parts; drive, rooted, UNC and device-namespace prefixes; reserved
    // device names with or without an extension or trailing blank; colons; parts ending in a dot
    // or blank; doubled separators; wildcard, redirection and control characters; an embedded
    // zero; and broken double-byte sequences.
    const std::string hostile[] = {
        "",
        ".",
        "..",
        "..\\x",
        "a\\..\\..\\b",
        "a/../b",
        "a\\.\\b",
        "C:\\x",
        "C:x",
        "c:",
        "\\x",
        "/x",
        "\\\\server\\share",
        "//server/share",
        "\\\\?\\C:\\x",
        "\\\\.\\pipe\\x",
        "\\??\\C:\\x",
        "CON",
        "con",
        "nul.txt",
        "dir\\NUL.txt",
        "Con .txt",
        "aux",
        "prn.log",
        "COM1",
        "lpt9.dat",
        "COM0.txt",
        "conin$",
        "CONOUT$",
        std::string("COM\xB9"),
        "a:stream",
        "file.txt::$DATA",
        "a.",
        "a ",
        "dir.\\x",
        "dir \\x",
        "...",
        "a\\\\b",
        "a//b",
        "a\\/b",
        "a*",
        "a?b",
        "a<b",
        "a>b",
        "a|b",
        "a\"b",
        std::string("a\x01" "b"),
        std::string("a\0b", 3),
        std::string("a\tb"),
        std::string("\x82"),              // a lead byte with no trail byte
        std::string("a\x82\\..\\..\\x"),  // lead byte then "\": one character, but the part ends "."
        std::string("\x82/..\\x"),        // lead byte before a byte no trail byte can be
    };
    for (const std::string& name : hostile) {
        EXPECT_FALSE(IsSafeRelativePath(name)) << "[" << name << "]";
        // Seeded with a marker, so a refusal that writes anything shows up.
        std::string out = "unchanged";
        EXPECT_FALSE(ResolveInsideRoot("C:\\root", name, out)) << "[" << name << "]";
        EXPECT_EQ(out, "unchanged");
    }
}

TEST(SafePath, ResolvesOrdinaryNames)
{
    // Mixed separators become backslashes and a trailing separator is kept. A root's own trailing
    // backslash is not doubled. Names that only start with a device name, have a suffix after one,
    // or start with a blank are allowed.
    struct Case {
        std::string root, relative, expected;
    } cases[] = {
        {"C:\\root", "a.txt", "C:\\root\\a.txt"},
        {"C:\\root\\", "a.txt", "C:\\root\\a.txt"},
        {"C:\\root", "ghost/master/shiori.dll", "C:\\root\\ghost\\master\\shiori.dll"},
        {"C:\\root", "ghost\\master\\", "C:\\root\\ghost\\master\\"},
        {"C:\\root", "mixed/sep\\name", "C:\\root\\mixed\\sep\\name"},
        {"C:\\root", ".hidden", "C:\\root\\.hidden"},
        {"C:\\root", "a..b", "C:\\root\\a..b"},
        {"C:\\root", "console.txt", "C:\\root\\console.txt"},
        {"C:\\root", "com10", "C:\\root\\com10"},
        {"C:\\root", "nul_", "C:\\root\\nul_"},
        {"C:\\root", " lead blank", "C:\\root\\ lead blank"},
        // Shift-JIS characters whose trail byte is 0x5C ("\x95\x5c", "\x83\x5c") or 0x7C.
        {"C:\\root", "\x95\x5c.txt", "C:\\root\\\x95\x5c.txt"},
        {"C:\\root", "\x83\x5c\x83\x74\x83\x67/\x95\x5c", "C:\\root\\\x83\x5c\x83\x74\x83\x67\\\x95\x5c"},
        {"C:\\root", "\x83\x7c", "C:\\root\\\x83\x7c"},
        // A root that ends in a character whose trail byte is "\" still gets its separator.
        {"C:\\\x95\x5c", "a", "C:\\\x95\x5c\\a"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(ResolveInsideRoot(c.root, c.relative, out)) << "[" << c.relative << "]";
        EXPECT_EQ(out, c.expected);
    }
    std::string out;
    // An empty root is refused.
    EXPECT_FALSE(ResolveInsideRoot("", "a", out));
}

TEST(SafePath, SingleComponents)
{
    EXPECT_TRUE(IsSafeNameComponent("balloon1"));
    // A two-byte character whose trail byte is a backslash is still one part.
    EXPECT_TRUE(IsSafeNameComponent("\x95\x5c"));
    EXPECT_FALSE(IsSafeNameComponent("a\\b"));
    EXPECT_FALSE(IsSafeNameComponent("a/b"));
    EXPECT_FALSE(IsSafeNameComponent("a\\"));
    EXPECT_FALSE(IsSafeNameComponent(".."));
    EXPECT_FALSE(IsSafeNameComponent(""));
    EXPECT_FALSE(IsSafeNameComponent("nul"));
}

}  // namespace
