/*
 * Exercises tai, the host that loads a ghost's SHIORI module from its folder, by pairing it with
 * test modules that log each call and answer from a table set through SetTable. Building a tai
 * loads the module, learns its version and sends its first requests, and destroying it unloads and
 * frees the module. The tests then drive SendRequest and the fixed operations, checking the exact
 * bytes the module received and the values and Fields read back. They also cover behaviour per
 * protocol version, faulting and missing modules, the alias file that names the module, and
 * sibling ghost folders loaded as slaves. A RecordingSite collects the status and trace lines for
 * the checks.
 */
#include "host/modules/tai.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/programend.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tslaveailist.h"
#include "tests/host/modules/modulehosttesting.h"

namespace {

using modulehost_testing::GhostTree;
using modulehost_testing::RecordingSite;
using testing_support::TestModule;

// The display request as the module receives it once completed, carrying the RecordingSite's fixed
// 32 bits per pixel and 1024 by 768 screen.
const char kDisplay[] =
    "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: OnDisplayChange\r\nReference0: 32\r\nReference1: 1024\r\n"
    "Reference2: 768\r\nCharset: Shift_JIS\r\n\r\n";

// Each test gets a fresh GhostTree with ghost\master made in it and an empty site. master keeps
// its trailing "\", which is cut off before it is passed to a TestModule.
class TaiTest : public ::testing::Test {
protected:
    GhostTree tree;
    RecordingSite site;
    std::string master = tree.Folder("ghost\\master");
};

TEST_F(TaiTest, LoadsTheModuleAndTellsItTheDisplayAndTheOwner)
{
    // The test module is placed before the tai is built, so shiori.dll already exists when the
    // host loads it.
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    {
        tai host(master, "sakura", site);
        EXPECT_TRUE(host.Loaded());
        EXPECT_EQ(host.Version(), 25);
        // At version 25 both first requests go out: the display event first, then the owner
        // notification in its 2.5 form.
        EXPECT_EQ(module.Received(), std::string(kDisplay) + OwnerGhostRequest("sakura", 25));
        EXPECT_EQ(module.Calls(), (std::vector<std::string>{"attach", "load " + master, "getversion", "request",
                                                            "request"}));
        EXPECT_TRUE(site.Logged("shiori getversion: SHIORI/2.5"));
        ASSERT_EQ(site.status.size(), 1u);
        // rfind with position 0 only matches at the start, so this tests for a prefix.
        EXPECT_EQ(site.status[0].rfind("loading SHIORI subsystem - ", 0), 0u) << site.status[0];
        // No sibling ghost folders exist, so the slave list is empty but present.
        EXPECT_EQ(host.Slaves()->Count(), 0);
    }
    // Once the host is gone, unload and then detach must be the last two calls.
    const std::vector<std::string> calls = module.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "unload");
    EXPECT_EQ(calls.back(), "detach");
}

// The status line shows the memory the load took, from two working-set samples: 3,500,400 minus
// 1,000,000 gives 2,500,400 bytes, shown as "[ 2,500 KB ]".
TEST_F(TaiTest, StatusLinesTellTheTimeAndTheMemoryTaken)
{
    class MeasuringSite : public RecordingSite {
    public:
        double WorkingSetBytes() const override { return samples++ == 0 ? 1000000.0 : 3500400.0; }
        // The counter is mutable because WorkingSetBytes is const; the first call gives the
        // smaller sample.
        mutable int samples = 0;
    } measuring;
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    tai host(master, "sakura", measuring);
    ASSERT_EQ(measuring.status.size(), 2u);
    EXPECT_EQ(measuring.status[1], "[ 2,500 KB ]");
}

// Each case names the test module build, its table, the expected version, whether it counts as
// loaded, and the version text traced. A version text that VersionNumber refuses ("SHIORI/x.y",
// "2.3" with no slash) or a fault in load or getversion leaves version 0 and the module not
// loaded.
TEST_F(TaiTest, VersionAcrossModules)
{
    const struct {
        const char* built;
        const char* table;
        int version;
        bool loaded;
        const char* logged;
    } cases[] = {
        {"testshiori", "", 25, true, "SHIORI/2.5"},
        {"testshiori", "!version SHIORI/2.0", 20, true, "SHIORI/2.0"},
        {"testshiori", "!version SHIORI/3.0", 30, true, "SHIORI/3.0"},
        {"testshiori_underscore", "!version SHIORI/2.3", 23, true, "SHIORI/2.3"},
        {"testshiori_v1", "", 11, true, "SHIORI/1.1"},
        // Without getversion the first ten bytes of the answer to the probe decide.
        {"testshiori_nogetversion", "[GET Version SHIORI/2.0]\nSHIORI/2.3 200 OK\nVersion: 9.9", 23, true,
         "SHIORI/2.3"},
        {"testshiori_nogetversion", "!version SHIORI/2.2", 22, true, "SHIORI/2.2"},
        {"testshiori_nogetversion", "[GET Version SHIORI/2.0]\nSHIORI/x.y 200 OK", 0, false, "SHIORI/x.y"},
        {"testshiori_norequest", "", 25, true, "SHIORI/2.5"},
        {"testshiori", "!version SHIORI/x.y", 0, false, "SHIORI/x.y"},
        {"testshiori", "!version 2.3", 0, false, "2.3"},
        {"testshiori", "!fault getversion", 0, false, "SHIORI/0.0"},
        {"testshiori", "!fault load", 0, false, "SHIORI/0.0"},
        // Neither getversion nor request: no way to learn a version.
        {"testmakoto", "", 0, false, "SHIORI/0.0"},
    };
    // Each case gets its own tree and site, so the logs and traces of one case never mix with
    // another's.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.built) + " / " + c.table);
        RecordingSite each_site;
        GhostTree each;
        const std::string folder = each.Folder("ghost\\master");
        TestModule module(c.built, folder.substr(0, folder.size() - 1), "shiori.dll");
        module.SetTable(c.table);
        {
            tai host(folder, "sakura", each_site);
            EXPECT_EQ(host.Version(), c.version);
            EXPECT_EQ(host.Loaded(), c.loaded);
            EXPECT_TRUE(each_site.Logged(std::string("shiori getversion: ") + c.logged));
        }
        // A module without a version is let go without unload; every module is freed once.
        EXPECT_EQ(module.CountCalls("unload"), c.loaded && c.version >= 10 ? 1 : 0);
        // Detach happens exactly once in every case, loaded or not. For example, testshiori_v1 at
        // version 11 is also unloaded once, while a refused version skips unload.
        EXPECT_EQ(module.CountCalls("detach"), 1);
    }
}

// A 2.0 module takes the 2.0 requests (String, TEST, a 2.0 Sentence) but none of the 2.2 event
// texts.
TEST_F(TaiTest, TwoPointZeroModuleGetsNoEvents)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    module.SetTable("!version SHIORI/2.0\n[OnBoot]\nSHIORI/2.0 200 OK\nSentence: boot\n[x]\nSHIORI/2.0 200 OK\n"
                    "String: title\n[TEST SHIORI/2.0]\nSHIORI/2.0 200 OK\nSentence: tested");
    tai host(master, "sakura", site);
    EXPECT_EQ(host.Version(), 20);
    // The owner notification in its 2.0 form; the display event did not go out.
    EXPECT_EQ(module.Received(), OwnerGhostRequest("sakura", 20));
    module.ClearLogs();
    // The 2.2 event text is held back: the result is empty and the module receives nothing.
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n"), "");
    EXPECT_EQ(module.Received(), "");
    EXPECT_EQ(host.GetString("x", "none"), "title");
    EXPECT_EQ(host.SendTest(), "tested");
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.0\r\n\r\n"), "");
    // The module sees only the three 2.0 requests in order, and the 2.0 Sentence is completed like
    // any other.
    EXPECT_EQ(module.Received(), StringRequest("x") + TestRequest() +
                                     "GET Sentence SHIORI/2.0\r\nSender: velmor\r\nCharset: Shift_JIS\r\n\r\n");
}

TEST_F(TaiTest, SendRequestCompletesTheRequestAndReadsTheAnswer)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    module.SetTable("[OnBoot]\nSHIORI/2.2 200 OK\nSentence: \\0\\s[0]hello\\e\nTo: kero\nReference0: r0\n"
                    "[OnClose]\nSHIORI/2.2 204 No Content\n"
                    "[OnGhostChanged]\nSHIORI/2.2 200 OK\nSentence: one\nSentence: two\n");
    tai host(master, "sakura", site);
    module.ClearLogs();

    // The host adds Sender and Charset around the event. The answer's To and Reference0 are kept
    // in Fields and its status is "200".
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n"), "\\0\\s[0]hello\\e");
    EXPECT_EQ(module.Received(),
              "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: OnBoot\r\nCharset: Shift_JIS\r\n\r\n");
    EXPECT_EQ(host.Fields().to, "kero");
    EXPECT_EQ(host.Fields().reference[0], "r0");
    EXPECT_EQ(host.Fields().status, "200");

    module.ClearLogs();
    // A Sender line from the caller is kept, and only Charset is added.
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nSender: sstp\r\nEvent: OnClose\r\n\r\n"), "");
    EXPECT_EQ(module.Received(),
              "GET Sentence SHIORI/2.2\r\nSender: sstp\r\nEvent: OnClose\r\nCharset: Shift_JIS\r\n\r\n");
    EXPECT_EQ(host.Fields().to, "kero");  // 204 leaves the last To in place

    // With two Sentence lines, the last one is the value.
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: OnGhostChanged\r\n\r\n"), "two");
}

TEST_F(TaiTest, AnswersAreConvertedFromTheirCharset)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    module.SetTable("[mine]\nSHIORI/2.2 200 OK\nCharset: UTF-8\nSentence: a\xe3\x81\x82\n"
                    "[theirs]\nSHIORI/2.2 200 OK\nCharset: UTF-8\nSentence: a\xe3\x81\x82\nTo: kero\n"
                    "[euc]\nSHIORI/2.2 200 OK\nCharset: EUC-JP\nSentence: \xa4\xa2\n");
    tai host(master, "sakura", site);
    // A sentence for this ghost keeps characters as escapes; one for another ghost is converted.
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: mine\r\n\r\n"), "a\\_u[0x3042]");
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: theirs\r\n\r\n"), "a\x82\xa0");
    // To from the "theirs" answer would otherwise stay in Fields for the next request.
    host.Fields().to.clear();
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: euc\r\n\r\n"), "\x82\xa0");
}

// The table answers by request line, and version 2.4 lets every fixed request out. MatchingWord
// gives the first \x02 of the word as CR LF and keeps the second one. DmsWord and WordByType give
// the bytes unchanged. SendTest has no entry and gives "". GetString has no entry and falls back
// to its default.
TEST_F(TaiTest, FixedRequestsReachTheModuleByteForByte)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    module.SetTable("!version SHIORI/2.4\n"
                    "[GET Status SHIORI/2.0]\nSHIORI/2.0 200 OK\nStatus: 1,2,3,4,5,6,7,8,9,10,11,12\n"
                    "[GET Word SHIORI/2.0]\nSHIORI/2.0 200 OK\nWord: a\x02" "b[c\x02]\n"
                    "[GET Sentence SHIORI/2.0]\nSHIORI/2.0 200 OK\nSentence: random\n"
                    "[GET Sentence SHIORI/2.3]\nSHIORI/2.0 200 OK\nSentence: reply\nTo: kero\n");
    tai host(master, "sakura", site);
    const std::string refs[8] = {"", "one", "", "", "", "", "", ""};
    const struct {
        const char* name;
        // The lambdas capture nothing, so each one turns into this plain function pointer.
        std::string (*call)(tai&, const std::string (&)[8]);
        std::string request;
        const char* value;
    } cases[] = {
        {"status", [](tai& h, const std::string(&)[8]) { return h.GetStatus(); }, StatusRequest(),
         "1,2,3,4,5,6,7,8,9,10,11,12"},
        {"matching word", [](tai& h, const std::string(&)[8]) { return h.MatchingWord("x y"); },
         MatchingWordRequest("x y"), "a\r\nb[c\x02]"},
        {"dms", [](tai& h, const std::string(&)[8]) { return h.DmsWord(); }, DmsWordRequest(),
         "a\x02" "b[c\x02]"},
        {"word", [](tai& h, const std::string(&)[8]) { return h.WordByType("\\ms"); }, WordByTypeRequest("\\ms"),
         "a\x02" "b[c\x02]"},
        {"random", [](tai& h, const std::string(&)[8]) { return h.RandomSentence(); }, RandomSentenceRequest(),
         "random"},
        {"test", [](tai& h, const std::string(&)[8]) { return h.SendTest(); }, TestRequest(), ""},
        {"string", [](tai& h, const std::string(&)[8]) { return h.GetString("menu.caption", "dflt"); },
         StringRequest("menu.caption"), "dflt"},
        {"communicate", [](tai& h, const std::string(&r)[8]) { return h.CommunicateSentence("kero", "hi", r, 4, "3"); },
         "GET Sentence SHIORI/2.3\r\nSender: kero\r\nAge: 4\r\nSentence: hi\r\nSurface: 3\r\nReference1: one\r\n"
         "Charset: Shift_JIS\r\n\r\n",
         "reply"},
        {"user", [](tai& h, const std::string(&r)[8]) { return h.CommunicateSentence("User", "hey", r, 0, ""); },
         "GET Sentence SHIORI/2.0\r\nSender: User\r\nSentence: hey\r\nCharset: Shift_JIS\r\n\r\n", "random"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module.ClearLogs();
        // Logs are cleared before each call, so Received holds only that call's request.
        EXPECT_EQ(c.call(host, refs), c.value);
        EXPECT_EQ(module.Received(), c.request);
    }
    // The ghost form of COMMUNICATE is traced with its answer; the answer's To is kept.
    EXPECT_TRUE(site.Logged(cases[7].request));
    EXPECT_TRUE(site.Logged("SHIORI/2.0 200 OK\r\nSentence: reply\r\nTo: kero\r\n\r\n"));
    // The user form was the last request, and after it Fields().sender reads "User".
    EXPECT_EQ(host.Fields().sender, "User");
}

// Only the version line is set, so the table is otherwise empty. At version 0.5 the status is
// twelve zeros and the text operations give the 501 text. At 2.5 the empty 204 answers make every
// result "". At 3.0 the status is zeros and the text results are "".
TEST_F(TaiTest, OperationsByVersion)
{
    const std::string none[8];
    const struct {
        const char* version;
        const char* status;
        const char* word;
        const char* random;
        const char* communicate;
    } cases[] = {
        // An empty table answers 204: the 2.x operations give empty values.
        {"SHIORI/0.5", "0,0,0,0,0,0,0,0,0,0,0,0", "SHIORI/0.0 501 Not Implemented", "SHIORI/0.0 501 Not Implemented",
         "SHIORI/0.0 501 Not Implemented"},
        {"SHIORI/2.5", "", "", "", ""},
        {"SHIORI/3.0", "0,0,0,0,0,0,0,0,0,0,0,0", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        GhostTree each;
        const std::string folder = each.Folder("ghost\\master");
        TestModule module("testshiori", folder.substr(0, folder.size() - 1), "shiori.dll");
        module.SetTable(std::string("!version ") + c.version);
        RecordingSite each_site;
        tai host(folder, "sakura", each_site);
        EXPECT_EQ(host.GetStatus(), c.status);
        EXPECT_EQ(host.DmsWord(), c.word);
        EXPECT_EQ(host.WordByType("x"), c.word);
        EXPECT_EQ(host.MatchingWord("x"), c.word);
        EXPECT_EQ(host.RandomSentence(), c.random);
        EXPECT_EQ(host.CommunicateSentence("kero", "s", none, 0, ""), c.communicate);
        // NotifyOwnerGhost returns the answer unread. From version 20 up, that is the module's own
        // 204 answer with its version, for example "SHIORI/3.0 204 No Content\r\n\r\n". Below
        // that, it is the 501 text.
        EXPECT_EQ(host.NotifyOwnerGhost("sakura"), VersionNumber(c.version) >= 20
                                                         ? std::string(c.version) + " 204 No Content\r\n\r\n"
                                                         : "SHIORI/0.0 501 Not Implemented");
    }
}

// A 1.1 module is served through its old entry points, each found by its name in the table, and
// request is never called.
TEST_F(TaiTest, OldProtocolEntries)
{
    TestModule module("testshiori_v1", master.substr(0, master.size() - 1), "shiori.dll");
    module.SetTable("[getaistringrandom]\n\\0old\\e\n[getaistate]\n5,4\n[getdms]\ndms\n[getword]\nword\n"
                    "[getmatchword]\nmatch\x02" "x\n");
    tai host(master, "sakura", site);
    EXPECT_EQ(host.Version(), 11);
    EXPECT_EQ(host.RandomSentence(), "\\0old\\e");
    EXPECT_EQ(host.GetStatus(), "5,4");
    EXPECT_EQ(host.DmsWord(), "dms");
    EXPECT_EQ(host.WordByType("\\ms"), "word");
    EXPECT_EQ(host.MatchingWord("sentence"), "match\x02x");  // raw from the old entry
    // A request text gives "" at this version without reaching the module.
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.0\r\n\r\n"), "");
    EXPECT_EQ(host.NotifyOwnerGhost("sakura"), "SHIORI/0.0 501 Not Implemented");
    // Each old entry receives its argument: the type for getword and the sentence for
    // getmatchword.
    EXPECT_EQ(module.CountCalls("getword \\ms"), 1);
    EXPECT_EQ(module.CountCalls("getmatchword sentence"), 1);
    EXPECT_EQ(module.CountCalls("request"), 0);
}

// Faults in request, in the request GetString sends, in the Status request and in unload each give
// the failure result: "", the fallback, and "". A later request to the same host still gets its
// answer.
TEST_F(TaiTest, AFaultingModuleGivesFailureResultsAndTheHostGoesOn)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    module.SetTable("!fault OnBoot\n!fault x\n!fault GET Status SHIORI/2.0\n!fault unload\n[OnClose]\n"
                    "SHIORI/2.2 200 OK\nSentence: bye\n");
    {
        tai host(master, "sakura", site);
        EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n"), "");
        EXPECT_EQ(host.GetString("x", "fallback"), "fallback");
        EXPECT_EQ(host.GetStatus(), "");
        EXPECT_TRUE(site.Logged("shiori fault: request"));
        EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: OnClose\r\n\r\n"), "bye");
    }
    // A fault in unload still frees the library.
    EXPECT_TRUE(site.Logged("shiori fault: unload"));
    // Four faults were hit: OnBoot, x, the Status request and unload.
    EXPECT_EQ(module.CountCalls("fault"), 4);
    EXPECT_EQ(module.CountCalls("detach"), 1);
}

// A file that begins with "MZ" but is no library fails to load, so the version stays 0. Each
// operation then gives its result with no module behind it: the default for GetString and twelve
// zeros for GetStatus.
TEST_F(TaiTest, FileThatIsNoLibraryAnswersNothing)
{
    tree.Write("ghost\\master\\shiori.dll", "MZ not really a library");
    tai host(master, "sakura", site);
    EXPECT_FALSE(host.Loaded());
    EXPECT_EQ(host.Version(), 0);
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n"), "");
    EXPECT_EQ(host.GetString("x", "d"), "d");
    EXPECT_EQ(host.GetStatus(), "0,0,0,0,0,0,0,0,0,0,0,0");
    // Every word, talk and answer is empty: nothing of the module's failure reaches a balloon.
    const std::string references[8];
    const std::string answers[] = {
        host.DmsWord(),        host.WordByType("\\mc"), host.MatchingWord("a"),
        host.RandomSentence(), host.NotifyOwnerGhost("x"),
        host.CommunicateSentence("velmor", "hi", references, 0, "0,10"),
    };
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, "");
}

// The module loads without a request entry, so request-based operations give "" or their default
// instead of failing.
TEST_F(TaiTest, ModuleWithoutRequestAnswersNothing)
{
    TestModule module("testshiori_norequest", master.substr(0, master.size() - 1), "shiori.dll");
    tai host(master, "sakura", site);
    EXPECT_TRUE(host.Loaded());
    EXPECT_EQ(host.SendRequest("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n"), "");
    EXPECT_EQ(host.GetString("x", "d"), "d");
    EXPECT_EQ(host.GetStatus(), "");
}

// An alias.txt line "shiori,<name>" picks the module file under ghost\master, and without the file
// the name is shiori.dll. A missing file, or a name that leaves the folder through "..", a drive
// or a leading "\", throws ProgramEnd before the module is attached.
TEST_F(TaiTest, ModuleNamesFromTheAliasFile)
{
    const struct {
        const char* alias;
        const char* place;  // where the module file lies, below the ghost folder
        bool loads;
    } cases[] = {
        {"", "master\\shiori.dll", true},
        {"shiori,other.dll\r\n", "master\\other.dll", true},
        {"shiori,bin\\x.dll\r\n", "master\\bin\\x.dll", true},
        // A module file that is missing, or named outside the folder, ends the program.
        {"", "master\\elsewhere.dll", false},
        {"shiori,..\\evil.dll\r\n", "evil.dll", false},
        {"shiori,bin\\..\\..\\evil.dll\r\n", "evil.dll", false},
        {"shiori,C:\\evil.dll\r\n", "evil.dll", false},
        {"shiori,\\evil.dll\r\n", "evil.dll", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " / " + c.place);
        GhostTree each;
        const std::string folder = each.Folder("ghost\\master");
        std::string place = c.place;
        const size_t slash = place.rfind('\\');
        const std::string at =
            slash == std::string::npos ? each.GhostDir() : each.Folder("ghost\\" + place.substr(0, slash));
        TestModule module("testshiori", at.substr(0, at.size() - 1), place.substr(slash + 1));
        // An empty alias means no alias.txt is written at all.
        if (*c.alias)
            each.Write("ghost\\master\\alias.txt", c.alias);
        RecordingSite each_site;
        if (c.loads) {
            tai host(folder, "sakura", each_site);
            EXPECT_TRUE(host.Loaded());
            EXPECT_EQ(module.CountCalls("load " + at), 1);
        } else {
            // The temporary tai is built only to see it throw; no host is left behind.
            EXPECT_THROW(tai(folder, "sakura", each_site), ProgramEnd);
            EXPECT_EQ(module.CountCalls("attach"), 0);
        }
    }
}

TEST_F(TaiTest, SiblingGhostFoldersGetOneHostEach)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    module.SetTable("[GET Status SHIORI/2.0]\nSHIORI/2.0 200 OK\nStatus: 1,2,3,4,5,6,7,8,9,10,11,12\n");
    const std::string kero = tree.Folder("ghost\\kero");
    tree.Write("ghost\\kero\\descript.txt", "type,ghost\r\nname,kero\r\n");
    TestModule sibling("testshiori", kero.substr(0, kero.size() - 1), "shiori.dll");
    sibling.SetTable("[GET Status SHIORI/2.0]\nSHIORI/2.0 200 OK\nStatus: 100,200,300,400,500,600,7\n");
    // A folder of another type and a dotted one are no siblings.
    tree.Folder("ghost\\shellonly");
    tree.Write("ghost\\shellonly\\descript.txt", "type,shell\r\n");
    TestModule shell_module("testshiori", tree.Root() + "ghost\\shellonly", "shiori.dll");
    tree.Folder("ghost\\.hidden");
    tree.Write("ghost\\.hidden\\descript.txt", "type,ghost\r\n");

    tai host(master, "sakura", site);
    ASSERT_NE(host.Slaves(), nullptr);
    ASSERT_EQ(host.Slaves()->Count(), 1);
    EXPECT_EQ(sibling.CountCalls("load " + kero), 1);
    EXPECT_EQ(sibling.Received(), std::string(kDisplay) + OwnerGhostRequest("sakura", 25));
    EXPECT_EQ(shell_module.CountCalls("attach"), 0);
    // The sibling's counts add to the owner's.
    EXPECT_EQ(host.GetStatus(), "1,2,3,4,5,6,107,208,309,410,511,612");
}

// A sibling folder named "submaster" is still loaded, once, as an ordinary slave.
TEST_F(TaiTest, SiblingNamedLikeAMasterMakesNoChain)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    const std::string sub = tree.Folder("ghost\\submaster");
    tree.Write("ghost\\submaster\\descript.txt", "type,ghost\r\n");
    TestModule sibling("testshiori", sub.substr(0, sub.size() - 1), "shiori.dll");
    tai host(master, "sakura", site);
    ASSERT_EQ(host.Slaves()->Count(), 1);
    EXPECT_EQ(sibling.CountCalls("attach"), 1);
}

// A sibling ghost folder with no module file makes the constructor throw ProgramEnd.
TEST_F(TaiTest, SiblingGhostWithoutModuleEndsTheProgram)
{
    TestModule module("testshiori", master.substr(0, master.size() - 1), "shiori.dll");
    tree.Folder("ghost\\kero");
    tree.Write("ghost\\kero\\descript.txt", "type,ghost\r\n");
    EXPECT_THROW(tai(master, "sakura", site), ProgramEnd);
    // The master's module was told to unload and freed on the way out.
    EXPECT_EQ(module.CountCalls("unload"), 1);
    EXPECT_EQ(module.CountCalls("detach"), 1);
}

}  // namespace
