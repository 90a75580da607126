// The commands as the user reaches them: scripts typed at the pavit console,
// and dictionaries saved and loaded again in a data folder.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/pavitconsole.h"
#include "engine/vanethengine.h"
#include "script/vxsengine.h"
#include "tests/common/testfolder.h"

using testing_support::TestFolder;

namespace {

// The console's output for the typed lines, with ini file and dictionary in a fresh folder.
std::string Console(const TestFolder& folder, const std::string& typed) {
    // Each call rewrites the ini file so its dictionary setting names dic.txt in this folder; each
    // test writes dic.txt itself before calling.
    folder.Write("vaneth.ini", "dict: dic.txt\n");
    TNoSakuraHosts hosts;
    std::istringstream in(typed);
    std::ostringstream out;
    // The ini path is the only argument and the typed text the only input; a nonzero result fails
    // the test, but the output is still returned.
    EXPECT_EQ(RunPavit({folder.File("vaneth.ini")}, in, out, hosts), 0);
    return out.str();
}

std::string Saved(const TestFolder& folder, const std::string& name) { return folder.Read(name); }

}  // namespace

TEST(VxsConsole, ControlFlowTypedInCommandMode) {
    TestFolder folder("vxsconsole");
    folder.Write("dic.txt", "list : x, y\nwho : alice\n");
    const std::string out = Console(folder,
        ".\n"
        "set i 0;while $(test ${i} -lt 3) $(inc i)${i}\n"
        "if $(expr 2 \">\" 1) yes no\n"
        "foreach v list $(echo [${v}])\n"
        "loop 2 $(entry who);echo !\n"
        "echo a;silent;expr length \"\x82\xa0\x82\xa2\" + 1\n"
        "until $([ ${n} == 3 ]) $(inc n)\n"
        "echo ${n} ${v}\n"
        "exit\n");
    // The while line prints ${i} after each inc, giving 123, and "3 y" shows that n from until and
    // v's last foreach value stay set on later lines.
    const char* const expected[] = {
        "command-mode > 123\n", "command-mode > yes\n", "command-mode > [x][y]\n",
        "command-mode > alicealice!\n", "command-mode > 3\n", "command-mode > \n",
        "command-mode > 3 y\n",
    };
    // Each line is looked for anywhere in the output, so their order is not checked; a failure
    // prints the missing line and the whole output.
    for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST(VxsConsole, SaveAndLoadInTheDataFolder) {
    TestFolder folder("vxsconsole");
    // The dictionary is empty, so the entries come only from the typed lines.
    folder.Write("dic.txt", "");
    const std::string out = Console(folder,
        ".\n"
        "set a $(echo hi);adddict a \"two words\";set b \\x\n"
        "save out.txt a b none\n"
        "savecrypt crypt.txt a\n"
        "save ..\\escaped.txt a\n"
        "save sub\\deeper.txt a\n"
        "clear a;clear b;echo [${a}${b}]\n"
        "load out.txt;size a;echo |;enumerate b\n"
        "clear a;load crypt.txt;size a\n"
        "exit\n");
    // After clear, both a and b expand to nothing between the brackets.
    EXPECT_NE(out.find("command-mode > []\n"), std::string::npos) << out;
    // Loading restores both words of a, and enumerate shows b's word in quoted source form.
    EXPECT_NE(out.find("command-mode > 2|\"\\x\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("command-mode > 2\n"), std::string::npos) << out;

    const std::string saved = Saved(folder, "out.txt");
    // Lines end in CRLF, and an entry with no words, such as none, keeps only its header.
    EXPECT_EQ(saved.substr(saved.find("# Entry a")),
              // arguments run before "set": the entry holds the text "hi", compiled again
              "# Entry a\r\na : \"hi\" , \"two\"\" \"\"words\"\r\n# Entry b\r\nb : \"\\x\"\r\n"
              "# Entry none\r\n");
    const std::string crypt = Saved(folder, "crypt.txt");
    // The crypt file keeps the plain entry header, and the words after it begin with !VANE0000.
    EXPECT_NE(crypt.find("# Entry a\r\n!VANE0000"), std::string::npos) << crypt;
    EXPECT_EQ(crypt.find("echo"), std::string::npos);
    // Nothing was written outside the data folder, nor into a folder that is not there.
    std::string parent = folder.Path().substr(0, folder.Path().find_last_of("/\\"));
    // The parent folder is the path up to its last separator, which is where ..\escaped.txt would
    // land.
    EXPECT_FALSE(std::ifstream(parent + TestFolder::Sep() + "escaped.txt").good());
    EXPECT_FALSE(folder.Exists("sub"));
}

TEST(VxsConsole, SavedWordsRunAlikeAfterLoading) {
    TestFolder folder("vxsconsole");
    // Both engines use this data folder, so the second loads what the first saved.
    const std::string data = folder.Path() + TestFolder::Sep();
    const char* const words[] = {
        "plain", "two  blanks", "${other}!", "$(if 1 \"a;b\" c)", "ends in \\", "say \"hi\"",
        "$(expr 1 + 2)", "tab\there", "\x95\x5c\x82\xa0", "${0}${other}${0}",
    };
    TVanethEngine first;
    first.SetDataPath(data);
    first.AddWord("other", "O");
    for (const char* w : words) first.AddWord("w", w);
    first.RunScript("$(save words.txt w other)");
    TVanethEngine second;
    second.SetDataPath(data);
    second.RunScript("$(load words.txt)");
    // The check stops the test before the loop if the word count differs, and shows the saved
    // file.
    ASSERT_EQ(second.RunScript("$(size w)"), "10") << folder.Read("words.txt");
    for (int i = 0; i < 10; ++i) {
        const std::string get = "$(eval $(get w " + std::to_string(i) + "))";
        // Each loaded word must evaluate as it does in the first engine; other was saved along
        // with w, so ${other} resolves the same.
        EXPECT_EQ(second.RunScript(get), first.RunScript(get)) << words[i];
    }
}
