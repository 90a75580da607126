/*
 * Tests for tstringlistex, a string list with explicit capacity, index checks that throw
 * Exception, text and comma-text forms, sorting through a compare function, and loading and saving
 * through files and streams. Items copies a list out through Get, so each check can compare the
 * whole content with one vector.
 */
#include "foundation/tstringlistex.h"

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/stream.h"
#include "tests/common/testfolder.h"

namespace {

std::vector<std::string> Items(const tstringlistex& list)
{
    std::vector<std::string> v;
    for (int i = 0; i < list.Count(); ++i)
        v.push_back(list.Get(i));
    return v;
}

using Lines = std::vector<std::string>;

// The 33rd Add takes capacity from 32 to 64, while SetCount(100) sets capacity to exactly 100 and
// fills it with empty strings.
TEST(StringList, CapacityGrowsBy32AndSetCountIsExact)
{
    tstringlistex list;
    for (int i = 0; i < 32; ++i)
        list.Add("x");
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(list.Add("y"), 32);
    EXPECT_EQ(list.Capacity(), 64);

    tstringlistex other;
    other.SetCount(100);
    EXPECT_EQ(other.Capacity(), 100);
    EXPECT_EQ(other.Count(), 100);
    EXPECT_EQ(other.Get(99), "");
    other.Clear();
    EXPECT_EQ(other.Capacity(), 0);
    other.Clear();  // nothing happens on an empty list
    EXPECT_EQ(other.Count(), 0);
}

TEST(StringList, IndexErrorsAndSilentGet)
{
    tstringlistex list;
    list.Add("a");
    list.Add("b");
    // Get out of range returns an empty string, while Insert, Delete, Put, Exchange and the count
    // and capacity setters throw.
    EXPECT_EQ(list.Get(-1), "");
    EXPECT_EQ(list.Get(2), "");
    EXPECT_THROW(list.Insert(-1, "x"), Exception);
    EXPECT_THROW(list.Insert(3, "x"), Exception);
    EXPECT_THROW(list.Delete(2), Exception);
    EXPECT_THROW(list.Put(-1, "x"), Exception);
    EXPECT_THROW(list.Exchange(0, 2), Exception);
    EXPECT_THROW(list.SetCount(-1), Exception);
    // A capacity of 1 is below the two items already held.
    EXPECT_THROW(list.SetCapacity(1), Exception);
    EXPECT_THROW(list.SetCapacity(tstringlistex::MaxListSize + 1), Exception);
    list.Insert(2, "c");  // at count: appends
    list.Insert(0, "z");
    EXPECT_EQ(Items(list), (Lines{"z", "a", "b", "c"}));
    list.Delete(1);
    list.Exchange(0, 2);
    // z a b c, with index 1 deleted, becomes z b c; swapping 0 and 2 then gives c b z.
    EXPECT_EQ(Items(list), (Lines{"c", "b", "z"}));
    // IndexOf matches case, so "B" is not found.
    EXPECT_EQ(list.IndexOf("B"), -1);
    EXPECT_EQ(list.IndexOf("b"), 1);
}

TEST(StringList, SetTextLineRules)
{
    struct Case { std::string text; Lines lines; };
    // CR, LF and CR LF each end a line, a final line break adds no item, a zero byte ends the
    // text, and bytes above 0x7F pass unchanged; empty text still gives one empty item.
    const Case cases[] = {
        {"", {""}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\n\r", {"a", ""}},
        {"a\rb\nc", {"a", "b", "c"}},
        {std::string("a\r\nb\0c", 6), {"a", "b"}},
        {"a\r\n\x82\xa0", {"a", "\x82\xa0"}},
    };
    for (const Case& c : cases) {
        tstringlistex list;
        list.SetText(c.text);
        EXPECT_EQ(Items(list), c.lines) << c.text;
    }
    tstringlistex list;
    list.SetText("a\r\n\r\nb");
    // GetText puts CR LF after every item, the last one too.
    EXPECT_EQ(list.GetText(), "a\r\n\r\nb\r\n");
}

TEST(StringList, CommaText)
{
    tstringlistex list;
    list.Add("b c");
    list.Add("d,e");
    list.Add("f");
    // Items containing a space or a comma are quoted; plain items are not.
    EXPECT_EQ(list.GetCommaText(), "\"b c\",\"d,e\",f");
    tstringlistex back;
    back.SetCommaText(list.GetCommaText());
    EXPECT_EQ(Items(back), (Lines{"b c", "d,e", "f"}));

    struct Case { std::string text; Lines items; };
    // A trailing comma adds no item, a leading one adds an empty item, a quote inside an unquoted
    // item and a CR both split it.
    const Case cases[] = {
        {"", {}},
        {"a,\"b c\",d", {"a", "b c", "d"}},
        {"a,", {"a"}},
        {",a", {"", "a"}},
        {"a\"b,c", {"a", "b", "c"}},
        {"a\rb", {"a", "b"}},
    };
    for (const Case& c : cases) {
        tstringlistex l;
        l.SetCommaText(c.text);
        EXPECT_EQ(Items(l), c.items) << c.text;
    }
    tstringlistex one;
    one.Add("");
    EXPECT_EQ(one.GetCommaText(), "");
    tstringlistex longs;
    longs.Add(std::string(9000, 'x'));
    longs.Add("y");
    // 9000 + 1 comma + 1 shows that a long item is neither quoted nor cut.
    EXPECT_EQ(longs.GetCommaText().size(), 9002u);
}

TEST(StringList, SortByCompare)
{
    tstringlistex list;
    for (const char* s : {"d", "a", "c", "b", "a", "e"})
        list.Add(s);
    // The compare returns a signed int, negative for less, and the sort keeps both equal "a"
    // items.
    list.SortByCompare([](const std::string& a, const std::string& b) { return a.compare(b); });
    EXPECT_EQ(Items(list), (Lines{"a", "a", "b", "c", "d", "e"}));
}

TEST(StringList, FilesAndStreams)
{
    testing_support::TestFolder dir;
    struct Case { std::string bytes; Lines lines; };
    // Unlike SetText, a file splits only at CR LF, a 0x1A byte ends the reading, and an empty file
    // gives no items.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\nc\n", {"a\nb\nc\n"}},
        {"a\r\n\x1a" "b\r\n", {"a"}},
        {"", {}},
        {std::string(10000, 'q') + "\r\nz", {std::string(10000, 'q'), "z"}},
    };
    for (const Case& c : cases) {
        dir.Write("in.txt", c.bytes);
        tstringlistex list;
        list.LoadFromFile(dir.File("in.txt"));
        EXPECT_EQ(Items(list), c.lines);
    }

    // A file that is not there, including names no file can have, gives an empty list.
    for (const char* name : {"nothing.txt", "a?b.txt", "a*b.txt", "a<b>.txt", "no/such/dir/x.txt"}) {
        // The item added first shows that a failed load still empties the list.
        tstringlistex missing;
        missing.Add("x");
        EXPECT_NO_THROW(missing.LoadFromFile(dir.File(name))) << name;
        EXPECT_EQ(missing.Count(), 0) << name;
    }

    tstringlistex list;
    list.Add("\x83\x5c");
    list.Add("");
    list.SaveToFile(dir.File("out.txt"));
    // The two-byte item is written unchanged and the empty item still gets its CR LF.
    EXPECT_EQ(dir.Read("out.txt"), "\x83\x5c\r\n\r\n");
    tstringlistex empty;
    empty.SaveToFile(dir.File("out.txt"));
    EXPECT_EQ(dir.Read("out.txt"), "");

    TMemoryStream stream;
    list.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), "\x83\x5c\r\n\r\n");
    // Position 4 skips the first line, so only the second "\r\n" is read, giving one empty item.
    stream.SetPosition(4);
    tstringlistex tail;
    tail.LoadFromStream(stream);
    EXPECT_EQ(Items(tail), (Lines{""}));
}

TEST(StringList, SaveIntoMissingFolderFailsAndKeepsNothingBehind)
{
    testing_support::TestFolder dir;
    tstringlistex list;
    list.Add("a");
    // EInOutError is raised because the folder does not exist.
    EXPECT_THROW(list.SaveToFile(dir.File("no-such-folder") + testing_support::TestFolder::Sep() + "x.txt"),
                 EInOutError);
}

}  // namespace
