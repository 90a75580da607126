/*
 * Checks how tmainformsettings writes and reads its file through tprofiler: the order of keys,
 * defaults for missing keys, clamping of unusable values, the choice of ghost with its
 * "lastletter" crash marker, and password protection. fakeprotector counts calls to Protect and
 * can be told to refuse them. It opens only values that begin with 'S', so protected, plain and
 * unopenable passwords can be told apart. Changed moves every field off its default, and
 * ExpectSame compares every saved field, so a round trip that drops or alters one fails. The
 * folder and ghost-menu callbacks given to ReadSettings decide which ghost a start takes.
 */
#include "host/settings/mainformsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/tprofiler.h"
#include "host/settings/passwordprotector.h"
#include "tests/common/testfolder.h"

namespace {

using testing_support::TestFolder;

// A reversible stand-in for the system's protection; it refuses what it did not seal.
class fakeprotector : public tpasswordprotector {
public:
    bool Protect(const std::string& plain, std::string& sealed) override
    {
        // The call is counted before the refuse check, so refused attempts count too.
        ++protects;
        if (refuse)
            return false;
        // The leading 'S' marks the value as sealed. Each following byte is the plain byte XORed
        // with a fixed mask, so "ab" seals to 'S' plus two masked bytes and no plain text appears
        // in the file.
        sealed = "S";
        for (char c : plain)
            sealed += static_cast<char>(c ^ 0x5A);
        return true;
    }
    bool Unprotect(const std::string& sealed, std::string& plain) override
    {
        // An empty value, or one without the leading 'S', is refused. This is how a password
        // sealed elsewhere fails to open.
        if (sealed.empty() || sealed[0] != 'S')
            return false;
        plain.clear();
        for (size_t i = 1; i < sealed.size(); ++i)
            plain += static_cast<char>(sealed[i] ^ 0x5A);
        return true;
    }
    // protects lets a test check how many passwords a save protected afresh. refuse makes Protect
    // fail without touching sealed.
    int protects = 0;
    bool refuse = false;
};

bool AnyGhost(const std::string&) { return true; }
// The ghost menu lists none: only the tests of the start's fallback give one.
std::string NoMenuGhost() { return std::string(); }

// Returns the key of each CRLF-separated line in file order: the text before the first comma, or
// the whole line when it has none.
std::vector<std::string> KeysOf(const std::string& text)
{
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        keys.push_back(line.substr(0, line.find(',')));
        start = end + 2;
    }
    return keys;
}

// Account 2 has an empty proxy password and account 3 is the only one with mailservermode 1. Proxy
// passwords carry two high bytes, so protection must keep non-ASCII bytes. Negative values in
// desktopbottom and autochangeinterval check signed numbers.
tmainformsettings Changed()
{
    tmainformsettings s;
    s.languagefilename = "usa.lcl";
    s.closemessageinterval = 5000;
    s.fademethod = 2;
    s.statevisible = false;
    s.leavebackupfile = true;
    s.againstmove = true;
    s.againstniseshiori = true;
    s.currentproxyid = 7;
    s.proxyenabled = true;
    for (int n = 0; n < tmainformsettings::AccountCount; ++n) {
        const std::string k = std::to_string(n);
        s.proxyusername[n] = "pu" + k;
        s.proxypassword[n] = n == 2 ? std::string() : "pp\x82\xa0" + k;
        s.proxyhost[n] = "proxy" + k + ":8080";
        s.mailhost[n] = "mail" + k;
        s.mailusername[n] = "mu" + k;
        s.mailpassword[n] = "mp" + k;
        s.mailservermode[n] = n == 3 ? 1 : 0;
    }
    s.sntphost = "time.example";
    s.currentmailid = 3;
    s.mailautocheck = true;
    s.ghostname = "ghost\\other";
    s.newssitecounter = 4;
    s.newssiteautocheck = false;
    s.autoclose = false;
    s.activateontalk = true;
    s.messagespeed = 30;
    s.browserfilename = "C:\\browser\\b.exe";
    s.developui = true;
    s.autocheckinnightonly = true;
    s.headlineautocheckinterval = 30;
    s.mailautocheckinterval = 5;
    s.desktopbottom = -50;
    s.fastheadline = true;
    s.autochange = true;
    s.autochangeinterval = -1;
    return s;
}

// lastletter is left out because its saved value depends on the kind of save, so the tests check
// it on its own.
void ExpectSame(const tmainformsettings& a, const tmainformsettings& b)
{
    EXPECT_EQ(a.languagefilename, b.languagefilename);
    EXPECT_EQ(a.closemessageinterval, b.closemessageinterval);
    EXPECT_EQ(a.fademethod, b.fademethod);
    EXPECT_EQ(a.statevisible, b.statevisible);
    EXPECT_EQ(a.leavebackupfile, b.leavebackupfile);
    EXPECT_EQ(a.againstmove, b.againstmove);
    EXPECT_EQ(a.againstniseshiori, b.againstniseshiori);
    EXPECT_EQ(a.currentproxyid, b.currentproxyid);
    EXPECT_EQ(a.proxyenabled, b.proxyenabled);
    EXPECT_EQ(a.proxyusername, b.proxyusername);
    EXPECT_EQ(a.proxypassword, b.proxypassword);
    EXPECT_EQ(a.proxyhost, b.proxyhost);
    EXPECT_EQ(a.sntphost, b.sntphost);
    EXPECT_EQ(a.currentmailid, b.currentmailid);
    EXPECT_EQ(a.mailhost, b.mailhost);
    EXPECT_EQ(a.mailusername, b.mailusername);
    EXPECT_EQ(a.mailpassword, b.mailpassword);
    EXPECT_EQ(a.mailservermode, b.mailservermode);
    EXPECT_EQ(a.mailautocheck, b.mailautocheck);
    EXPECT_EQ(a.ghostname, b.ghostname);
    EXPECT_EQ(a.newssitecounter, b.newssitecounter);
    EXPECT_EQ(a.newssiteautocheck, b.newssiteautocheck);
    EXPECT_EQ(a.autoclose, b.autoclose);
    EXPECT_EQ(a.activateontalk, b.activateontalk);
    EXPECT_EQ(a.messagespeed, b.messagespeed);
    EXPECT_EQ(a.browserfilename, b.browserfilename);
    EXPECT_EQ(a.developui, b.developui);
    EXPECT_EQ(a.autocheckinnightonly, b.autocheckinnightonly);
    EXPECT_EQ(a.headlineautocheckinterval, b.headlineautocheckinterval);
    EXPECT_EQ(a.mailautocheckinterval, b.mailautocheckinterval);
    EXPECT_EQ(a.desktopbottom, b.desktopbottom);
    EXPECT_EQ(a.fastheadline, b.fastheadline);
    EXPECT_EQ(a.autochange, b.autochange);
    EXPECT_EQ(a.autochangeinterval, b.autochangeinterval);
}

TEST(MainformSettings, EveryKeyWrittenInOrderAndReadBackUnchanged)
{
    TestFolder dir;
    fakeprotector protector;
    tmainformsettings written = Changed();
    {
        tprofiler profile(dir.File("mainform.txt"));
        written.WriteSettings(profile, protector, true);
    }
    const std::string text = dir.Read("mainform.txt");

    // Each write puts its line first: the file lists the keys in the reverse of the saving order.
    std::vector<std::string> expected = {"languagefilename", "closemessageinterval", "fademethod", "statevisible",
        "leavebackupfile", "againstmove", "againstniseshiori", "currentproxyid", "proxyenabled"};
    // Account keys carry the account index, from 0 to 7, e.g. proxyusername0, proxypassword0,
    // proxyhost0, then proxyusername1.
    for (int n = 0; n < 8; ++n)
        for (const char* k : {"proxyusername", "proxypassword", "proxyhost"})
            expected.push_back(k + std::to_string(n));
    expected.push_back("sntphost");
    expected.push_back("currentmailid");
    for (int n = 0; n < 8; ++n)
        for (const char* k : {"mailhost", "mailusername", "mailpassword", "mailservermode"})
            expected.push_back(k + std::to_string(n));
    for (const char* k : {"mailautocheck", "autoclose", "activateontalk", "ghostname", "lastletter",
             "newssitecounter", "newssiteautocheck", "messagespeed", "browserfilename", "developui",
             "autocheckinnightonly", "headlineautocheckinterval", "mailautocheckinterval", "desktopbottom",
             "fastheadline", "autochange", "autochangeinterval"})
        expected.push_back(k);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(KeysOf(text), expected);
    // A final save writes the configured ghost, and its "lastletter" is 0.
    EXPECT_NE(text.find("ghostname,ghost\\other\r\n"), std::string::npos);
    EXPECT_NE(text.find("lastletter,0\r\n"), std::string::npos);
    EXPECT_NE(text.find("mailservermode3,1\r\n"), std::string::npos);
    EXPECT_NE(text.find("proxypassword2,\r\n"), std::string::npos);  // an empty password stays empty
    // No password is in the file in the clear.
    for (int n = 0; n < 8; ++n) {
        // Neither the mail nor the proxy passwords appear in the file in plain form.
        EXPECT_EQ(text.find("mp" + std::to_string(n)), std::string::npos);
        EXPECT_EQ(text.find("pp\x82\xa0" + std::to_string(n)), std::string::npos);
    }

    tmainformsettings read;
    tprofiler profile(dir.File("mainform.txt"));
    // Reading with the same protector gives every field back unchanged, passwords included.
    ASSERT_TRUE(read.ReadSettings(profile, protector, AnyGhost, NoMenuGhost));
    ExpectSame(read, written);
    EXPECT_FALSE(read.lastletter);
}

TEST(MainformSettings, MissingKeysGiveDefaults)
{
    TestFolder dir;
    fakeprotector protector;
    // The file was never written, so every field read over Changed must return to its default. The
    // default ghost is "ghost\\tovani".
    tmainformsettings read = Changed();
    tprofiler profile(dir.File("mainform.txt"));
    ASSERT_TRUE(read.ReadSettings(profile, protector, AnyGhost, NoMenuGhost));
    ExpectSame(read, tmainformsettings());
    EXPECT_EQ(read.languagefilename, "");
    EXPECT_EQ(read.sntphost, tmainformsettings::DefaultSntpHost);
    EXPECT_EQ(read.ghostname, "ghost\\tovani");
    EXPECT_FALSE(read.lastletter);
    EXPECT_FALSE(profile.Changed());  // reading writes nothing
}

TEST(MainformSettings, ValuesTheProgramCannotUseAreClamped)
{
    // A pointer to a member lets one table check many integer fields.
    struct Case {
        const char* line;
        int32_t tmainformsettings::*field;
        int32_t expected;
    };
    // Account ids outside 0..7 become 0. A messagespeed of 0 or less, or text, becomes 50, and one
    // above 65535 is clamped to 65535. A closemessageinterval of 0 or less becomes 16000, and a
    // negative newssitecounter becomes 0. The interval fields and desktopbottom clamp to ±1000000.
    const Case cases[] = {
        {"currentproxyid,8", &tmainformsettings::currentproxyid, 0},
        {"currentproxyid,-1", &tmainformsettings::currentproxyid, 0},
        {"currentproxyid,7", &tmainformsettings::currentproxyid, 7},
        {"currentmailid,9", &tmainformsettings::currentmailid, 0},
        {"currentmailid,-3", &tmainformsettings::currentmailid, 0},
        {"messagespeed,0", &tmainformsettings::messagespeed, 50},
        {"messagespeed,-20", &tmainformsettings::messagespeed, 50},
        {"messagespeed,1", &tmainformsettings::messagespeed, 1},
        {"messagespeed,2000000000", &tmainformsettings::messagespeed, 65535},
        {"messagespeed,fast", &tmainformsettings::messagespeed, 50},
        {"closemessageinterval,0", &tmainformsettings::closemessageinterval, 16000},
        {"closemessageinterval,-5", &tmainformsettings::closemessageinterval, 16000},
        {"closemessageinterval,2000", &tmainformsettings::closemessageinterval, 2000},
        {"newssitecounter,-4", &tmainformsettings::newssitecounter, 0},
        {"mailautocheckinterval,2147483647", &tmainformsettings::mailautocheckinterval, 1000000},
        {"mailautocheckinterval,-2147483648", &tmainformsettings::mailautocheckinterval, -1000000},
        {"mailautocheckinterval,0", &tmainformsettings::mailautocheckinterval, 0},
        {"headlineautocheckinterval,2147483647", &tmainformsettings::headlineautocheckinterval, 1000000},
        {"autochangeinterval,-1", &tmainformsettings::autochangeinterval, -1},
        {"desktopbottom,-2147483648", &tmainformsettings::desktopbottom, -1000000},
        {"desktopbottom,700", &tmainformsettings::desktopbottom, 700},
        {"fademethod,3", &tmainformsettings::fademethod, 3},
    };
    fakeprotector protector;
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so its line is the only key in the file.
        TestFolder dir;
        dir.Write("mainform.txt", std::string(c.line) + "\r\n");
        tprofiler profile(dir.File("mainform.txt"));
        tmainformsettings s;
        ASSERT_TRUE(s.ReadSettings(profile, protector, AnyGhost, NoMenuGhost));
        EXPECT_EQ(s.*c.field, c.expected) << c.line;
    }

    TestFolder dir;
    // Mode 2 and mode 257 both read as 0, so 257 is not cut down to a byte's 1. Only 1 survives.
    dir.Write("mainform.txt", "mailservermode3,1\r\nmailservermode4,2\r\nmailservermode5,257\r\nsntphost,\r\n"
                              "languagefilename,..\\..\\secret.txt\r\n");
    tprofiler profile(dir.File("mainform.txt"));
    tmainformsettings s;
    ASSERT_TRUE(s.ReadSettings(profile, protector, AnyGhost, NoMenuGhost));
    const std::array<uint8_t, 8> modes = {0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(s.mailservermode, modes);
    EXPECT_EQ(s.sntphost, tmainformsettings::DefaultSntpHost);  // stored empty: the default
    EXPECT_EQ(s.languagefilename, "");  // a name leading out of the language folder
}

TEST(MainformSettings, GhostAndCrashMarker)
{
    struct Case {
        const char* file;
        std::set<std::string> folders;
        bool ok;
        const char* ghost;
        bool lastletter;
        // The first ghost of the ghost menu ("" when it lists none).
        const char* menufirst = "";
    };
    // ok is false only when neither the named ghost, the default ghost nor the menu's first ghost
    // gives a usable folder.
    const Case cases[] = {
        // A configured ghost that exists: "lastletter" is not even read.
        {"ghostname,ghost\\other\r\nlastletter,1\r\n", {"ghost\\other", "ghost\\tovani"}, true, "ghost\\other", false},
        // Its folder was deleted: the default ghost, which alone is told "lastletter".
        {"ghostname,ghost\\gone\r\nlastletter,1\r\n", {"ghost\\tovani"}, true, "ghost\\tovani", true},
        {"ghostname,ghost\\tovani\r\nlastletter,1\r\n", {"ghost\\tovani"}, true, "ghost\\tovani", true},
        {"lastletter,0\r\n", {"ghost\\tovani"}, true, "ghost\\tovani", false},
        // A name that leads out of the program folder counts as missing.
        {"ghostname,..\\elsewhere\r\n", {"..\\elsewhere", "ghost\\tovani"}, true, "ghost\\tovani", false},
        {"ghostname,C:\\elsewhere\r\n", {"C:\\elsewhere", "ghost\\tovani"}, true, "ghost\\tovani", false},
        // No ghost folder at all.
        {"ghostname,ghost\\gone\r\n", {}, false, "ghost\\tovani", false},
        // Without the default ghost the configured one runs and is told of its unclean end.
        {"ghostname,ghost\\other\r\nlastletter,1\r\n", {"ghost\\other"}, true, "ghost\\other", true},
        {"ghostname,ghost\\other\r\nlastletter,0\r\n", {"ghost\\other"}, true, "ghost\\other", false},
        // No ghost named, or one that is gone, and no default ghost: the menu's first ghost runs,
        // untold of an end that was another ghost's.
        {"ghostname,ghost\\tovani\r\nlastletter,1\r\n", {"ghost\\other"}, true, "ghost\\other", false, "ghost\\other"},
        {"\x89PNG\x1a\n\x01\xff\xfe\x83\x5c", {"ghost\\other"}, true, "ghost\\other", false, "ghost\\other"},
        {"ghostname,ghost\\tov", {"ghost\\other"}, true, "ghost\\other", false, "ghost\\other"},
        {"", {"ghost\\other"}, true, "ghost\\other", false, "ghost\\other"},
        // A named ghost that exists still wins over the menu's first.
        {"ghostname,ghost\\other\r\n", {"ghost\\first", "ghost\\other"}, true, "ghost\\other", false, "ghost\\first"},
        // A menu entry that is no folder, or leads outside, is not taken.
        {"", {}, false, "ghost\\tovani", false, "ghost\\gone"},
        {"", {"..\\elsewhere"}, false, "ghost\\tovani", false, "..\\elsewhere"},
    };
    fakeprotector protector;
    for (const Case& c : cases) {
        TestFolder dir;
        dir.Write("mainform.txt", c.file);
        tprofiler profile(dir.File("mainform.txt"));
        tmainformsettings s;
        // The folder callback answers from the case's set, and the menu callback returns the
        // case's first menu ghost.
        const bool ok = s.ReadSettings(
            profile, protector, [&](const std::string& name) { return c.folders.count(name) != 0; },
            [&] { return std::string(c.menufirst); });
        EXPECT_EQ(ok, c.ok) << c.file;
        EXPECT_EQ(s.ghostname, c.ghost) << c.file;
        EXPECT_EQ(s.lastletter, c.lastletter) << c.file;
    }
}

TEST(MainformSettings, CrashMarkerIsOnDiskUntilTheFinalSave)
{
    TestFolder dir;
    fakeprotector protector;
    tmainformsettings s = Changed();
    tprofiler profile(dir.File("mainform.txt"));
    // The marker names the default ghost with "lastletter" 1, and it is on disk without a Flush.
    s.WriteCrashMarker(profile);
    std::string text = dir.Read("mainform.txt");
    EXPECT_NE(text.find("ghostname,ghost\\tovani\r\n"), std::string::npos);
    EXPECT_NE(text.find("lastletter,1\r\n"), std::string::npos);

    // A save while the host runs (the settings dialog) keeps the marker.
    s.WriteSettings(profile, protector, false);
    // Unlike the marker, a settings save is read only after Flush.
    profile.Flush();
    text = dir.Read("mainform.txt");
    EXPECT_NE(text.find("ghostname,ghost\\tovani\r\n"), std::string::npos);
    EXPECT_NE(text.find("lastletter,1\r\n"), std::string::npos);

    // Only the final save writes the configured ghost back and sets "lastletter" to 0.
    s.WriteSettings(profile, protector, true);
    profile.Flush();
    text = dir.Read("mainform.txt");
    EXPECT_NE(text.find("ghostname,ghost\\other\r\n"), std::string::npos);
    EXPECT_NE(text.find("lastletter,0\r\n"), std::string::npos);
}

// Without the default ghost's folder the marker names the ghost that runs: an unclean end then
// leaves a file the next start can use, and that start is told "lastletter".
TEST(MainformSettings, CrashMarkerWithoutTheDefaultGhostNamesTheGhostThatRuns)
{
    TestFolder dir;
    fakeprotector protector;
    // ghost\\tovani is absent from exists, so the default ghost cannot run.
    dir.Write("mainform.txt", "ghostname,ghost\\other\r\nlastletter,0\r\n");
    const auto exists = [](const std::string& name) { return name == "ghost\\other"; };
    {
        tprofiler profile(dir.File("mainform.txt"));
        tmainformsettings s;
        ASSERT_TRUE(s.ReadSettings(profile, protector, exists, NoMenuGhost));
        s.WriteCrashMarker(profile);
        std::string text = dir.Read("mainform.txt");
        EXPECT_NE(text.find("ghostname,ghost\\other\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("lastletter,1\r\n"), std::string::npos) << text;
        // A save while the host runs keeps that marker too.
        s.WriteSettings(profile, protector, false);
        profile.Flush();
        text = dir.Read("mainform.txt");
        EXPECT_NE(text.find("ghostname,ghost\\other\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("lastletter,1\r\n"), std::string::npos) << text;
    }
    // A new start reads the marker left behind: the running ghost with "lastletter" set.
    tprofiler profile(dir.File("mainform.txt"));
    tmainformsettings again;
    ASSERT_TRUE(again.ReadSettings(profile, protector, exists, NoMenuGhost));
    EXPECT_EQ(again.ghostname, "ghost\\other");
    EXPECT_TRUE(again.lastletter);
}

// The menu's first ghost, taken for a damaged file, is named by no save until its module has
// loaded: a start that ends (or is killed) before leaves a file that falls back again.
TEST(MainformSettings, AFallbackGhostIsNamedOnlyOnceItHasStarted)
{
    TestFolder dir;
    fakeprotector protector;
    // The file is cut off mid-line and names no existing folder, so the ghost menu's first entry
    // is taken.
    dir.Write("mainform.txt", "ghostname,ghost\\tov");
    const auto exists = [](const std::string& name) { return name == "ghost\\aaa"; };
    tprofiler profile(dir.File("mainform.txt"));
    tmainformsettings s;
    ASSERT_TRUE(s.ReadSettings(profile, protector, exists, [] { return std::string("ghost\\aaa"); }));
    EXPECT_EQ(s.ghostname, "ghost\\aaa");
    // The fallback stays unproven until FallbackGhostStarted is called.
    EXPECT_TRUE(s.FallbackGhostUnproven());
    s.WriteCrashMarker(profile);
    // While it is unproven, neither the marker nor a final save writes its name, so a start that
    // ends early falls back again.
    EXPECT_EQ(dir.Read("mainform.txt").find("ghost\\aaa"), std::string::npos) << dir.Read("mainform.txt");
    s.WriteSettings(profile, protector, true);
    profile.Flush();
    EXPECT_EQ(dir.Read("mainform.txt").find("ghost\\aaa"), std::string::npos) << dir.Read("mainform.txt");

    // Once started, both the marker and the final save name it.
    s.FallbackGhostStarted();
    s.WriteCrashMarker(profile);
    EXPECT_NE(dir.Read("mainform.txt").find("ghostname,ghost\\aaa\r\n"), std::string::npos) << dir.Read("mainform.txt");
    s.WriteSettings(profile, protector, true);
    profile.Flush();
    EXPECT_NE(dir.Read("mainform.txt").find("ghostname,ghost\\aaa\r\n"), std::string::npos) << dir.Read("mainform.txt");
}

TEST(MainformSettings, PasswordsAreStoredProtected)
{
    TestFolder dir;
    fakeprotector protector;
    // An older file: plain passwords, one of them protected by someone this user is not.
    const std::string foreign = SealedPasswordText("Xnot-ours");
    dir.Write("mainform.txt", "mailpassword0,plain-old\r\nproxypassword1,plain-proxy\r\nmailpassword5," + foreign +
                                  "\r\nproxypassword0,protected:zz\r\n");
    tmainformsettings s;
    {
        tprofiler profile(dir.File("mainform.txt"));
        ASSERT_TRUE(s.ReadSettings(profile, protector, AnyGhost, NoMenuGhost));
    }
    EXPECT_EQ(s.mailpassword[0], "plain-old");
    EXPECT_EQ(s.proxypassword[1], "plain-proxy");
    EXPECT_EQ(s.mailpassword[5], "");  // cannot be opened
    // This text does not parse as sealed text (SealedText shows that such forms are rejected), so
    // it is taken as an old plain password.
    EXPECT_EQ(s.proxypassword[0], "protected:zz");  // not the protected form: an old plain value
    {
        tprofiler profile(dir.File("mainform.txt"));
        s.WriteSettings(profile, protector, true);
    }
    const std::string text = dir.Read("mainform.txt");
    EXPECT_EQ(text.find("plain-old"), std::string::npos);
    EXPECT_EQ(text.find("plain-proxy"), std::string::npos);
    EXPECT_NE(text.find("mailpassword5," + foreign + "\r\n"), std::string::npos);  // kept as found

    tmainformsettings again;
    {
        tprofiler profile(dir.File("mainform.txt"));
        ASSERT_TRUE(again.ReadSettings(profile, protector, AnyGhost, NoMenuGhost));
    }
    EXPECT_EQ(again.mailpassword[0], "plain-old");
    EXPECT_EQ(again.proxypassword[1], "plain-proxy");
    EXPECT_EQ(again.proxypassword[0], "protected:zz");

    // Unchanged passwords are written back as they are; a changed one is protected afresh; one
    // that cannot be protected is never written in the clear.
    protector.protects = 0;
    again.mailpassword[0] = "n3w-pass";
    {
        tprofiler profile(dir.File("mainform.txt"));
        again.WriteSettings(profile, protector, true);
        EXPECT_EQ(protector.protects, 1);
        // Once Protect refuses, the new mail password of account 1 is saved empty rather than in
        // plain form.
        protector.refuse = true;
        again.mailpassword[1] = "refused-pass";
        again.WriteSettings(profile, protector, true);
    }
    const std::string last = dir.Read("mainform.txt");
    EXPECT_EQ(last.find("refused-pass"), std::string::npos);
    EXPECT_NE(last.find("mailpassword1,\r\n"), std::string::npos);
    EXPECT_EQ(last.find("n3w-pass"), std::string::npos);
}

TEST(MainformSettings, SealedText)
{
    std::string sealed;
    // The text form round-trips any bytes, including zero and 0xFF.
    EXPECT_TRUE(ParseSealedPasswordText(SealedPasswordText(std::string("\x00\xff\x10", 3)), sealed));
    EXPECT_EQ(sealed, std::string("\x00\xff\x10", 3));
    // Each of these is rejected, whether it lacks the prefix, has the wrong case or carries bad
    // digits.
    for (const char* text : {"", "protected:", "protected:abc", "protected:0g", "Protected:00", "secret"})
        EXPECT_FALSE(ParseSealedPasswordText(text, sealed)) << text;
}

#ifdef _WIN32
// Windows only: the system protector's sealed form must not contain the plain text, and it must
// open to the same bytes, both directly and after passing through the settings text form.
TEST(MainformSettings, SystemProtectionRoundTrip)
{
    tpasswordprotector& system = SystemPasswordProtector();
    const std::string plain = "pass\x82\xa0word";
    std::string sealed, opened;
    ASSERT_TRUE(system.Protect(plain, sealed));
    EXPECT_EQ(sealed.find(plain), std::string::npos);
    ASSERT_TRUE(system.Unprotect(sealed, opened));
    EXPECT_EQ(opened, plain);
    // The sealed text in a settings file opens to the same password.
    std::string parsed;
    ASSERT_TRUE(ParseSealedPasswordText(SealedPasswordText(sealed), parsed));
    ASSERT_TRUE(system.Unprotect(parsed, opened));
    EXPECT_EQ(opened, plain);
}
#endif

}  // namespace
