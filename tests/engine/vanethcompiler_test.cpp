/*
 * Tests the word compiler by checking what it builds from text: the indented tree dump, the source
 * form GetSource prints back, the result of running either form through the engine, and the packed
 * byte form. The two DumpOf helpers turn a null tree into "", so a text that compiles to nothing
 * is expected to dump as empty. A printed source must run like the text it came from and must stop
 * changing after one recompile. Unpacking compiled bytes and packing the tree again must give the
 * same bytes.
 */
#include "engine/vanethcompiler.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "engine/vanethpackedcode.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A null tree gives "", so any text that compiles to nothing compares equal to the empty text;
// otherwise the dump starts at indent 0, and each nested node is four spaces deeper, as the
// expected strings show.
std::string DumpOf(const TVanethCode_base* tree) {
    if (!tree) return "";
    std::ostringstream out;
    tree->Dump(out, 0);
    return out.str();
}

std::string DumpOf(const std::string& text) {
    // The temporary pointer returned by Compile lives to the end of the full expression, so get()
    // stays valid while the dump is written.
    return DumpOf(TNS_VanethDictionary::Compile(text).get());
}

}  // namespace

TEST(VanethCompiler, WordTextsAgainstDumps) {
    // A text of one part dumps as that node alone, and several parts are wrapped in a Word node.
    // "${12x}" keeps only its leading digits as a TempEntryCall. Blanks or '&' inside braces join
    // names with '&'. An unclosed "${", a bare "$" and an empty "$()" fall back to literal String
    // parts, while an unclosed "$(" with a command still builds an InlineScript.
    const struct { std::string text, dump; } cases[] = {
        {"", ""},
        {"${}", ""},
        {"abc", "String:abc\n"},
        {"${x12}", "EntryCall:x12\n"},
        {"${12x}", "TempEntryCall:12\n"},
        {"${ a & b }", "EntryName:a&b\n"},
        {"${a b}", "EntryName:a&b\n"},
        {"${a,b", "Word:\n    String:${a\n    String:,\n    String:b\n"},
        {"$()", "String:$()\n"},
        {"$(echo a", "InlineScript:\n    Statement:\n        String:echo\n        String:a\n"},
        {"a:b", "Word:\n    String:a\n    String::\n    String:b\n"},
        {"a b", "Word:\n    String:a\n    String: \n    String:b\n"},
        {" a ", "Word:\n    String: \n    String:a\n    String: \n"},
        {"a :b", "Word:\n    String:a\n    String: :\n    String:b\n"},
        {"a$xb", "Word:\n    String:a\n    String:$x\n    String:b\n"},
        {"$", "String:$\n"},
        {"${", "String:${\n"},
        {"$(", "String:$(\n"},
        {"]x\"q r\"", "String:]xq r\n"},
        {"$(a;;b)",
         "Word:\n    InlineScript:\n        Statement:\n            String:a\n    String:b\n    String:)\n"},
        {"$(;abc)", "Word:\n    String:$(;\n    String:abc\n    String:)\n"},
        {"$(echo $(echo x))",
         "InlineScript:\n    Statement:\n        String:echo\n        InlineScript:\n"
         "            Statement:\n                String:echo\n                String:x\n"},
        {"$(echo \"a)b;c\" d,e)",
         "InlineScript:\n    Statement:\n        String:echo\n        String:a)b;c\n"
         "        Word:\n            String:d\n            String:,\n            String:e\n"},
        {"x${a}y",
         "Word:\n    String:x\n    EntryCall:a\n    String:y\n"},
        {"$(if ${c} $(echo y) n;echo z)",
         "InlineScript:\n    Statement:\n        String:if\n        EntryCall:c\n"
         "        InlineScript:\n            Statement:\n                String:echo\n"
         "                String:y\n        String:n\n    Statement:\n        String:echo\n"
         "        String:z\n"},
    };
    // Streaming the text after a failed check names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(DumpOf(c.text), c.dump) << c.text;
}

TEST(VanethCompiler, SourceForms) {
    // String parts print quoted, each script argument is followed by a blank and statements are
    // separated by ';'. A number call loses its leading zeros, so "${007}" prints as "${7}".
    const struct { std::string text, source; } cases[] = {
        {"a\"b", "\"ab\""},  // an unclosed quoted string runs to the end
        {"\"a\\\"b\"", "\"a\\\"b\""},
        {"$(echo x)", "$(\"echo\" \"x\" )"},
        {"$(echo a;echo b)", "$(\"echo\" \"a\" ;\"echo\" \"b\" )"},
        {"${ a & b }", "${a&b}"},
        {"${007}", "${7}"},
        {"x${a} y", "\"x\"${a}\" \"\"y\""},
    };
    for (const auto& c : cases) {
        TVanethCodePtr tree = TNS_VanethDictionary::Compile(c.text);
        ASSERT_TRUE(tree) << c.text;
        EXPECT_EQ(tree->GetSource(), c.source) << c.text;
    }
    // A string holding a quote prints it escaped.
    EXPECT_EQ(TVanethCodeString("a\"b").GetSource(), "\"a\\\"b\"");
}

TEST(VanethCompiler, SourceFormRunsLikeTheWord) {
    TVanethEngine engine;
    engine.AddWord("a", "A");
    engine.AddWord("b", "A");
    engine.AddWord("c", "C");
    // Entries a and b share the word "A", so "${a&b}" has exactly one common word and gives the
    // same result on both runs.
    for (const char* text : {"x${a} y", "$(echo \"a b\" ${c};echo $(echo z))", "${a&b}${0}",
                             "a:b", "\"q\\\"\"", "]x", " $(echo  q ) "}) {
        TVanethCodePtr tree = TNS_VanethDictionary::Compile(text);
        std::string source = tree->GetSource();
        // The text and its printed source are each run once, and the two results must be equal.
        EXPECT_EQ(engine.RunScript(source), engine.RunScript(text)) << text;
        // Adjacent texts merge once; after that the source form is stable.
        std::string again = TNS_VanethDictionary::Compile(source)->GetSource();
        EXPECT_EQ(TNS_VanethDictionary::Compile(again)->GetSource(), again) << text;
    }
}

TEST(VanethCompiler, EveryTextSurvivesItsSourceForm) {
    TVanethEngine engine;
    // Quotes, backslashes, "$" forms, tabs, punctuation and bytes above 0x7f are each wrapped in
    // one string node. Its source must run back to exactly the text, so every special character
    // must be escaped and "${a}" or "$(echo)" must stay literal.
    const std::string texts[] = {
        "plain", "a\\", "a\\\"b", "\\", "\"", "a\\\\", "\x89\"", "\x95\\x", "$\x89", " $\x89",
        "x\\y", "${a}", "$(echo)", "\t,:;",
    };
    for (const auto& text : texts) {
        std::string source = TVanethCodeString(text).GetSource();
        EXPECT_EQ(engine.RunScript(source), text) << source;
    }
    // A malformed "$" before a double-byte character keeps a stable source form.
    TVanethCodePtr tree = TNS_VanethDictionary::Compile("$\x89" "a&b}");
    std::string once = TNS_VanethDictionary::Compile(tree->GetSource())->GetSource();
    EXPECT_EQ(TNS_VanethDictionary::Compile(once)->GetSource(), once);
    // Running the printed source gives back the original bytes unchanged.
    EXPECT_EQ(engine.RunScript(tree->GetSource()), "$\x89" "a&b}");
}

TEST(VanethCompiler, CommaTerminatedWords) {
    TVanethEngine engine;
    // One lexer is shared across calls, and each CompileWord consumes one comma-terminated word.
    // Blanks around a comma are dropped, the empty word between ",," gives a null tree that dumps
    // as "", and the final "," ends the word "c d".
    TVanethLexer lexer("a , b,,  c d ,");
    std::vector<std::string> dumps;
    while (!lexer.AtEnd()) dumps.push_back(DumpOf(engine.CompileWord(lexer).get()));
    const std::vector<std::string> expected = {"String:a\n", "String:b\n", "",
                                               "Word:\n    String:c\n    String: \n    String:d\n"};
    EXPECT_EQ(dumps, expected);
    // Without a terminator after it, trailing blanks are dropped too.
    TVanethLexer trailing("a  ");
    EXPECT_EQ(DumpOf(engine.CompileWord(trailing).get()), "String:a\n");
    // A lone lead byte at the end yields nothing, and the blanks before it go with it.
    TVanethLexer lead("a \x81");
    EXPECT_EQ(DumpOf(engine.CompileWord(lead).get()), "String:a\n");
}

TEST(VanethCompiler, DeepNestingStaysLiteralAndBounded) {
    // deep(n) gives n unclosed "$(echo " openers in front of "x".
    auto deep = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "$(echo ";
        return text + "x";
    };
    // Far past the limit the compiler does not recurse on.
    ASSERT_TRUE(TNS_VanethDictionary::Compile(deep(100000)));
    // Only kMaxScriptNesting levels become InlineScript nodes and deeper openers stay literal, so
    // counting the node name in the dump must give exactly the limit.
    const std::string text = deep(2000);
    TVanethCodePtr tree = TNS_VanethDictionary::Compile(text);
    ASSERT_TRUE(tree);
    std::string dump = DumpOf(tree.get());
    size_t scripts = 0;
    // Each search resumes one past the previous hit, so every occurrence is counted once.
    for (size_t p = dump.find("InlineScript:"); p != std::string::npos; p = dump.find("InlineScript:", p + 1))
        ++scripts;
    EXPECT_EQ(scripts, kMaxScriptNesting);
    TVanethEngine engine;
    // Each echo passes its argument outward, so the result begins with the literal remainder kept
    // past the limit.
    EXPECT_EQ(engine.RunScript(text).substr(0, 3), "$(e");
}

TEST(VanethCompiler, PackedFormIsTheTreesForm) {
    const std::string texts[] = {
        "", "abc", "${x}", "${12x}", "${a & b & c}", "$(echo a;echo b)", "x${a}y z", " a ", "a:b",
        "$(if ${c} $(echo y) n)", "\"q, t\"]x", "$\x89", "${a,b", "\x82\xb1${\x82\xb2}",
    };
    for (const auto& text : texts) {
        TVanethPackedCode compiled;
        TVanethLexer lexer(text);
        // The packed bytes are built straight from the lexer, without building a tree first.
        CompileWordCode(compiled, lexer, 0);
        TVanethCodePtr tree = UnpackCode(compiled.bytes);
        // A text that compiles to nothing gives no bytes, and unpacking no bytes must give a null
        // tree.
        if (compiled.bytes.empty()) {
            EXPECT_EQ(tree, nullptr) << text;
            continue;
        }
        ASSERT_TRUE(tree) << text;
        // The tree packs back to the same bytes, so equal bytes mean equal trees.
        TVanethPackedCode repacked;
        PackCode(*tree, repacked);
        EXPECT_EQ(repacked.bytes, compiled.bytes) << text;
        // Cut code gives no tree rather than a read past its end.
        for (size_t n = 0; n < compiled.bytes.size(); ++n)
            EXPECT_EQ(UnpackCode(compiled.bytes.data(), n), nullptr) << text << " cut at " << n;
    }
}
