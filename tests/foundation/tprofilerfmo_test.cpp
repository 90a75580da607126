/*
 * Tests for the key table that tprofilerfmo keeps in a named page-file mapping, laid out as a
 * 4-byte size word followed by "key\x01value\r\n" lines. Each test makes its own mapping through
 * SharedBlock and reads the raw bytes back to check what the table wrote. It also opens a second
 * table on the same name to see what another reader would get. The process tests start
 * system_child.exe with fmo-set, fmo-get and fmo-many to check that a write in one process is read
 * in another, and that two writers at once lose no keys.
 */
#include "foundation/tprofilerfmo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/foundation/childprocess.h"

namespace {

using testing_support::Child;
using testing_support::ChildResult;

// A page-file mapping of its own per test, as the first host makes "Sakura".
class SharedBlock {
public:
    // The process id plus a static counter gives each block in this process a name of its own.
    // INVALID_HANDLE_VALUE backs the mapping with the page file, which starts zero-filled, and a
    // view size of 0 maps all of it.
    explicit SharedBlock(DWORD size = 65536)
    {
        static int counter = 0;
        name_ = "VelmorFmoTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name_.c_str());
        view_ = static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~SharedBlock()
    {
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
    }
    const std::string& Name() const { return name_; }
    unsigned char* View() const { return view_; }
    // memcpy reads the first four bytes in host byte order without casting the view to an int
    // pointer.
    int32_t SizeWord() const
    {
        int32_t v;
        std::memcpy(&v, view_, 4);
        return v;
    }
    void SetSizeWord(int32_t v) { std::memcpy(view_, &v, 4); }
    // Reads from offset 4 up to the first zero byte, so it depends on the bytes after the last
    // line still being zero.
    std::string Text() const { return std::string(reinterpret_cast<const char*>(view_ + 4)); }

private:
    std::string name_;
    HANDLE mapping_ = nullptr;
    unsigned char* view_ = nullptr;
};

std::string ChildPath()
{
    // The quotes keep a program folder with spaces as one argument of the child's command line.
    return "\"" + testing_support::ProgramFolder() + "system_child.exe\"";
}

TEST(Tprofilerfmo, FreshBlockThenFirstKey)
{
    SharedBlock block;
    {
        tprofilerfmo table(block.Name());
        ASSERT_TRUE(table.Mapped());
        EXPECT_EQ(table.Lines().Count(), 0);
        EXPECT_EQ(table.GetString("x", "def"), "def");
        table.SetSize(65536);
        // SetSize alone does not touch the mapping; only the later SetString gives the table
        // something to write.
        EXPECT_EQ(block.SizeWord(), 0);  // nothing changed yet
        table.SetString("abc.hwnd", "123");
    }
    EXPECT_EQ(block.SizeWord(), 65536);
    EXPECT_EQ(block.Text(), "abc.hwnd\x01" "123\r\n");
    // The 14 text bytes sit at offsets 4 to 17 and offset 18 is the zero that Text stops at, so
    // every byte from 19 on must still be zero.
    for (int i = 4 + 15; i < 65536; ++i)
        ASSERT_EQ(block.View()[i], 0) << i;
}

TEST(Tprofilerfmo, ReplaceInPlaceLookupInLowerCaseAndDelete)
{
    SharedBlock block;
    tprofilerfmo table(block.Name());
    table.SetSize(65536);
    table.SetString("a.name", "one");
    table.SetString("b.name", "two");
    table.SetString("a.name", "uno");
    // Setting "a.name" again replaces its line where it stands instead of moving it after
    // "b.name".
    EXPECT_EQ(block.Text(), "a.name\x01uno\r\nb.name\x01two\r\n");
    EXPECT_EQ(table.GetString("A.NAME", ""), "uno");
    table.SetInteger("c.hwnd", -42);
    EXPECT_EQ(table.GetString("c.hwnd", ""), "-42");

    // Line bytes in a value cannot forge a line of their own.
    table.SetString("d.name", std::string("evil\r\nx.hwnd\x01" "1\0", 15));
    // The 15-byte value loses its CR, LF, \x01 and zero bytes, which leaves "evilx.hwnd1" and no
    // "x.hwnd" key.
    EXPECT_EQ(table.GetString("d.name", ""), "evilx.hwnd1");
    EXPECT_EQ(table.GetString("x.hwnd", "none"), "none");

    table.Delete("a.name");
    EXPECT_EQ(table.GetString("a.name", "gone"), "gone");
    // Deleting a missing key still rewrites the block.
    block.View()[60000] = 'x';
    table.Delete("missing");
    EXPECT_EQ(block.View()[60000], 0);
    tprofilerfmo fresh(block.Name());
    // What remains for a new reader is b.name, c.hwnd and d.name; a.name was deleted.
    EXPECT_EQ(fresh.Lines().Count(), 3);
}

TEST(Tprofilerfmo, DamagedSizeWordsStayInsideTheMapping)
{
    // 3 is below the 4-byte header, 65537 and 1 << 30 are past the 8192-byte mapping, and the two
    // negatives cannot be sizes.
    const int32_t damaged[] = {3, -5, 65537, 1 << 30, INT32_MIN};
    for (int32_t word : damaged) {
        SharedBlock block(8192);
        block.SetSizeWord(word);
        // A well-formed line placed behind the damaged word means that a table trusting the word
        // would find "k".
        std::memcpy(block.View() + 4, "k\x01v\r\n", 5);
        tprofilerfmo table(block.Name());
        EXPECT_EQ(table.Lines().Count(), 0) << word;
        EXPECT_EQ(table.GetString("k", "none"), "none") << word;
        table.SetString("new", "value");  // must not write past the 8192 bytes
        if (word > 8192) {
            EXPECT_EQ(block.SizeWord(), 8192);
            EXPECT_EQ(block.Text(), "new\x01value\r\n");
        } else if (word < 0) {
            EXPECT_EQ(block.SizeWord(), 0);  // never a size that would make the old text valid
        }
    }
}

TEST(Tprofilerfmo, TooLongTextKeepsWholeLinesOnly)
{
    SharedBlock block;
    tprofilerfmo table(block.Name());
    // 4 header bytes plus room for two 12-byte lines and 5 bytes to spare, so the third 12-byte
    // line cannot fit.
    table.SetSize(4 + 2 * 12 + 5);
    table.SetString("key1", "aaaaaa");  // 12 bytes with CR LF
    table.SetString("key2", "bbbbbb");
    table.SetString("key3", "123456");
    EXPECT_EQ(block.Text(), "key1\x01" "aaaaaa\r\nkey2\x01" "bbbbbb\r\n");
    // A second reader confirms that key3 was left out of the block and not cut into a partial
    // line.
    tprofilerfmo other(block.Name());
    EXPECT_EQ(other.GetString("key3", "none"), "none");
}

TEST(Tprofilerfmo, MissingMappingIsAnEmptyTable)
{
    tprofilerfmo table("VelmorFmoTest-none-" + std::to_string(GetCurrentProcessId()));
    EXPECT_FALSE(table.Mapped());
    table.SetString("a", "b");
    EXPECT_EQ(table.GetString("a", ""), "b");  // the lines change, nothing is written
}

TEST(TprofilerfmoProcesses, OneWritesTheOtherReads)
{
    SharedBlock block;
    {
        // The scope closes this table before the child starts, so the child reads what it wrote.
        tprofilerfmo table(block.Name());
        table.SetSize(65536);
        table.SetString("mine.name", "first");
    }
    Child writer(ChildPath() + " fmo-set " + block.Name() + " theirs.name second");
    ChildResult w = writer.Finish();
    ASSERT_EQ(w.exit_code, 0u) << w.output;
    tprofilerfmo table(block.Name());
    EXPECT_EQ(table.GetString("mine.name", ""), "first");
    EXPECT_EQ(table.GetString("theirs.name", ""), "second");

    Child reader(ChildPath() + " fmo-get " + block.Name() + " mine.name");
    ChildResult r = reader.Finish();
    // The child prints the value it read between brackets.
    EXPECT_EQ(r.output, "[first]\r\n");
}

TEST(TprofilerfmoProcesses, WritersAtTheSameTimeLoseNothing)
{
    SharedBlock block;
    {
        tprofilerfmo table(block.Name());
        table.SetSize(65536);
        table.SetString("start", "1");
    }
    // Both children are started before either is waited on, so their 150 writes each overlap.
    Child a(ChildPath() + " fmo-many " + block.Name() + " a 150");
    Child b(ChildPath() + " fmo-many " + block.Name() + " b 150");
    ChildResult ra = a.Finish(60000);
    ChildResult rb = b.Finish(60000);
    ASSERT_EQ(ra.output, "done\r\n");
    ASSERT_EQ(rb.output, "done\r\n");
    tprofilerfmo table(block.Name());
    // 150 keys from each child plus "start".
    EXPECT_EQ(table.Lines().Count(), 301);
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(table.GetString("a" + std::to_string(i), ""), "v");
        EXPECT_EQ(table.GetString("b" + std::to_string(i), ""), "v");
    }
}

}  // namespace
