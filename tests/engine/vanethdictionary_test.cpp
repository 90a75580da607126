/*
 * Tests the dictionary that stores each distinct word once and links it to entries through two
 * indexes: each entry's word list and each word's sorted list of holder entries.
 * ExpectIndexesAgree checks that these agree occurrence for occurrence, and it runs after fixed
 * scenarios and after every step of a long random sequence. The scenarios cover shared words,
 * repeats, clearing, reachable and common words, freeing words that no entry holds, and TWordHold
 * keeping a word alive. A last test checks that TPackedWordCollection releases storage blocks once
 * their words are erased.
 */
#include "engine/vanethdictionary.h"
#include "engine/vanethentrycall.h"
#include "engine/packedwordcollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Both indexes agree: each word occurs in an entry's list as often as the
// entry occurs in the word's holders.
void ExpectIndexesAgree(const TNS_VanethDictionary& d) {
    // Each (entry, word) pair is counted up from the entry lists and down from the holder lists,
    // so any nonzero count is a mismatch.
    std::map<std::pair<unsigned, unsigned>, int> count;
    // Entry ids from 0 up to Count inclusive are scanned, and an id whose list pointer is null is
    // skipped.
    for (unsigned e = 0; e <= d.entryNames.Count(); ++e)
        if (const std::vector<unsigned>* list = d.EntryWordList(e))
            for (unsigned w : *list) ++count[{e, w}];
    for (unsigned w = 1; w <= d.words.Count(); ++w) {
        const TWordHolders* holders = d.WordHolders(w);
        // A freed word is in no list.
        if (!holders) continue;
        EXPECT_TRUE(std::is_sorted(holders->begin(), holders->end()));
        for (unsigned e : *holders) --count[{e, w}];
    }
    // ASSERT rather than EXPECT makes a mismatch fatal, which the random test detects with
    // HasFatalFailure.
    for (const auto& c : count)
        ASSERT_EQ(c.second, 0) << "entry " << c.first.first << " word " << c.first.second;
}

}  // namespace

TEST(VanethDictionary, OneWordSharedByTwoEntries) {
    TNS_VanethDictionary d;
    unsigned a = d.CreateEntry("a"), b = d.CreateEntry("b");
    // The same text inserted into two entries yields one word id with two holders.
    unsigned w1 = d.InsertWordText(a, "hello ${x}");
    unsigned w2 = d.InsertWordText(b, "hello ${x}");
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(d.WordCount(), 1u);
    EXPECT_EQ(d.WordHolders(w1)->size(), 2u);
    // A text node and a word of the same text are two words.
    EXPECT_NE(d.InsertWordText(a, "a b"), d.InsertWordText(a, "\"a b\""));
    ExpectIndexesAgree(d);
}

TEST(VanethDictionary, RepeatsAndClearing) {
    TNS_VanethDictionary d;
    unsigned a = d.CreateEntry("a"), b = d.CreateEntry("b");
    unsigned w = d.InsertWordText(a, "x");
    // A repeat inside one entry is kept as a second occurrence, so a's list holds w twice.
    d.InsertWordText(a, "x");
    d.InsertWordText(b, "x");
    std::vector<unsigned> ids;
    EXPECT_EQ(d.GetEntryWords(a, ids), 2u);
    EXPECT_EQ(ids, (std::vector<unsigned>{w, w}));
    // ClearEntry returns 1 for an entry that had words, even with two occurrences removed, and 0
    // for an entry that never had any.
    EXPECT_EQ(d.ClearEntry(a), 1);
    // Both of a's occurrences go, b's stays.
    EXPECT_EQ(std::vector<unsigned>(d.WordHolders(w)->begin(), d.WordHolders(w)->end()),
              (std::vector<unsigned>{b}));
    EXPECT_EQ(d.GetFirstWordId(a), 0u);
    ids.clear();
    EXPECT_EQ(d.GetEntryWords(a, ids), 0u);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(d.EntryCount(), 2u);
    EXPECT_EQ(d.ClearEntry(d.CreateEntry("never")), 0);
    // Setting an empty text stores nothing and returns 0, and it removes b's word, which was the
    // last holder of x.
    EXPECT_EQ(d.SetWordText(b, ""), 0u);
    EXPECT_EQ(d.GetFirstWordId(b), 0u);
    // Id 0 and an id past the last word are both rejected with 0.
    EXPECT_EQ(d.AddWordId(b, 0), 0u);
    EXPECT_EQ(d.AddWordId(b, 99), 0u);
    // No entry holds x any more: it was freed, and its id names nothing.
    EXPECT_EQ(d.AddWordId(b, w), 0u);
    unsigned y = d.InsertWordText(a, "y");
    EXPECT_EQ(d.AddWordId(b, y), y);
    ExpectIndexesAgree(d);
}

TEST(VanethDictionary, ReachableWordsSeeThroughEntryCalls) {
    TNS_VanethDictionary d;
    unsigned a = d.CreateEntry("a"), b = d.CreateEntry("b"), u = d.CreateEntry("u");
    // a and b call each other; collection stops at the cycle and returns only the plain word x,
    // not the call words.
    d.InsertWordText(a, "${b}");
    d.InsertWordText(b, "${a}");
    unsigned x = d.InsertWordText(b, "x");
    std::set<unsigned> out;
    EXPECT_EQ(d.CollectReachableWords(a, out), 1u);
    EXPECT_EQ(out, (std::set<unsigned>{x}));
    out.clear();
    // The call to an unknown name creates that entry, but it holds no words, so nothing is
    // reachable from u.
    d.InsertWordText(u, "${unknown}");
    EXPECT_NE(d.FindEntry("unknown"), 0u);  // the call target got a name
    EXPECT_EQ(d.CollectReachableWords(u, out), 0u);
    // A trailing blank makes an ordinary word, not an entry-call word.
    unsigned t = d.CreateEntry("t");
    unsigned tw = d.InsertWordText(t, "${b} ");
    EXPECT_EQ(d.callTargets.count(tw), 0u);
    out.clear();
    d.CollectReachableWords(t, out);
    EXPECT_EQ(out, (std::set<unsigned>{tw}));
}

TEST(VanethDictionary, CommonWords) {
    TNS_VanethDictionary d;
    unsigned e1 = d.CreateEntry("e1"), e2 = d.CreateEntry("e2"), e3 = d.CreateEntry("e3");
    // e1 holds 1, 2 and 3, e2 holds 2 and 3, and e3 holds 3 and 4, so only 3 is in all three and 2
    // and 3 are in e1 and e2.
    unsigned w1 = d.InsertWordText(e1, "1"), w2 = d.InsertWordText(e1, "2"), w3 = d.InsertWordText(e1, "3");
    d.AddWordId(e2, w2);
    d.AddWordId(e2, w3);
    d.AddWordId(e3, w3);
    d.InsertWordText(e3, "4");
    std::set<unsigned> out;
    EXPECT_EQ(d.CollectCommonWords({e1, e2, e3}, out), 1u);
    EXPECT_EQ(out, (std::set<unsigned>{w3}));
    out.clear();
    EXPECT_EQ(d.CollectCommonWords({e1, e2}, out), 2u);
    out.clear();
    // An empty entry among the inputs, or an empty input list, gives no common words.
    EXPECT_EQ(d.CollectCommonWords({e1, d.CreateEntry("empty")}, out), 0u);
    EXPECT_EQ(d.CollectCommonWords({}, out), 0u);
    (void)w1;
}

TEST(VanethDictionary, IndexesAgreeAfterRandomChanges) {
    TNS_VanethDictionary d;
    // The fixed seed makes any failing step reproducible.
    std::mt19937 rng(7);
    const char* texts[] = {"a", "b", "${c}", "x y", "$(echo z)", ""};
    for (int step = 0; step < 2000; ++step) {
        unsigned e = d.CreateEntry(std::string(1, static_cast<char>('a' + rng() % 6)));
        const char* text = texts[rng() % 6];
        switch (rng() % 4) {
            case 0: d.InsertWordText(e, text); break;
            // Ids run from 1 to Count + 1, so some are one past the last word or belong to freed
            // words, and AddWordId must reject those without breaking the indexes.
            case 1: d.AddWordId(e, 1 + rng() % (d.words.Count() + 1)); break;
            case 2: d.ClearEntry(e); break;
            case 3: d.SetWordText(e, text); break;
        }
        ExpectIndexesAgree(d);
        if (HasFatalFailure()) return;
    }
}

TEST(VanethDictionary, WordsNoEntryHoldsAreFreedAndTheirIdsNeverComeBack) {
    TNS_VanethDictionary d;
    const unsigned n = d.CreateEntry("n"), other = d.CreateEntry("other");
    d.InsertWordText(other, "stays");
    unsigned last = 0, first = 0;
    for (int i = 0; i < 3000; ++i) {
        // Each call replaces n's only word with a new text, which frees the previous word.
        const unsigned id = d.SetWordText(n, std::to_string(i));
        ASSERT_GT(id, last) << i;  // ids only grow
        if (i == 0) first = id;
        last = id;
    }
    // 3001 ids have been given out, but only n's last word and "stays" are live.
    EXPECT_EQ(d.LiveWordCount(), 2u);
    EXPECT_EQ(d.WordCount(), 3001u);
    // A freed id has no tree, empty packed bytes and no holders, and it cannot be added to an
    // entry again.
    EXPECT_EQ(d.GetWord(first), nullptr);
    EXPECT_EQ(d.words.Packed(first), "");
    EXPECT_EQ(d.WordHolders(first), nullptr);
    EXPECT_EQ(d.AddWordId(other, first), 0u);
    // A text stored again after its word went gets a new id.
    EXPECT_GT(d.SetWordText(n, "0"), last);
    // Setting the value an entry holds keeps its word.
    const unsigned same = d.GetFirstWordId(n);
    EXPECT_EQ(d.SetWordText(n, "0"), same);
    EXPECT_NE(d.GetWord(same), nullptr);
    ExpectIndexesAgree(d);
}

TEST(VanethDictionary, AWordGoesWithItsLastOccurrence) {
    TNS_VanethDictionary d;
    const unsigned a = d.CreateEntry("a"), b = d.CreateEntry("b");
    const unsigned w = d.InsertWordText(a, "${target}");
    // w occurs once in a and twice in b, and as an entry-call word it is listed in callTargets.
    d.AddWordId(b, w);
    d.AddWordId(b, w);
    EXPECT_EQ(d.callTargets.count(w), 1u);
    d.ClearEntry(a);
    EXPECT_NE(d.GetWord(w), nullptr);
    // After a is cleared, b's two occurrences keep w alive.
    EXPECT_EQ(d.WordHolders(w)->size(), 2u);
    d.ClearEntry(b);
    EXPECT_EQ(d.GetWord(w), nullptr);
    EXPECT_EQ(d.callTargets.count(w), 0u);
    EXPECT_EQ(d.LiveWordCount(), 0u);
    // The called entry keeps its name and id.
    EXPECT_NE(d.FindEntry("target"), 0u);
}

TEST(VanethDictionary, AHeldWordOutlivesItsEntries) {
    TNS_VanethDictionary d;
    const unsigned a = d.CreateEntry("a");
    const unsigned w = d.InsertWordText(a, "x");
    {
        // For its scope the hold keeps w stored after its last entry occurrence is cleared, so
        // reinserting the same text returns the same id.
        TWordHold hold(d, w);
        d.ClearEntry(a);
        ASSERT_NE(d.GetWord(w), nullptr);
        // Stored again while held: the same word.
        EXPECT_EQ(d.InsertWordText(a, "x"), w);
        d.ClearEntry(a);
    }
    // Once the hold ends and no entry holds w, the word is freed.
    EXPECT_EQ(d.GetWord(w), nullptr);
    // Holding an id of no stored word does nothing.
    { TWordHold hold(d, w); }
    EXPECT_EQ(d.LiveWordCount(), 0u);
}

TEST(PackedWordCollection, BlocksGoWithTheirLastWord) {
    TPackedWordCollection c;
    std::vector<unsigned> ids;
    // Words as a dictionary file stores them, enough for several blocks.
    for (int i = 0; i < 3000; ++i) {
        unsigned id = 0;
        // A 200-byte prefix plus the index makes every word distinct and large enough that 3000 of
        // them fill several blocks.
        const std::string bytes = std::string(200, 'a') + std::to_string(i);
        ASSERT_TRUE(c.Insert(bytes, TPackedWordCollection::HashOf(bytes), &id, TPackedWordCollection::InBlock));
        ids.push_back(id);
    }
    EXPECT_GE(c.BlockCount(), 3u);
    // Erasing every even index leaves each block partly filled with odd words, so no block is
    // released yet.
    for (size_t i = 0; i < ids.size(); i += 2) c.Erase(ids[i]);
    EXPECT_GE(c.BlockCount(), 3u);
    EXPECT_EQ(c.Packed(ids[1]), std::string(200, 'a') + "1");
    // Erasing the rest leaves the blocks without live words.
    for (size_t i = 1; i < ids.size(); i += 2) c.Erase(ids[i]);
    // Only the block being filled stays.
    EXPECT_EQ(c.BlockCount(), 1u);
    EXPECT_EQ(c.Live(), 0u);
    unsigned id = 0;
    // Ids are not reused: 3000 were given out, so the next insert gets 3001.
    EXPECT_TRUE(c.Insert(std::string(200, 'a') + "0", &id));
    EXPECT_EQ(id, 3001u);
}
