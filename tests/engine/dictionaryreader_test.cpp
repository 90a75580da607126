// Large dictionary files: read in chunks and compiled on worker threads, they
// must store exactly what reading them line by line stores.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/dictionaryreader.h"
#include "engine/vanethcompiler.h"
#include "engine/encipheredline.h"
#include "engine/randomsource.h"
#include "engine/vanethmatch.h"
#include "engine/vanethpackedcode.h"
#include "engine/vanethsyntaxerror.h"
#include "pavittesting.h"
#include "tests/common/testfolder.h"

using testing_support::TestFolder;

namespace {

// Lines of every kind: entries with one or more names that repeat across
// lines, shared words, entry calls, scripts, quoted texts, match lines,
// enciphered lines, comments, blank lines, CR LF endings, and now and then a
// line longer than a chunk.
std::vector<std::string> GeneratedLines(size_t count, uint32_t seed) {
    TVanethRandom random(seed);
    static const char* const pieces[] = {"\x82\xb1\x82\xf1", "hi", " ", "${name}", "${0}", "$(echo a b)",
                                         "\"q, t\"", "${a&b}", "\\n", "]", "x:y", "$x"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t kind = random.Next() % 20;
        std::string words;
        for (uint32_t w = 0, n = 1 + random.Next() % 4; w < n; ++w) {
            if (w) words += ", ";
            for (uint32_t k = 0, m = 1 + random.Next() % 4; k < m; ++k) words += pieces[random.Next() % 12];
            words += std::to_string(random.Next() % 300);
        }
        const std::string name = "e" + std::to_string(random.Next() % 5000);
        if (kind == 0)
            lines.push_back("# comment " + words);
        else if (kind == 1)
            lines.push_back("");
        else if (kind == 2)
            lines.push_back("[t" + std::to_string(random.Next() % 50) + " & u] : " + words);
        else if (kind == 3)
            lines.push_back(EncipherLine(name + " : " + words));
        else if (kind == 4)
            lines.push_back(name + ", alias" + std::to_string(random.Next() % 100) + " : " + words + "\r");
        else if (kind == 5 && random.Next() % 400 == 0)
            lines.push_back("long : " + std::string(300 * 1024, 'x') + ", " + words);
        else
            lines.push_back("  " + name + "\t: " + words);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) text += lines[i] + "\n";
    return text;
}

// Everything a load stores: entries by id with their words, and the matches.
std::string StoreListing(TVanethEngine& engine) {
    TNS_VanethDictionary& store = engine.Dictionary();
    std::ostringstream out;
    out << engine.EntryCount() << " entries, " << engine.WordCount() << " words, " << engine.MatchCount()
        << " matches\n";
    for (unsigned e = 1; e <= store.entryNames.Count(); ++e) {
        out << *store.EntryName(e) << ":";
        if (const std::vector<unsigned>* list = store.EntryWordList(e))
            for (unsigned w : *list) out << " " << w;
        out << "\n";
    }
    for (unsigned w = 1; w <= store.words.Count(); ++w) out << w << " " << store.words.Packed(w).size() << "\n";
    return out.str();
}

}  // namespace

TEST(DictionaryReader, ChunksHoldWholeLinesInOrder) {
    const std::vector<std::string> lines = GeneratedLines(20000, 7);
    std::string text = Joined(lines, 0, lines.size());
    for (const std::string& ending : {std::string(), std::string("last line without a line feed")}) {
        const std::string content = text + ending;
        for (unsigned workers : {0u, 3u}) {
            std::istringstream in(content);
            TDictionaryReader reader(in, workers);
            std::string seen;
            size_t line = 1, chunks = 0;
            while (const TDictionaryChunk* chunk = reader.Next()) {
                ++chunks;
                EXPECT_EQ(chunk->firstLine, line);
                seen += chunk->text;
                line += static_cast<size_t>(std::count(chunk->text.begin(), chunk->text.end(), '\n'));
                if (seen.size() < content.size()) {
                    EXPECT_EQ(chunk->text.back(), '\n');
                }
            }
            EXPECT_GT(chunks, 3u);
            EXPECT_TRUE(seen == content) << workers;
        }
    }
}

TEST(DictionaryFile, LargeFileStoresWhatItsLinesStoreOneByOne) {
    const std::vector<std::string> lines = GeneratedLines(30000, 11);
    TestFolder folder;
    // The last line has no line feed.
    folder.Write("big.txt", Joined(lines, 0, lines.size()) + "tail : end");
    TVanethEngine whole;
    ASSERT_EQ(whole.LoadDictionary(folder.File("big.txt")), 1);

    // The same lines in small files, each read on the caller's thread.
    TVanethEngine pieces;
    for (size_t from = 0, n = 0; from < lines.size(); from += 997, ++n) {
        const std::string name = "part" + std::to_string(n) + ".txt";
        folder.Write(name, Joined(lines, from, std::min(lines.size(), from + 997)));
        ASSERT_EQ(pieces.LoadDictionary(folder.File(name)), 1);
    }
    folder.Write("tail.txt", "tail : end");
    ASSERT_EQ(pieces.LoadDictionary(folder.File("tail.txt")), 1);
    EXPECT_GT(whole.WordCount(), 10000u);
    // (Compared whole: a listing this long is not worth a line-by-line difference.)
    EXPECT_TRUE(StoreListing(whole) == StoreListing(pieces));
    EXPECT_EQ(EntrySources(whole, "e17"), EntrySources(pieces, "e17"));
    EXPECT_EQ(EntrySources(whole, "tail"), "\"end\"");
}

TEST(DictionaryFile, MalformedLineDeepInALargeFile) {
    std::vector<std::string> lines = GeneratedLines(30000, 13);
    const size_t bad = 21000;  // well past the first chunks
    lines[bad - 2] = "before : 1";
    lines[bad - 1] = "broken line";
    lines[bad] = "after : 2";
    TestFolder folder;
    folder.Write("big.txt", Joined(lines, 0, lines.size()));
    folder.Write("head.txt", Joined(lines, 0, bad - 1));
    TVanethEngine head;
    ASSERT_EQ(head.LoadDictionary(folder.File("head.txt")), 1);
    // On the caller alone, and with workers that count the lines and store
    // chunks in turn with the caller.
    for (int workers : {-1, 0, 1, 2}) {
        TVanethEngine engine;
        engine.SetLoadWorkers(workers);
        try {
            engine.LoadDictionary(folder.File("big.txt"));
            ADD_FAILURE() << "no error, workers " << workers;
        } catch (const TVanethSyntaxError& e) {
            EXPECT_EQ(e.line, bad) << workers;
        }
        EXPECT_EQ(EntrySources(engine, "before"), "\"1\"") << workers;
        EXPECT_EQ(EntrySources(engine, "after"), "-") << workers;
        // Nothing of the lines after it is stored, not even a word no entry holds.
        EXPECT_TRUE(StoreListing(engine) == StoreListing(head)) << workers;
    }
}

// The workers compile words nested as deep as the compiler allows, on the
// stack they are given.
TEST(DictionaryReader, DeepestWordsCompileOnTheWorkers) {
    std::string nested;
    for (unsigned i = 0; i < kMaxScriptNesting; ++i) nested += "$(echo a";
    nested += "x";
    for (unsigned i = 0; i < kMaxScriptNesting; ++i) nested += ")";
    std::string content;
    for (int i = 0; i < 300; ++i) content += "deep" + std::to_string(i) + " : " + nested + "\n";
    std::istringstream in(content);
    TDictionaryReader reader(in, 3);
    TVanethEngine engine;
    size_t words = 0, chunks = 0;
    std::string first;
    while (const TDictionaryChunk* chunk = reader.Next()) {
        ++chunks;
        for (const TDictionaryChunk::TWord& word : chunk->words) {
            const std::string_view code = chunk->Code(word);
            if (words++ % 100 == 0) {
                TVanethCodePtr tree = UnpackCode(code.data(), code.size());
                ASSERT_TRUE(tree);
                EXPECT_EQ(tree->Run(&engine.Vxs()), std::string(kMaxScriptNesting, 'a') + "x");
                first = std::string(code);
            } else {
                EXPECT_TRUE(code == first);
            }
        }
    }
    EXPECT_GT(chunks, 3u);
    EXPECT_EQ(words, 300u);
}
