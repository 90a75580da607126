/*
 * Tests the olvar functions. MD5 of text, of a byte block and of a file is returned as 32
 * lowercase hex characters, and RandomBelow is seedable. The library is also loaded the way a host
 * loads it, by plain export names, where results come back in global memory blocks with the text
 * length written through an int pointer. Last come the GlobalBlock helpers that turn strings into
 * HGLOBAL blocks and back.
 */
#include "foundation/olvar.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "foundation/globalblock.h"
#include "tests/common/testfolder.h"

namespace {

// Input texts paired with their expected hex digests.
const std::pair<const char*, const char*> kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Olvar, Md5TextMatchesRfc1321)
{
    for (const auto& v : kRfc1321) {
        EXPECT_EQ(Md5Text(v.first), v.second) << v.first;
        const std::string s = v.first;
        // The block form hashes the same bytes when given a pointer and a length.
        EXPECT_EQ(Md5OfBlock(s.data(), s.size()), v.second) << v.first;
    }
    // A null pointer with length zero hashes like empty input.
    EXPECT_EQ(Md5OfBlock(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string with_zero("a\0b", 3);
    EXPECT_EQ(Md5OfBlock(with_zero.data(), 3).size(), 32u);
    // The block is hashed to its full length, past the embedded zero, so it differs from the hash
    // of "a".
    EXPECT_NE(Md5OfBlock(with_zero.data(), 3), Md5Text("a"));
}

TEST(Olvar, Md5OfFile)
{
    testing_support::TestFolder dir;
    dir.Write("empty", "");
    dir.Write("abc", "abc");
    EXPECT_EQ(Md5OfFile(dir.File("empty")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5OfFile(dir.File("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // A file that cannot be read gives an empty string, not a digest.
    EXPECT_EQ(Md5OfFile(dir.File("missing")), "");
}

TEST(Olvar, RandomBelowStaysInRangeAndIsEven)
{
    // A bound of 1, 0 or a negative number always gives 0.
    EXPECT_EQ(RandomBelow(1), 0);
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(RandomBelow(-5), 0);
    // The fixed seed makes the 30000 draws repeatable. An even spread gives about 10000 of each
    // value, and each has to pass 9000.
    RandomizeWith(12345);
    std::map<int, int> seen;
    for (int i = 0; i < 30000; ++i) {
        const int v = RandomBelow(3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 2);
        ++seen[v];
    }
    for (int v = 0; v < 3; ++v)
        EXPECT_GT(seen[v], 9000) << v;  // each about a third: the end values are not rarer

    // Seeding again with the same value repeats the same first draw.
    RandomizeWith(7);
    const int a = RandomBelow(1000000);
    RandomizeWith(7);
    EXPECT_EQ(RandomBelow(1000000), a);
}

// The library as the host loads it: by plain name, texts in global blocks.
TEST(Olvar, EntriesByPlainName)
{
    // Loaded by plain name through the normal DLL search, as a host would load it.
    HMODULE lib = LoadLibraryA("olvar.dll");
    ASSERT_NE(lib, nullptr);
    for (const char* name : {"random", "randomize", "getmd5", "getmd52"})
        EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
    using Md5Fn = HGLOBAL (*)(const char*, int*);
    auto getmd5 = reinterpret_cast<Md5Fn>(reinterpret_cast<void*>(GetProcAddress(lib, "getmd5")));
    int length = -1;
    HGLOBAL block = getmd5("abc", &length);
    EXPECT_EQ(length, 32);
    // Wrapping the handle in tglobalblock hands it to GlobalBlockToString, which copies length
    // bytes out of it.
    EXPECT_EQ(GlobalBlockToString(tglobalblock(block), length), "900150983cd24fb0d6963f7d28e17f72");
    using RandomFn = double (*)();
    auto random = reinterpret_cast<RandomFn>(reinterpret_cast<void*>(GetProcAddress(lib, "random")));
    for (int i = 0; i < 1000; ++i) {
        // Each draw must lie in [0, 1).
        const double r = random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    FreeLibrary(lib);
}

// The block entry as the host calls it: the size in, the text's length out; a block of no bytes
// has an MD5 too, and a size that cannot be right gives no text.
TEST(Olvar, BlockEntryByPlainName)
{
    HMODULE lib = LoadLibraryA("olvar.dll");
    ASSERT_NE(lib, nullptr);
    using Md5BlockFn = HGLOBAL (*)(const void*, int*);
    auto getmd52 = reinterpret_cast<Md5BlockFn>(reinterpret_cast<void*>(GetProcAddress(lib, "getmd52")));
    ASSERT_NE(getmd52, nullptr);
    struct Case { const void* block; int size; const char* md5; };
    const Case cases[] = {
        {"abc", 3, "900150983cd24fb0d6963f7d28e17f72"},
        {"a\0b", 3, "70350f6027bce3713f6b76473084309b"},
        {"\x82\xa0", 2, "8f03c3a6dbec1d0f1a5af60947b7b052"},
        {"x", 0, "d41d8cd98f00b204e9800998ecf8427e"},
        {nullptr, 0, "d41d8cd98f00b204e9800998ecf8427e"},
        {nullptr, 5, ""},
        {"abc", -1, ""},
    };
    for (const Case& c : cases) {
        int length = c.size;
        HGLOBAL block = getmd52(c.block, &length);
        // Success sets the length to 32, and no block sets it to 0; the block holds exactly the 32
        // characters with no terminator.
        EXPECT_EQ(length, block ? 32 : 0) << c.size;
        if (block) {
            EXPECT_EQ(GlobalSize(block), 32u);
        }
        EXPECT_EQ(GlobalBlockToString(tglobalblock(block), length), c.md5) << c.size;
    }
    // The seed makes the sequence.
    using RandomizeFn = void (*)(int32_t);
    using RandomFn = double (*)();
    auto randomize = reinterpret_cast<RandomizeFn>(reinterpret_cast<void*>(GetProcAddress(lib, "randomize")));
    auto random = reinterpret_cast<RandomFn>(reinterpret_cast<void*>(GetProcAddress(lib, "random")));
    // A negative seed is accepted, and the same seed repeats both draws in order.
    randomize(-7);
    const double a = random(), b = random();
    randomize(-7);
    EXPECT_EQ(random(), a);
    EXPECT_EQ(random(), b);
    FreeLibrary(lib);
}

TEST(GlobalBlock, RoundTripAndLimits)
{
    // An empty string gives no block at all.
    EXPECT_EQ(StringToGlobalBlock(""), nullptr);
    tglobalblock b = StringToGlobalBlock(std::string("a\0b", 3));
    ASSERT_NE(b, nullptr);
    // The block is sized exactly to the string, with no terminator, and the embedded zero is kept.
    EXPECT_EQ(GlobalSize(b.get()), 3u);
    EXPECT_EQ(GlobalBlockToString(std::move(b), 3), std::string("a\0b", 3));
    // A null block gives an empty string, whatever length is asked for.
    EXPECT_EQ(GlobalBlockToString(nullptr, 5), "");
    // The length asked for is cut to the block's size: 1 << 20 reads only the 2 bytes.
    EXPECT_EQ(GlobalBlockToString(StringToGlobalBlock("xy"), 1 << 20), "xy");  // never past the block
}

TEST(GlobalBlock, CopiedIntoAKeptText)
{
    // This overload copies into an existing string. Each new text is shorter, so the capacity
    // stays the same.
    std::string kept = "an older and much longer text than the blocks below";
    const size_t capacity = kept.capacity();
    GlobalBlockToString(StringToGlobalBlock("xyz"), 3, kept);
    EXPECT_EQ(kept, "xyz");
    EXPECT_EQ(kept.capacity(), capacity);  // the storage is reused
    GlobalBlockToString(StringToGlobalBlock("xy"), 1 << 20, kept);
    EXPECT_EQ(kept, "xy");  // never past the block
    // Length 0 empties the string even though a block is given, and a null block also clears
    // leftover text.
    GlobalBlockToString(StringToGlobalBlock("abc"), 0, kept);
    EXPECT_EQ(kept, "");
    kept = "left over";
    GlobalBlockToString(nullptr, 5, kept);
    EXPECT_EQ(kept, "");
}

}  // namespace
