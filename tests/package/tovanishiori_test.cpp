// The default ghost's conversation module without the operating system: requests against fixture
// dictionaries written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/modules/shioriserve.h"
#include "package/shiori/tovanishiori.h"
#include "tests/common/testfolder.h"

namespace {

using testing_support::TestFolder;

// The lines end with a bare LF, which the module accepts in the ini.
const char kFixtureIni[] = "randomseed: 7\ndict: fixture.txt\n";

// Entry names add dotted parts for a Reference0 value or for a character and collision area. The
// OnBreaks and OnNul values carry a bare CR and a NUL inside them.
const char kFixture[] =
    "event.OnBoot : boot\n"
    "event.OnBoot.lastletter : after a crash\n"
    "event.OnMouseDoubleClick : anywhere\n"
    "event.OnMouseDoubleClick.Head : head\n"
    "event.OnMouseDoubleClick.kero : kero\n"
    "event.OnMouseDoubleClick.kero.Face : kero face\n"
    "event.OnChoiceSelect.left : went left\n"
    "event.OnEcho : [${system.Reference0}|${system.Reference7}]\n"
    "event.OnMutate : $(set system.Reference0 changed)${system.Reference0}\n"
    "event.OnOwner : ${system.OwnerGhostName}\n"
    "event.OnBreaks : a\rb\n"
    "event.OnNul : c\0d\n"
    "talk.random : talk\n"
    "config.talkinterval : 3\n"
    "sakura.caption : caption\n"
    "[hello] : hi there\n";

// A module folder with the ini and the dictionary; the path ends with its separator.
struct Fixture {
    TestFolder folder{"tovani"};
    TovaniShiori module;

    // sizeof minus one keeps the bytes after the NUL in the OnNul line, which converting the plain
    // array to a string would cut off at the NUL. An empty ini means no vaneth.ini is written at
    // all.
    explicit Fixture(const std::string& dictionary = std::string(kFixture, sizeof kFixture - 1),
                     const std::string& ini = kFixtureIni)
    {
        if (!ini.empty())
            folder.Write("vaneth.ini", ini);
        folder.Write("fixture.txt", dictionary);
        // Load is given the folder path ending with its separator.
        module.Load(folder.Path() + "/");
    }

    // lines holds header lines, each ending in "\r\n". Ask puts the request line in front and the
    // closing empty line after.
    std::string Ask(const std::string& lines) { return module.Request("GET Sentence SHIORI/2.2\r\n" + lines + "\r\n"); }
};

std::string Sentence(const std::string& value) { return ShioriValueAnswer("Sentence", value); }

}  // namespace

TEST(TovaniShiori, EventsRunTheirEntries)
{
    // Traced from the cases: Reference3 1 with Face finds event.OnMouseDoubleClick.kero.Face. With
    // Head there is no kero.Head, so the lookup falls back to .kero. With Reference3 0, Bust has
    // no entry, so the bare entry answers.
    Fixture f;
    struct Case {
        const char* lines;
        std::string answer;
    } cases[] = {
        {"Event: OnBoot\r\n", Sentence("boot")},
        {"Event: OnBoot\r\nReference0: lastletter\r\n", Sentence("after a crash")},
        {"Event: OnMouseDoubleClick\r\nReference0: 5\r\nReference1: 6\r\nReference2: 0\r\nReference3: 0\r\n"
         "Reference4: Head\r\n",
         Sentence("head")},
        {"Event: OnMouseDoubleClick\r\nReference3: 0\r\nReference4: Bust\r\n", Sentence("anywhere")},
        {"Event: OnMouseDoubleClick\r\nReference3: 0\r\n", Sentence("anywhere")},
        {"Event: OnMouseDoubleClick\r\nReference3: 1\r\nReference4: Face\r\n", Sentence("kero face")},
        {"Event: OnMouseDoubleClick\r\nReference3: 1\r\nReference4: Head\r\n", Sentence("kero")},
        // A mouse position is no part of an entry name.
        {"Event: OnMouseDoubleClick\r\nReference0: Head\r\nReference3: 0\r\n", Sentence("anywhere")},
        {"Event: OnChoiceSelect\r\nReference0: left\r\n", Sentence("went left")},
        {"Event: OnChoiceSelect\r\nReference0: right\r\n", ShioriNoContentAnswer()},
        {"Event: OnChoiceSelect\r\nReference0: ../left\r\n", ShioriNoContentAnswer()},
        {"Event: OnUnknown\r\n", ShioriNoContentAnswer()},
        {"Event: \r\n", ShioriNoContentAnswer()},
        {"Event: OnEcho\r\nReference0: one\r\nReference7: seven\r\n", Sentence("[one|seven]")},
        // References of the request before are gone.
        {"Event: OnEcho\r\n", Sentence("[|]")},
        // References are plain text: nothing in them runs.
        {"Event: OnEcho\r\nReference0: ${talk.random}$(echo x)\r\n", Sentence("[${talk.random}$(echo x)|]")},
        {"Event: OnBreaks\r\n", Sentence("ab")},
        {"Event: OnNul\r\n", Sentence("cd")},
        {"Sentence: well hello\r\n", Sentence("hi there")},
        {"Sentence: nothing\r\n", ShioriNoContentAnswer()},
        {"", Sentence("talk")},
    };
    // All cases run on one module in order, so each case sees whatever the one before it left.
    for (const Case& c : cases)
        EXPECT_EQ(f.Ask(c.lines), c.answer) << c.lines;
}

TEST(TovaniShiori, OtherRequests)
{
    Fixture f;
    // The String request looks up its ID as a dictionary key; a key the dictionary lacks gives no
    // content.
    EXPECT_EQ(f.module.Request("GET String SHIORI/2.5\r\nID: sakura.caption\r\n\r\n"), ShioriValueAnswer("String", "caption"));
    EXPECT_EQ(f.module.Request("GET String SHIORI/2.5\r\nID: none\r\n\r\n"), ShioriNoContentAnswer());
    EXPECT_EQ(f.module.Request("GET Version SHIORI/2.0\r\n\r\n").substr(0, 17), "SHIORI/2.5 200 OK");
    EXPECT_EQ(f.module.Request("TEST SHIORI/2.0\r\n\r\n"), ShioriNoContentAnswer());
    EXPECT_EQ(f.module.Request("GET Status SHIORI/2.0\r\n\r\n"), ShioriNoContentAnswer());
    // After this NOTIFY, ${system.OwnerGhostName} gives the name it carried.
    EXPECT_EQ(f.module.Request("NOTIFY OwnerGhostName SHIORI/2.3\r\nGhost: Other\r\n\r\n"), ShioriOkAnswer());
    EXPECT_EQ(f.Ask("Event: OnOwner\r\n"), Sentence("Other"));
}

TEST(TovaniShiori, ReferenceChangedByTheDictionaryIsSetAgain)
{
    Fixture f;
    // OnMutate changes Reference0 inside the dictionary, but the next request's own Reference0 is
    // what that request sees.
    EXPECT_EQ(f.Ask("Event: OnMutate\r\nReference0: given\r\n"), Sentence("changed"));
    EXPECT_EQ(f.Ask("Event: OnEcho\r\nReference0: given\r\n"), Sentence("[given|]"));
}

TEST(TovaniShiori, RandomTalkOnEveryNthTick)
{
    Fixture f;
    const std::string tick = "Event: OnSecondChange\r\nReference0: 0\r\nReference1: 0\r\nReference2: 0\r\n";
    // With an interval of 3, ticks 3, 6 and 9 talk and the rest give no content.
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(f.Ask(tick), n % 3 == 0 ? Sentence("talk") : ShioriNoContentAnswer()) << n;

    // An interval of 0 never talks.
    Fixture never("talk.random : talk\nconfig.talkinterval : 0\n");
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(never.Ask(tick), ShioriNoContentAnswer()) << n;
}

TEST(TovaniShiori, TalkIntervalChangedByTheDictionaryCounts)
{
    Fixture f("talk.random : talk\nconfig.talkinterval : 3\n"
              "event.OnFaster : $(set config.talkinterval 1)\nevent.OnNever : $(set config.talkinterval 0)\n"
              "event.OnCleared : $(clear config.talkinterval)\n");
    // The interval is read at each tick. Traced: two silent ticks at 3, then talk at every tick at
    // 1, none at 0, talk again at 1, and none once the key is cleared.
    const std::string tick = "Event: OnSecondChange\r\nReference0: 0\r\n";
    EXPECT_EQ(f.Ask(tick), ShioriNoContentAnswer());
    EXPECT_EQ(f.Ask(tick), ShioriNoContentAnswer());
    f.Ask("Event: OnFaster\r\n");
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(f.Ask(tick), Sentence("talk")) << n;
    f.Ask("Event: OnNever\r\n");
    EXPECT_EQ(f.Ask(tick), ShioriNoContentAnswer());
    f.Ask("Event: OnFaster\r\n");
    EXPECT_EQ(f.Ask(tick), Sentence("talk"));
    f.Ask("Event: OnCleared\r\n");
    EXPECT_EQ(f.Ask(tick), ShioriNoContentAnswer());

    // An interval that is worked out when it is read is read anew at every tick.
    Fixture counted("talk.random : talk\nconfig.talkinterval : ${system.Reference0}\n");
    // Traced: talk at interval 1, none at 0, then one silent tick and one talk at interval 2.
    EXPECT_EQ(counted.Ask("Event: OnSecondChange\r\nReference0: 1\r\n"), Sentence("talk"));
    EXPECT_EQ(counted.Ask("Event: OnSecondChange\r\nReference0: 0\r\n"), ShioriNoContentAnswer());
    EXPECT_EQ(counted.Ask("Event: OnSecondChange\r\nReference0: 2\r\n"), ShioriNoContentAnswer());
    EXPECT_EQ(counted.Ask("Event: OnSecondChange\r\nReference0: 2\r\n"), Sentence("talk"));
}

TEST(TovaniShiori, BrokenDictionaryLineIsNamedAtBoot)
{
    Fixture f("event.OnBoot : boot\nevent.OnClose : bye\nthis line has no colon\nevent.OnLater : later\n");
    const std::string boot = f.Ask("Event: OnBoot\r\n");
    EXPECT_NE(boot.find("fixture.txt"), std::string::npos) << boot;
    EXPECT_NE(boot.find(" 3 "), std::string::npos) << boot;
    EXPECT_EQ(f.Ask("Event: OnClose\r\n"), Sentence("bye"));
    EXPECT_EQ(f.Ask("Event: OnLater\r\n"), ShioriNoContentAnswer());
}

TEST(TovaniShiori, MissingIniStillAnswers)
{
    // With no vaneth.ini, fixture.txt sits in the folder but is not loaded, so the double click
    // gets no content.
    Fixture f(std::string(kFixture, sizeof kFixture - 1), "");
    const std::string boot = f.Ask("Event: OnBoot\r\n");
    EXPECT_NE(boot.find("vaneth.ini"), std::string::npos) << boot;
    EXPECT_EQ(f.Ask("Event: OnMouseDoubleClick\r\n"), ShioriNoContentAnswer());

    // A module that was never given a folder answers with no content rather than a bad request.
    TovaniShiori unloaded;
    EXPECT_EQ(unloaded.Request("GET Sentence SHIORI/2.2\r\nEvent: OnClose\r\n\r\n"), ShioriNoContentAnswer());
}

TEST(TovaniShiori, GarbageIsABadRequest)
{
    Fixture f;
    // Bad inputs include a missing, malformed or non-SHIORI version, a doubled space, a header
    // without ": " or without a name, a NUL or bare CR in a value, an unknown method, and a run of
    // 0xff bytes.
    const std::string bad[] = {
        "",
        "\r\n\r\n",
        "hello",
        "GET Sentence\r\n\r\n",
        "GET Sentence SHIORI/\r\n\r\n",
        "GET Sentence SHIORI/2.x\r\n\r\n",
        "GET Sentence SHIORI/2.\r\n\r\n",
        "GET  Sentence SHIORI/2.2\r\n\r\n",
        "GET Sentence HTTP/1.1\r\n\r\n",
        "GET Sentence SHIORI/2.2\r\nEvent OnBoot\r\n\r\n",
        "GET Sentence SHIORI/2.2\r\n: OnBoot\r\n\r\n",
        std::string("GET Sentence SHIORI/2.2\r\nEvent: On\0Boot\r\n\r\n", 43),
        "GET Sentence SHIORI/2.2\r\nEvent: On\rBoot\r\n\r\n",
        "FETCH Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n",
        std::string(10000, '\xff'),
    };
    for (const std::string& request : bad)
        EXPECT_EQ(f.module.Request(request), ShioriBadRequestAnswer()) << request;
    // Bytes after the closing empty line (a C string's terminator) are no part of the request.
    EXPECT_EQ(f.module.Request(std::string("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n\0", 43)), Sentence("boot"));
    // A lone LF ends a line too.
    EXPECT_EQ(f.module.Request("GET Sentence SHIORI/2.2\nEvent: OnBoot\n\n"), Sentence("boot"));
}

TEST(TovaniShiori, LongReferencesAndSentencesAreAnswered)
{
    // 40000 two-byte pairs make 80000 bytes.
    const std::string wide(70000, 'x');
    std::string doubled;
    for (int i = 0; i < 40000; ++i)
        doubled += "\x82\xa0";
    Fixture f(std::string(kFixture, sizeof kFixture - 1) + "event.OnLong : " + doubled + "\n");

    const std::string reference(8192, 'r');
    EXPECT_EQ(f.Ask("Event: OnEcho\r\nReference0: " + reference + "\r\n"), Sentence("[" + reference + "|]"));
    const std::string answer = f.Ask("Event: OnEcho\r\nReference0: " + wide + "\r\n");
    // The value is cut to kMaxValue bytes: "[" plus kMaxValue - 1 x's, so the closing "|]" is
    // lost.
    EXPECT_EQ(answer, Sentence("[" + wide.substr(0, TovaniShiori::kMaxValue - 1)));
    // Cut between two characters, never inside one.
    EXPECT_EQ(f.Ask("Event: OnLong\r\n"), Sentence(doubled.substr(0, TovaniShiori::kMaxValue)));
    // Cutting "a" plus a pair at 2 would split the pair, so only "a" is kept. At 3 the pair fits
    // whole.
    EXPECT_EQ(CutAtCharacter("a\x82\xa0", 2), "a");
    EXPECT_EQ(CutAtCharacter("a\x82\xa0", 3), "a\x82\xa0");
}
