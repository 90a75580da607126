/*
 * Checks the model behind the settings dialog: how typed numbers are parsed, how dialog values
 * pass through StoreConfigValues into a saved file and back through ReadSettings, which saved keys
 * an OK changes, and how account list entries read. Saved writes a settings object through
 * tprofiler with a reversing protector and splits the result into a key-to-value map. ChangedKeys
 * compares two such maps, so a test can name exactly the keys a store touched. Accounts fills
 * every account with user names and passwords containing "secret", but gives hosts to even
 * accounts only.
 */
#include "host/settings/configmodel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "foundation/tprofiler.h"
#include "host/settings/passwordprotector.h"
#include "tests/common/testfolder.h"

namespace {

using testing_support::TestFolder;

// Seals by reversing: enough to tell a sealed value from a plain one.
class reversingprotector : public tpasswordprotector {
public:
    // Protect stores the reversed text and always succeeds, so a sealed value differs from the
    // plain one. Unprotect reverses it back, so values round-trip unchanged.
    bool Protect(const std::string& plain, std::string& sealed) override
    {
        sealed.assign(plain.rbegin(), plain.rend());
        return true;
    }
    bool Unprotect(const std::string& sealed, std::string& plain) override
    {
        plain.assign(sealed.rbegin(), sealed.rend());
        return true;
    }
};

// Every ghost is reported to exist, so a stored ghost name is never replaced by a fallback while
// reading.
bool AnyGhost(const std::string&) { return true; }
// The ghost menu lists none: only the tests of the start's fallback give one.
std::string NoMenuGhost() { return std::string(); }

// The settings as the file holds them: key to value.
std::map<std::string, std::string> Saved(tmainformsettings& settings)
{
    // Each call uses a fresh folder. The profile is destroyed at the end of the inner scope before
    // the file is read, and the read relies on that order to see the written keys.
    TestFolder dir("configmodel");
    reversingprotector protector;
    {
        tprofiler profile(dir.File("mainform.txt"));
        settings.WriteSettings(profile, protector, true);
    }
    std::map<std::string, std::string> keys;
    const std::string text = dir.Read("mainform.txt");
    size_t start = 0;
    // Splits on CRLF and keys each line by the text before its first comma; a line with no comma
    // maps to an empty value. After the last line, start passes the end of the text and the loop
    // stops.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t comma = line.find(',');
        keys[line.substr(0, comma)] = comma == std::string::npos ? std::string() : line.substr(comma + 1);
        start = end + 2;
    }
    return keys;
}

std::set<std::string> ChangedKeys(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b)
{
    // Collects keys whose values differ or that appear in only one map. For a = {x:1, y:2} and b =
    // {x:1, y:3, z:0}, it gives {y, z}.
    std::set<std::string> changed;
    for (const auto& [key, value] : a) {
        const auto it = b.find(key);
        if (it == b.end() || it->second != value)
            changed.insert(key);
    }
    for (const auto& [key, value] : b)
        if (!a.count(key))
            changed.insert(key);
    return changed;
}

tmainformsettings Accounts()
{
    tmainformsettings s;
    // Odd accounts get an empty host, so their list entries fall back to numbered names. Account 3
    // shows "Proxy 3.", while account 0 shows "proxy0:8080".
    for (int n = 0; n < tmainformsettings::AccountCount; ++n) {
        const std::string k = std::to_string(n);
        s.proxyhost[n] = n % 2 ? std::string() : "proxy" + k + ":8080";
        s.proxyusername[n] = "pu" + k;
        s.proxypassword[n] = "proxysecret" + k;
        s.mailhost[n] = n % 2 ? std::string() : "pop" + k + ".example:110";
        s.mailusername[n] = "mu" + k;
        s.mailpassword[n] = "mailsecret" + k;
    }
    return s;
}

}  // namespace

// Each parser has its own value for text that is no number: headline 60, autochange -1, mail 19,
// bottom 0 and log 512. Headline values below 5 also give 60. Text beyond 32 bits gives the
// fallback, but a 32-bit number past the reader's limit is clamped to NumberLimit. A leading blank
// is accepted and a trailing one is not, and "$10" reads as hexadecimal 16.
TEST(ConfigModel, TypedNumbersGiveTheFieldsValueForNonNumbersThenTheReadersLimits)
{
    struct tcase {
        int32_t (*parse)(const std::string&);
        const char* text;
        int32_t expected;
        const char* what;
    };
    const tcase cases[] = {
        {TypedHeadlineInterval, "abc", 60, "headline: letters"},
        {TypedHeadlineInterval, "3", 60, "headline: 3 is too short"},
        {TypedHeadlineInterval, "4", 60, "headline: 4 is too short"},
        {TypedHeadlineInterval, "5", 5, "headline: 5 stays"},
        {TypedHeadlineInterval, "-20", 60, "headline: negative"},
        {TypedHeadlineInterval, "", 60, "headline: empty"},
        {TypedHeadlineInterval, "4294967296", 60, "headline: beyond 32 bits"},
        {TypedHeadlineInterval, "2147483647", tmainformsettings::NumberLimit, "headline: the reader's limit"},
        {TypedHeadlineInterval, " 90", 90, "headline: leading blanks"},
        {TypedHeadlineInterval, "90 ", 60, "headline: trailing blank is no number"},
        {TypedAutoChangeInterval, "x", -1, "autochange: letters"},
        {TypedAutoChangeInterval, "30", 30, "autochange: number"},
        {TypedAutoChangeInterval, "99999999999", -1, "autochange: beyond 32 bits"},
        {TypedAutoChangeInterval, "-2147483648", -tmainformsettings::NumberLimit, "autochange: lower limit"},
        {TypedMailCheckInterval, "x", 19, "mail: letters"},
        {TypedMailCheckInterval, "", 19, "mail: empty"},
        {TypedMailCheckInterval, "25", 25, "mail: number"},
        {TypedMailCheckInterval, "+7", 7, "mail: plus sign"},
        {TypedMailCheckInterval, "3000000", tmainformsettings::NumberLimit, "mail: upper limit"},
        {TypedDesktopBottom, "x", 0, "bottom: letters"},
        {TypedDesktopBottom, "-20", -20, "bottom: negative"},
        {TypedDesktopBottom, "$10", 16, "bottom: hexadecimal as the file reads it"},
        {TypedDesktopBottom, "1000001", tmainformsettings::NumberLimit, "bottom: limit"},
        {TypedLogLimit, "x", 512, "log: letters"},
        {TypedLogLimit, "100", 100, "log: number"},
        {TypedLogLimit, "-1", -1, "log: negative kept (no log)"},
        {TypedLogLimit, "12345678901", 512, "log: beyond 32 bits"},
    };
    for (const tcase& c : cases)
        EXPECT_EQ(c.parse(c.text), c.expected) << c.what;
}

TEST(ConfigModel, WhatOkStoresIsWhatTheNextStartReads)
{
    // The dialog values start from default settings. Each pass puts one text into all four number
    // fields at once.
    tconfigvalues v = ConfigValuesOf(tmainformsettings(), tserverswitches(), false);
    const char* const texts[] = {"abc", "3", "5", "", "-7", "2147483647", "99999999999", "$20"};
    for (const char* text : texts) {
        tmainformsettings s;
        tserverswitches server;
        bool tray = false;
        v.autochangeinterval = v.mailautocheckinterval = v.headlinecheckinterval = v.desktopbottom = text;
        v.sntphost = "";
        // The stored settings are then written and read back in separate profiler scopes. The read
        // values must equal what was stored, so a store may never keep a number that the start
        // would read differently.
        StoreConfigValues(v, s, server, tray);
        TestFolder dir("configmodel");
        reversingprotector protector;
        tmainformsettings read;
        {
            tprofiler profile(dir.File("mainform.txt"));
            s.WriteSettings(profile, protector, true);
        }
        {
            tprofiler profile(dir.File("mainform.txt"));
            ASSERT_TRUE(read.ReadSettings(profile, protector, AnyGhost, NoMenuGhost));
        }
        EXPECT_EQ(read.autochangeinterval, s.autochangeinterval) << text;
        EXPECT_EQ(read.mailautocheckinterval, s.mailautocheckinterval) << text;
        EXPECT_EQ(read.headlineautocheckinterval, s.headlineautocheckinterval) << text;
        EXPECT_EQ(read.desktopbottom, s.desktopbottom) << text;
        EXPECT_EQ(read.sntphost, s.sntphost) << text;
        EXPECT_EQ(s.sntphost, tmainformsettings::DefaultSntpHost) << "an empty time server is the default";
    }
}

TEST(ConfigModel, OkStoresOnlyTheValuesTheDialogStoresOnOk)
{
    // These fields are not on the dialog and are set away from their defaults. A store that reset
    // any of them would show up as a changed key.
    tmainformsettings before = Accounts();
    before.messagespeed = 33;
    before.currentproxyid = 2;
    before.currentmailid = 4;
    before.newssitecounter = 9;
    before.languagefilename = "usa.lcl";
    tserverswitches server;
    bool tray = false;

    // Unchanged values store nothing new.
    tmainformsettings same = before;
    // Storing the dialog's own values into a copy must leave every saved key unchanged.
    StoreConfigValues(ConfigValuesOf(before, server, tray), same, server, tray);
    EXPECT_TRUE(ChangedKeys(Saved(before), Saved(same)).empty());

    // Every value changed: exactly the keys of the dialog's OK change.
    tconfigvalues v = ConfigValuesOf(before, server, tray);
    v.closemessageinterval = 5000;
    v.autoclose = !v.autoclose;
    v.activateontalk = !v.activateontalk;
    v.autocheckinnightonly = !v.autocheckinnightonly;
    v.fastheadline = !v.fastheadline;
    v.autochange = !v.autochange;
    v.autochangeinterval = "15";
    v.fademethod = 2;
    v.desktopbottom = "12";
    // The SSTP switches and the log limit go into server, and alwaystrayiconinvisible goes into
    // tray. None of them adds a key to the saved settings.
    v.localsstpenabled = false;
    v.remotesstpenabled = false;
    v.serverloglimit = "40";
    v.proxyenabled = !v.proxyenabled;
    v.browserfilename = "C:\\b\\browser.exe";
    v.mailautocheck = !v.mailautocheck;
    v.mailautocheckinterval = "7";
    v.sntphost = "time.example";
    v.headlinesensor = !v.headlinesensor;
    v.headlinecheckinterval = "30";
    v.developui = !v.developui;
    v.againstniseshiori = !v.againstniseshiori;
    v.againstmove = !v.againstmove;
    v.alwaystrayiconinvisible = true;
    v.leavebackupfile = !v.leavebackupfile;
    v.stateinvisible = !v.stateinvisible;
    tmainformsettings after = before;
    StoreConfigValues(v, after, server, tray);
    // headlinesensor saves as "newssiteautocheck", and stateinvisible saves as the inverse
    // "statevisible". Keys of the untouched accounts and the counters are absent from the set.
    const std::set<std::string> expected = {"closemessageinterval", "autoclose", "activateontalk",
        "autocheckinnightonly", "fastheadline", "autochange", "autochangeinterval", "fademethod", "desktopbottom",
        "proxyenabled", "browserfilename", "mailautocheck", "mailautocheckinterval", "sntphost", "newssiteautocheck",
        "headlineautocheckinterval", "developui", "againstniseshiori", "againstmove", "leavebackupfile",
        "statevisible"};
    EXPECT_EQ(ChangedKeys(Saved(before), Saved(after)), expected);
    EXPECT_FALSE(server.localenabled);
    EXPECT_FALSE(server.remoteenabled);
    EXPECT_EQ(server.loglimit, 40);
    EXPECT_TRUE(tray);
    // stateinvisible was toggled from the default visible state, so the stored statevisible
    // becomes false.
    EXPECT_FALSE(after.statevisible);

    // A stored fade style the list does not offer (no item selected) stays.
    before.fademethod = 7;
    v = ConfigValuesOf(before, server, tray);
    // -1 is the value for no selected item. A fade style of 7, which the list does not show, must
    // survive the store.
    v.fademethod = -1;
    after = before;
    StoreConfigValues(v, after, server, tray);
    EXPECT_EQ(after.fademethod, 7);
}

TEST(ConfigModel, AccountEntriesShowTheHostOrTheNumberedNameAndNeverAPassword)
{
    tmainformsettings s = Accounts();
    // There is one entry per account, 8 of each kind.
    const std::vector<std::string> proxies = ProxyListEntries(s);
    const std::vector<std::string> mails = MailListEntries(s);
    ASSERT_EQ(proxies.size(), 8u);
    ASSERT_EQ(mails.size(), 8u);
    EXPECT_EQ(proxies[0], "proxy0:8080");
    EXPECT_EQ(proxies[3], "Proxy 3.");
    EXPECT_EQ(mails[2], "pop2.example:110");
    EXPECT_EQ(mails[7], "Account 7.");
    // No entry may show a password, whatever its host.
    for (const std::vector<std::string>* list : {&proxies, &mails})
        for (const std::string& entry : *list)
            EXPECT_EQ(entry.find("secret"), std::string::npos) << entry;

    // Clearing a host: the numbered entry, the user name and password kept.
    taccountfields mail = MailAccount(s, 2);
    // Storing an account with an empty host returns its numbered name and keeps its user name and
    // password.
    mail.host.clear();
    EXPECT_EQ(StoreMailAccount(s, 2, mail), "Account 2.");
    EXPECT_EQ(s.mailusername[2], "mu2");
    EXPECT_EQ(s.mailpassword[2], "mailsecret2");
    EXPECT_EQ(MailListEntries(s)[2], "Account 2.");
    taccountfields proxy = ProxyAccount(s, 4);
    proxy.host.clear();
    EXPECT_EQ(StoreProxyAccount(s, 4, proxy), "Proxy 4.");
    EXPECT_EQ(s.proxyusername[4], "pu4");
    EXPECT_EQ(s.proxypassword[4], "proxysecret4");

    // APOP belongs to one account.
    taccountfields third = MailAccount(s, 3);
    EXPECT_FALSE(third.apop);
    third.apop = true;
    StoreMailAccount(s, 3, third);
    // APOP is kept in mailservermode: 1 for account 3 only and 0 for every other account.
    for (int n = 0; n < tmainformsettings::AccountCount; ++n)
        EXPECT_EQ(s.mailservermode[n], n == 3 ? 1 : 0) << n;
    EXPECT_TRUE(MailAccount(s, 3).apop);
    EXPECT_FALSE(MailAccount(s, 2).apop);

    // An index outside the accounts neither reads nor stores anything.
    EXPECT_EQ(MailAccount(s, 8).username, "");
    EXPECT_EQ(StoreProxyAccount(s, -1, proxy), "");
}
