/*
 * Tests TWordCollection, which gives ids from 1 in insertion order, finds items by value and
 * reports the existing id for a repeat. It also tests TWordPointerCollection, which owns the heap
 * objects it stores. The erase tests check three things: every other item keeps its id, erased ids
 * read as null and are never handed out again, and an erase keeps a probe chain that wraps past
 * the last slot. The last test checks that the code-node ordering separates a string node from a
 * word node with the same text.
 */
#include "engine/vanethcode.h"
#include "engine/wordcollection.h"

#include <gtest/gtest.h>

#include <string>

// Insert is true for a new item. For a repeat it is false but still writes the existing id. Id 0
// is never used, so Find returns 0 for a miss and Get(0) is null, as is any id past Count.
TEST(WordCollection, IdsFromOneWithoutRepeats) {
    TWordCollection<std::string, std::less<std::string>> c;
    for (const char* s : {"a", "b", "c"}) EXPECT_TRUE(c.Insert(s));
    unsigned id = 0;
    EXPECT_FALSE(c.Insert("c", &id));
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(c.Count(), 3u);
    EXPECT_EQ(c.Find("b"), 2u);
    EXPECT_EQ(c.Find("z"), 0u);
    EXPECT_EQ(c.Get(0), nullptr);
    EXPECT_EQ(c.Get(4), nullptr);
    ASSERT_NE(c.Get(3), nullptr);
    EXPECT_EQ(*c.Get(3), "c");
}

// 5000 items grow the table well past its first 16 slots, and each item i must still have id i + 1
// afterwards.
TEST(WordCollection, IdsHoldThroughGrowth) {
    TWordCollection<std::string, std::less<std::string>> c;
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(c.Insert("item" + std::to_string(i)));
    for (int i = 0; i < 5000; i += 7) {
        unsigned id = 0;
        EXPECT_FALSE(c.Insert("item" + std::to_string(i), &id));
        EXPECT_EQ(id, static_cast<unsigned>(i + 1));
        EXPECT_EQ(c.Find("item" + std::to_string(i)), static_cast<unsigned>(i + 1));
    }
    EXPECT_EQ(c.Count(), 5000u);
    EXPECT_EQ(c.Find("item5000"), 0u);
}

TEST(WordCollection, ErasedItemsGoAndTheirIdsAreNeverGivenAgain) {
    TWordCollection<std::string, std::less<std::string>> c;
    for (int i = 0; i < 5000; ++i) c.Insert("item" + std::to_string(i));
    // Erasing in a scattered order moves probe chains around every hole.
    for (int i = 0; i < 5000; ++i) {
        if (i % 3 != 0) {
            // 7919 shares no factor with 5000, so (i * 7919) % 5000 + 1 gives a different id for
            // each i and every Erase must succeed. For example, i = 1 erases id 2920.
            ASSERT_TRUE(c.Erase(static_cast<unsigned>((i * 7919) % 5000 + 1)));
        }
    }
    // Items are looked up by value. Each one is either found under its old id or gone, and in that
    // case its id reads as null.
    unsigned live = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string item = "item" + std::to_string(i);
        const unsigned id = c.Find(item);
        if (id == 0) {
            EXPECT_EQ(c.Get(static_cast<unsigned>(i + 1)), nullptr);
            continue;
        }
        ++live;
        EXPECT_EQ(id, static_cast<unsigned>(i + 1)) << item;
        EXPECT_EQ(*c.Get(id), item);
    }
    EXPECT_EQ(live, c.Live());
    // Count stays at 5000 after the erasures, while Live counts only what remains.
    EXPECT_EQ(c.Count(), 5000u);
    EXPECT_FALSE(c.Erase(0));
    EXPECT_FALSE(c.Erase(5001));
    unsigned gone = 0;
    for (unsigned id = 1; id <= 5000 && gone == 0; ++id)
        if (!c.Get(id)) gone = id;
    ASSERT_NE(gone, 0u);
    // Erasing an id a second time fails.
    EXPECT_FALSE(c.Erase(gone));
    unsigned id = 0;
    // Item i had id i + 1. Inserting its value again after the erase makes a new entry with the
    // next id, 5001, not the old one.
    EXPECT_TRUE(c.Insert("item" + std::to_string(gone - 1), &id));
    EXPECT_EQ(id, 5001u);
}

TEST(WordCollection, AnEraseKeepsAChainThatWrapsRoundTheTable) {
    using Collection = TWordCollection<std::string, std::less<std::string>>;
    // Items whose slots in the first table, of 16, are 14, 15 and 0: their
    // chain runs over the last slot to the first.
    const size_t homes[3] = {14, 15, 0};
    std::string items[3];
    // Tries w0, w1, and so on, keeping the first name whose low 4 hash bits equal each wanted home
    // slot in turn. Those bits pick the slot in a 16-slot table.
    for (int k = 0, n = 0; k < 3; ++n) {
        const std::string item = "w" + std::to_string(n);
        if ((Collection::HashOf(item) & 15) == homes[k]) items[k++] = item;
    }
    Collection c;
    unsigned ids[3] = {};
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(c.Insert(items[k], &ids[k]));
    // Erasing the item at slot 14 leaves a hole in the chain through 15 and 0. Both later items
    // must still be found, and inserting one again must not add a copy.
    ASSERT_TRUE(c.Erase(ids[0]));
    EXPECT_EQ(c.Find(items[1]), ids[1]);
    EXPECT_EQ(c.Find(items[2]), ids[2]);
    unsigned id = 0;
    EXPECT_FALSE(c.Insert(items[2], &id));
    EXPECT_EQ(id, ids[2]);
}

namespace {

int destroyed = 0;

// The virtual destructor counts each deletion, so the test can tell how many objects were freed.
struct Counted {
    explicit Counted(int v) : value(v) {}
    virtual ~Counted() { ++destroyed; }
    int value;
};

struct CountedLess {
    bool operator()(const Counted* a, const Counted* b) const { return a->value < b->value; }
};

// Few hash values on purpose: items whose hashes meet are told apart by Less.
struct CountedHash {
    // Only two hash values exist, so many items share a hash and equality rests on CountedLess.
    size_t operator()(const Counted* c) const { return static_cast<size_t>(c->value % 2); }
};

}  // namespace

// Four objects are made. The collection deletes the three it stored when it leaves scope, and the
// test deletes the refused duplicate, so exactly four destructions happen.
TEST(WordCollection, PointerCollectionOwnsEachObjectOnce) {
    destroyed = 0;
    {
        TWordPointerCollection<Counted, CountedLess, CountedHash> c;
        c.Insert(new Counted(1));
        c.Insert(new Counted(2));
        c.Insert(new Counted(3));
        Counted* duplicate = new Counted(1);
        unsigned id = 0;
        // The duplicate equals item 1 by value under CountedLess, so it is refused and reports id
        // 1.
        EXPECT_FALSE(c.Insert(duplicate, &id));
        EXPECT_EQ(id, 1u);
        delete duplicate;  // the caller keeps what was not stored
        EXPECT_EQ(c.Get(2)->value, 2);
        EXPECT_EQ(c.Get(3)->value, 3);
        EXPECT_EQ(c.Get(4), nullptr);
    }
    EXPECT_EQ(destroyed, 4);
}

// A string node "ab" and a word node built from "a" and "b" have equal text. The two calls must
// differ, so exactly one orders before the other and neither counts as equal.
TEST(WordCollection, KindsOrderApartEvenWithEqualText) {
    TVanethCodeString text("ab");
    TVanethCodeList pieces;
    pieces.emplace_back(new TVanethCodeString("a"));
    pieces.emplace_back(new TVanethCodeString("b"));
    TVanethCodeWord word(std::move(pieces));
    TVanethCode_baseP_Less less;
    EXPECT_NE(less(&text, &word), less(&word, &text));
}
