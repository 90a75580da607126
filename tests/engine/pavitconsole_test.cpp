/*
 * Drives RunPavit in-process, with string streams and a fake host directory in place of real
 * windows, so its output lines end in "\n" rather than "\r\n". RunConsole checks the return code,
 * cuts off the banner and returns the rest for exact comparison. TFakeHosts supplies the host list
 * and records which window was attached; the TRecordingHost it hands back collects every request
 * text into that same directory. The tests cover modes, ending, dictionary errors, host choice and
 * saves.
 */
#include "engine/pavitconsole.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/encipheredline.h"
#include "engine/vanethinterface.h"
#include "tests/common/testfolder.h"

using testing_support::TestFolder;

namespace {

const std::string kChoice0 =
    "[0] : \x83\x43\x83\x93\x83\x5e\x81\x5b\x83\x76\x83\x8a\x83\x5e\x83\x82\x81\x5b\x83\x68\n";
const std::string kHint = "\x81\x75.\x81\x76\x82\xc5\x83\x82\x81\x5b\x83\x68\x90\xd8\x91\xd6\n";

// A host that records what it is sent.
class TRecordingHost : public TVanethInterface_base {
public:
    // Points into the directory that made it, so that directory must outlive it.
    explicit TRecordingHost(std::vector<std::string>* sent) : sent(sent) {}
    // A fixed version, so an attached console prompts with UNKNOWN/0.0.0.
    std::string GetVersion() override { return "UNKNOWN/0.0.0"; }
    std::string Request(const std::string& text) override {
        sent->push_back(text);
        // Every request returns nothing, so each line sent prints an empty result.
        return "";
    }
    std::vector<std::string>* sent;
};

class TFakeHosts : public TSakuraHostDirectory {
public:
    void ListSakuraHosts(TSakuraHostList& out) override { out = hosts; }
    std::unique_ptr<TVanethInterface_base> Attach(uintptr_t window) override {
        // Keeps the last window asked for; it stays 0 when entry 0 builds the engine in the
        // program instead.
        attached = window;
        return std::make_unique<TRecordingHost>(&sent);
    }
    TSakuraHostList hosts;
    uintptr_t attached = 0;
    std::vector<std::string> sent;
};

std::string RunConsole(const std::vector<std::string>& args, const std::string& input, TSakuraHostDirectory& hosts) {
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(RunPavit(args, in, out, hosts), 0);
    std::string text = out.str();
    // The two banner lines are free text; everything after them is compared.
    size_t start = text.find("\n\n");
    // Without a blank line the whole output is returned, so a failing comparison shows everything.
    return start == std::string::npos ? text : text.substr(start + 2);
}

std::string Prompted(const std::string& version) {
    // What the console prints between the listing and the first prompt.
    return "\nKernel version " + version + "\n\n" + kHint;
}

}  // namespace

TEST(PavitConsole, DataPathOfTheIniFile) {
    const struct { const char* ini; const char* data; } cases[] = {
        {"dic\\my.ini", "dic\\"}, {"my.ini", ""}, {"a/b\\c.ini", "a/"}, {"/x/y/z.ini", "/x/y/"},
        {"C:\\v\\vaneth.ini", "C:\\v\\"},
        // The second byte of a double-byte character is not a separator.
        {"\x95\x5c.ini", ""}, {"d\\\x95\x5c\\v.ini", "d\\\x95\x5c\\"}, {"d\\\x95\x5cv.ini", "d\\"},
    };
    // 0x95 is a lead byte, so the 0x5C after it is skipped; in "d\\\x95\x5cv.ini" only the first
    // backslash ends the data path.
    for (const auto& c : cases) EXPECT_EQ(DataPathOf(c.ini), c.data) << c.ini;
}

TEST(PavitConsole, EchoAndCommandMode) {
    TestFolder folder;
    folder.Write("vaneth.ini", "dict: d.txt\n");
    folder.Write("d.txt", "hello : hi ${name}\nname : \x82\xb1\x82\xf1\n");
    TNoSakuraHosts none;
    std::string out = RunConsole({folder.File("vaneth.ini")},
                          "${hello}\n\nexit \n.\necho abc\n\n.\r\n.\necho  a   b\n.\nexit\nnever\n", none);
    EXPECT_EQ(out, kChoice0 + Prompted("VANETH/7.0.0") +
                       "echo-mode > hi \x82\xb1\x82\xf1\n"
                       "echo-mode > echo-mode > exit \n"
                       "echo-mode > command-mode > abc\n"
                       "command-mode > command-mode > echo-mode > command-mode > a b\n"
                       "command-mode > echo-mode > ");
}

TEST(PavitConsole, EndOfInputEndsCleanly) {
    TestFolder folder;
    folder.Write("vaneth.ini", "dict: d.txt\ndebug: log\n");
    folder.Write("d.txt", "system.OnUnload : bye\n");
    TNoSakuraHosts none;
    EXPECT_EQ(RunConsole({folder.File("vaneth.ini")}, "abc", none),
              kChoice0 + Prompted("VANETH/7.0.0") + "echo-mode > abc\necho-mode > \n");
    // The first log line is empty because this dictionary has no system.OnLoad entry.
    EXPECT_EQ(folder.Read("vaneth.log"), "\r\nbye\r\nUnload:\r\ndelete object.\r\n");
}

TEST(PavitConsole, MissingIniFileStartsEmpty) {
    TestFolder folder;
    TNoSakuraHosts none;
    // A missing ini prints no error; every reference then expands to nothing.
    EXPECT_EQ(RunConsole({folder.File("none.ini")}, "${x}\nexit\n", none),
              kChoice0 + Prompted("VANETH/7.0.0") + "echo-mode > \necho-mode > ");
}

TEST(PavitConsole, DictionaryErrorsAreReportedAndTheConsoleGoesOn) {
    TestFolder folder;
    folder.Write("vaneth.ini", "dict: good.txt\ndict: bad.txt\ndict: late.txt\n");
    folder.Write("good.txt", "a : one\n");
    folder.Write("bad.txt", "b : two\nbroken line\n");
    folder.Write("late.txt", "c : three\n");
    TNoSakuraHosts none;
    std::string out = RunConsole({folder.File("vaneth.ini")}, "${a}${b}${c}\nexit\n", none);
    // The error is printed before the version line. Loading stops at the bad line, so late.txt is
    // never read and ${c} is empty, while b from the line before the error is kept.
    EXPECT_EQ(out, kChoice0 + "error (" + folder.File("bad.txt") + " line 2)\n" +
                       Prompted("VANETH/7.0.0") + "echo-mode > onetwo\necho-mode > ");
}

TEST(PavitConsole, ChoosingAHost) {
    TFakeHosts hosts;
    hosts.hosts = {{4000, "Late"}, {300, "\x82\xb1\x82\xf1"}};
    // Hosts are numbered in ascending window order, so 300 is [1] and 4000 is [2].
    std::string listing = kChoice0 + "[1] : \x82\xb1\x82\xf1\n[2] : Late\n";
    // Numbers above the list, negative numbers and non-numbers ask again.
    std::string out = RunConsole({}, "3\n-1\nabc\n\n2 trailing\nhello\n.\nx y\nexit\n", hosts);
    // Four rejected answers plus the accepted one give five prompts: the empty line is asked
    // again, and "2 trailing" is read by its leading number.
    EXPECT_EQ(out, listing + "Attach : Attach : Attach : Attach : Attach : " + Prompted("UNKNOWN/0.0.0") +
                       "echo-mode > \necho-mode > command-mode > \ncommand-mode > ");
    EXPECT_EQ(hosts.attached, 4000u);
    // Echo-mode lines are sent as they are; command-mode lines are wrapped in $( ).
    EXPECT_EQ(hosts.sent, (std::vector<std::string>{"hello", "$(x y)"}));

    TFakeHosts first;
    first.hosts = hosts.hosts;
    RunConsole({}, "1\nexit\n", first);
    EXPECT_EQ(first.attached, 300u);

    // 0 builds the engine inside the program.
    TFakeHosts zero;
    zero.hosts = hosts.hosts;
    TestFolder folder;
    EXPECT_EQ(RunConsole({folder.File("none.ini")}, "0\nabc\nexit\n", zero),
              listing + "Attach : " + Prompted("VANETH/7.0.0") + "echo-mode > abc\necho-mode > ");
    EXPECT_EQ(zero.attached, 0u);

    // End of input at "Attach : " ends the program.
    TFakeHosts ended;
    ended.hosts = hosts.hosts;
    // "9" is rejected, and end of input at the next prompt prints "\n" and returns 0.
    EXPECT_EQ(RunConsole({}, "9\n", ended), listing + "Attach : Attach : \n");
}

// A save from the console reads back as the entries saved: words holding a
// line feed (from "chr 10" or an enciphered line) keep the entries after them,
// a name that is not an identifier changes no other entry, and a read-only
// target keeps its bytes.
TEST(PavitConsole, SavesReadBackAsTheEntriesSaved) {
    TestFolder folder;
    folder.Write("vaneth.ini", "dict: d.txt\n");
    // One enciphered line holding a quoted word with a line feed inside, followed by a plain
    // entry.
    folder.Write("d.txt", EncipherLine("e : \"x\ny : injected\"") + "\nz : keep\n");
    TNoSakuraHosts none;
    RunConsole({folder.File("vaneth.ini")},
               ".\nset a x$(chr 10)evil\nset b original\nset b:c x\nsave out.txt a e b b:c z\nexit\n", none);
    // Only out.txt is loaded now, so only the saved entries exist.
    folder.Write("vaneth.ini", "dict: out.txt\n");
    const std::string reload = ".\nsize a\nentry a\nsize e\nentry e\nsize y\nsize b\nentry b\nsize z\nentry z\nexit\n";
    const std::string expected = kChoice0 + Prompted("VANETH/7.0.0") +
                                 "echo-mode > command-mode > 1\ncommand-mode > x\nevil\n"
                                 "command-mode > 1\ncommand-mode > x\ny : injected\n"
                                 "command-mode > 0\ncommand-mode > 1\ncommand-mode > original\n"
                                 "command-mode > 1\ncommand-mode > keep\ncommand-mode > ";
    EXPECT_EQ(RunConsole({folder.File("vaneth.ini")}, reload, none), expected);

    const std::string saved = folder.Read("out.txt");
    // Owner write is removed so that neither kind of save can replace the file; it is added back
    // below so the folder can be removed.
    std::filesystem::permissions(folder.File("out.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    RunConsole({folder.File("vaneth.ini")}, ".\nset z changed\nsave out.txt z\nsavecrypt out.txt z\nexit\n", none);
    EXPECT_EQ(folder.Read("out.txt"), saved);
    std::filesystem::permissions(folder.File("out.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// A line nested 100 deep runs fully.
TEST(PavitConsole, DeeplyNestedLinesRunFully) {
    std::string line;
    for (int i = 0; i < 100; ++i) line += "$(echo a";
    line += "x";
    for (int i = 0; i < 100; ++i) line += ")";
    TestFolder folder;
    TNoSakuraHosts none;
    // Each echo puts one "a" in front of the inner result, so 100 levels give 100 "a" then "x".
    EXPECT_EQ(RunConsole({folder.File("none.ini")}, line + "\nexit\n", none),
              kChoice0 + Prompted("VANETH/7.0.0") + "echo-mode > " + std::string(100, 'a') + "x\necho-mode > ");
}
