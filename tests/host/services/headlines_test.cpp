// The headline sensors over plug-in folders the tests write, with the test plug-in DLLs, and the
// main window's pages of headlines with the test conversation module recording the events.
#include "host/services/headlinesenser.h"
#include "host/services/headlinesensing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "host/mainform/_mainform.h"
#include "host/modules/tai.h"
#include "host/services/smallsensors.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/modules/testmodules.h"

namespace {

using testing_support::TestFolder;
using testing_support::TestModule;

// A plug-in folder below "plugin": its descript.txt (when given) and the test plug-in copied
// under the library name.
void MakePlugin(const TestFolder& tmp, const std::string& folder, const std::string& descript,
                const std::string& library, const std::string& built = "testheadline")
{
    // create_directories makes "plugin" and the site folder in one call, so a site can be added
    // before the plug-in root exists.
    std::filesystem::create_directories(tmp.File("plugin\\" + folder));
    // An empty description leaves the folder without descript.txt, as the "Delta" site does, so
    // that a site is found by its library alone.
    if (!descript.empty())
        tmp.Write("plugin\\" + folder + "\\descript.txt", descript);
    // TestModule puts the built test plug-in into the folder under the given library name.
    TestModule(built, tmp.File("plugin\\" + folder), library);
}

// A linear search by id: it returns the address of the matching entry, or nullptr when no site has
// that id.
const tplugin* Find(const theadlinesenser& list, const std::string& id)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].id == id)
            return &list[i];
    return nullptr;
}

TEST(HeadlineSensers, DescriptionsMakeTheSites)
{
    TestFolder tmp("headlinelist");
    const std::string program = tmp.Path() + "\\";
    // The folder "Alpha" gives the id "alpha" in the rows below, and the url is split into host
    // "news.example" and path "/top.html", with ".html" as the extension.
    MakePlugin(tmp, "Alpha", "name,Alpha News\r\nurl,http://news.example/top.html\r\n", "alpha.dll");
    // For beta, host plus uri build the url, so path is not used. The extension ".xml" comes from
    // the uri. The library is expected in the site folder, not under the "bin\\" named in dllname,
    // and libraryname is "beta.xml".
    MakePlugin(tmp, "beta",
               "name,Beta\r\nhost,beta.example\r\nuri,/b/index.xml\r\npath,/ignored\r\nopenurl,http://beta.example/\r\n"
               "referer,http://ref.example/\r\ndllname,bin\\beta.xml.dll\r\n",
               "beta.xml.dll");
    // Host plus path without a uri build the url, and openurl falls back to that url.
    MakePlugin(tmp, "gamma", "name,Gamma\r\nhost,gamma.example\r\npath,/g\r\n", "gamma.dll");
    // Without a description every text field stays empty, and the name "delta" comes from the
    // library file.
    MakePlugin(tmp, "Delta", "", "delta.dll");
    // A site without a host: its data file's lines are merged.
    MakePlugin(tmp, "eps", "name,Eps\r\n", "eps.dll");
    // The data file is named after the library ("eps"), and its two lines are expected among the
    // merged lines.
    tmp.Write("plugin\\eps\\eps.txt", "one\r\ntwo\r\n");
    // A loose file under "plugin" is no site, so the count below stays 5.
    tmp.Write("plugin\\readme.txt", "not a plug-in");

    // The program folder is given with its trailing backslash, and each librarypath is that prefix
    // plus the relative path, as the rows check.
    theadlinesenser list(program);
    ASSERT_EQ(list.Count(), 5);
    struct Row {
        std::string id, name, host, path, url, openurl, referer, libraryname, extension, library;
    } rows[] = {
        {"alpha", "Alpha News", "news.example", "/top.html", "http://news.example/top.html",
         "http://news.example/top.html", "", "alpha", ".html", "plugin\\Alpha\\alpha.dll"},
        {"beta", "Beta", "beta.example", "/b/index.xml", "http://beta.example/b/index.xml", "http://beta.example/",
         "http://ref.example/", "beta.xml", ".xml", "plugin\\beta\\beta.xml.dll"},
        {"gamma", "Gamma", "gamma.example", "/g", "http://gamma.example/g", "http://gamma.example/g", "", "gamma",
         ".html", "plugin\\gamma\\gamma.dll"},
        {"delta", "", "", "", "", "", "", "delta", ".html", "plugin\\Delta\\delta.dll"},
        {"eps", "Eps", "", "", "", "", "", "eps", ".html", "plugin\\eps\\eps.dll"},
    };
    for (const Row& row : rows) {
        const tplugin* p = Find(list, row.id);
        ASSERT_NE(p, nullptr) << row.id;
        EXPECT_EQ(p->name, row.name) << row.id;
        EXPECT_EQ(p->host, row.host) << row.id;
        EXPECT_EQ(p->path, row.path) << row.id;
        EXPECT_EQ(p->url, row.url) << row.id;
        EXPECT_EQ(p->openurl, row.openurl) << row.id;
        EXPECT_EQ(p->referer, row.referer) << row.id;
        EXPECT_EQ(p->libraryname, row.libraryname) << row.id;
        EXPECT_EQ(p->resultextension, row.extension) << row.id;
        // The expected path is built from the program folder, so the library must be found in the
        // site's own folder.
        EXPECT_EQ(p->librarypath, program + row.library) << row.id;
    }
    // Only the host-less sites' data files are merged (the folder without a description has no
    // data file, and its library is never read as one).
    ASSERT_EQ(list.MergedLines().Count(), 2);
    EXPECT_EQ(list.MergedLines()[0], "one");
    EXPECT_EQ(list.MergedLines()[1], "two");

    // Sorted by the first byte of the name: "" (0) < "Alpha" < "Beta" < "Eps" < "Gamma".
    list.Sort();
    EXPECT_EQ(list[0].id, "delta");
    EXPECT_EQ(list[1].id, "alpha");
    EXPECT_EQ(list[2].id, "beta");
    EXPECT_EQ(list[3].id, "eps");
    EXPECT_EQ(list[4].id, "gamma");
    // A negative result means the first sensor sorts before the second ("Alpha" before "Beta").
    EXPECT_LT(CompareSensorNames(list[1], list[2]), 0);
    tplugin high;
    // The first byte of this name is above the ASCII range, so the comparison must treat bytes as
    // unsigned for it to sort after "Gamma".
    high.name = "\x83w";
    EXPECT_GT(CompareSensorNames(high, list[4]), 0);

    // No "plugin" folder: no sites.
    TestFolder empty("headlinenone");
    // A program folder without "plugin" gives an empty list instead of an error.
    EXPECT_EQ(theadlinesenser(empty.Path() + "\\").Count(), 0);
}

class PluginCall : public testing::Test {
protected:
    // Only the lines that start with "* " are headlines, with both CR LF and bare LF endings. The
    // marker is dropped ("first one", "second 50%"), and "noise" and the tags are skipped.
    void SetUp() override { tmp_.Write("page.html", "<html>\n* first one\r\nnoise\n* second 50%\n</html>\n"); }
    // Each call uses a new folder and library, p0, p1 and so on, so that libraries never share a
    // name. It loads a fresh sensor list and returns a copy of the new site's entry. The table
    // sets how the test plug-in behaves.
    tplugin Plugin(const std::string& built, const std::string& table = std::string())
    {
        const std::string folder = "p" + std::to_string(count_++);
        std::filesystem::create_directories(tmp_.File("plugin\\" + folder));
        TestModule module(built, tmp_.File("plugin\\" + folder), folder + ".dll");
        module.SetTable(table);
        theadlinesenser list(tmp_.Path() + "\\");
        const tplugin* p = Find(list, folder);
        EXPECT_NE(p, nullptr);
        // A default tplugin is returned when the site was not found, so the test goes on after the
        // failed EXPECT.
        return p ? *p : tplugin();
    }
    // The plug-in records each call it gets in "<libraryname>.calls" in its folder. Newlines
    // become ';' so that the whole sequence compares as one string.
    std::string Calls(const tplugin& p)
    {
        std::string text = testmodule::ReadBytes(p.folder + p.libraryname + ".calls");
        for (char& c : text)
            if (c == '\n')
                c = ';';
        return text;
    }

    TestFolder tmp_{"headlinecall"};
    int count_ = 0;
};

TEST_F(PluginCall, EntriesPlainOrWithUnderscoreAnswerLines)
{
    // Both builds of the test plug-in must give the same lines and calls.
    for (const char* built : {"testheadline", "testheadline_underscore"}) {
        const tplugin p = Plugin(built);
        tstringlistex lines;
        // The stale line must be gone after Execute, so the result replaces the list and is not
        // appended to it.
        lines.Add("stale");
        ASSERT_TRUE(p.Execute(tmp_.File("page.html"), lines)) << built;
        ASSERT_EQ(lines.Count(), 2) << built;
        EXPECT_EQ(lines[0], "first one");
        EXPECT_EQ(lines[1], "second 50%");
        EXPECT_FALSE(p.Faulted());
        // Its folder with the trailing "\", the page's path; then unloaded and freed.
        EXPECT_EQ(Calls(p), "attach;load " + p.folder + ";execute " + tmp_.File("page.html") + ";unload;detach;")
            << built;
    }
}

TEST_F(PluginCall, FailuresGiveNoLinesAndTheHostGoesOn)
{
    struct Row {
        const char* built;
        const char* table;
        bool faulted;
    } rows[] = {
        {"testheadline_nounload", "", false},
        {"testheadline", "!noblock\n", false},
        {"testheadline", "!fault load\n", true},
        {"testheadline", "!fault execute\n", true},
        {"testheadline", "!fault unload\n", true},
    };
    for (const Row& row : rows) {
        // Each row must fail: a plug-in without an unload entry, one that does not block, or one
        // that faults in load, execute or unload. Only the faulting rows set Faulted.
        const tplugin p = Plugin(row.built, row.table);
        tstringlistex lines;
        lines.Add("stale");
        EXPECT_FALSE(p.Execute(tmp_.File("page.html"), lines)) << row.built << " " << row.table;
        // Even a failed call empties the stale list.
        EXPECT_EQ(lines.Count(), 0) << row.table;
        EXPECT_EQ(p.Faulted(), row.faulted) << row.table;
    }
    // A missing entry is never called: the library is let go before "load".
    const tplugin missing = Plugin("testheadline_nounload");
    tstringlistex lines;
    missing.Execute(tmp_.File("page.html"), lines);
    // The calls show only the attach and detach of loading and freeing the library.
    EXPECT_EQ(Calls(missing), "attach;detach;");
    // A library that is not there.
    tplugin gone = missing;
    gone.librarypath = tmp_.File("plugin\\none.dll");
    // The same lines list is reused for a library that does not exist, and Execute reports false.
    EXPECT_FALSE(gone.Execute(tmp_.File("page.html"), lines));
    // Text after the last CR LF is dropped.
    const tplugin tail = Plugin("testheadline", "!tail dangling\n");
    ASSERT_TRUE(tail.Execute(tmp_.File("page.html"), lines));
    // Two lines, not three: the dangling text is dropped, and the earlier contents were replaced.
    EXPECT_EQ(lines.Count(), 2);
}

// ---- The main window's pages ----

class MainformHeadlines : public testing::Test {
protected:
    void SetUp() override
    {
        // Application state is reset and every message box is answered OK, so that no dialog
        // blocks the test.
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
        // The openurl holds "]" and "\", so the events and the shift-click script below show how
        // it is passed on and escaped.
        MakePlugin(tmp_, "news", "name,News\r\nurl,http://news.example/top.html\r\nopenurl,http://news.example/]\\-\r\n",
                   "news.dll");
        // The main window is created with the test module as the conversation module, which logs
        // the requests it receives.
        form_ = &testing_support::CreateMainformWithTestModule(tmp_, shiori_);
        ASSERT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
        form_->headlines().Load();
        ASSERT_EQ(form_->headlines().Count(), 1);
    }
    void TearDown() override
    {
        testing_support::EndMainformTest(shiori_);
    }
    // The downloaded page as the plug-in reads it: `count` headlines.
    void Page(int count)
    {
        std::string page;
        for (int i = 0; i < count; ++i)
            page += "* h" + std::to_string(i) + "\n";
        std::filesystem::create_directories(tmp_.File("temp"));
        tmp_.Write("temp\\news.html", page);
    }
    static std::string Lines(int first, int last)
    {
        std::string text;
        for (int i = first; i <= last; ++i)
            text += "h" + std::to_string(i) + "\\n";
        return text;
    }
    static std::string Find(const std::string& place, const std::string& text)
    {
        // In an OnFind request, Reference1 is the site's openurl, Reference2 the place ("First",
        // "Next", "Last" or "First and Last") and Reference3 the page's text.
        return "Event: OnHeadlinesense.OnFind\r\nReference0: News\r\nReference1: http://news.example/]\\-\r\n"
               "Reference2: " + place + "\r\nReference3: " + text + "\r\n";
    }
    // The first page as a sense shows it, then every next page; the requests the module saw.
    std::string ShowAll(int count, int* pages)
    {
        Page(count);
        shiori_->ClearLogs();
        tstringlistex lines;
        // Analyse succeeds only when the page has headlines.
        EXPECT_EQ(form_->headlines().Analyse(0, lines), count > 0);
        // firstline is set back to 0 so that the first page starts at headline h0.
        form_->headlines().firstline = 0;
        form_->headlines().ShowPage("news", "News", "http://news.example/]\\-", lines, false, 0);
        *pages = 1;
        // The bound of 10 pages ends the loop even if NextPage never reports the last page.
        while (form_->headlines().NextPage() && *pages < 10)
            ++*pages;
        return shiori_->Received();
    }

    TestFolder tmp_{"mainformheadlines"};
    std::unique_ptr<TestModule> shiori_;
    Tmainform* form_ = nullptr;
};

TEST_F(MainformHeadlines, PagesFollowOneAnotherUntilTheLast)
{
    struct Row {
        int count;
        std::vector<std::string> requests;
    } rows[] = {
        {10, {Find("First and Last", Lines(0, 9))}},
        {11, {Find("First", Lines(0, 9)), Find("Last", Lines(10, 10))}},
        {15, {Find("First", Lines(0, 9)), Find("Last", Lines(10, 14))}},
        {21, {Find("First", Lines(0, 9)), Find("Next", Lines(10, 19)), Find("Last", Lines(20, 20))}},
    };
    for (const Row& row : rows) {
        int pages = 0;
        const std::string log = ShowAll(row.count, &pages);
        EXPECT_EQ(pages, int(row.requests.size())) << row.count;
        size_t at = 0;
        for (const std::string& request : row.requests) {
            // The requests must appear in this order: each search starts just past the previous
            // match.
            const size_t found = log.find(request, at);
            EXPECT_NE(found, std::string::npos) << row.count << "\n" << request << "\n" << log;
            // When a request is missing, the start stays put, so the later requests are still
            // searched for.
            at = found == std::string::npos ? at : found + 1;
        }
        // Once the last page was shown no site is on show.
        EXPECT_EQ(form_->headlines().siteonshow, "");
        // NextPage reports false when no site is on show.
        EXPECT_FALSE(form_->headlines().NextPage());
    }
}

TEST_F(MainformHeadlines, FastPagesAndTheScriptTag)
{
    // Twelve headlines make two pages: h0 to h9, then h10 and h11.
    Page(12);
    form_->fastheadline = true;
    shiori_->ClearLogs();
    // With fastheadline the page is one \_q section. The site is found by its name "News", and
    // here Reference1 is the site's url, not its openurl.
    form_->headlines().Show("News", false);
    EXPECT_NE(shiori_->Received().find("Reference1: http://news.example/top.html\r\nReference2: First\r\nReference3: \\_q" +
                                       Lines(0, 9) + "\\_q\r\n"),
              std::string::npos)
        << shiori_->Received();
    shiori_->ClearLogs();
    // The site is found by its id "news", and with true the following page, "Last" with h10 and
    // h11, is shown.
    form_->headlines().Show("news", true);
    EXPECT_NE(shiori_->Received().find("Reference2: Last\r\nReference3: \\_q" + Lines(10, 11) + "\\_q\r\n"),
              std::string::npos)
        << shiori_->Received();
    // An unknown site shows nothing.
    shiori_->ClearLogs();
    form_->headlines().Show("nowhere", false);
    EXPECT_EQ(shiori_->Received(), "");
}

TEST_F(MainformHeadlines, ShiftClickOpensThePageThroughAnEscapedTag)
{
    // A shift-click queues a \j tag for the openurl, ended by \e. In its bracket argument "]"
    // becomes "\]" and "\" becomes "\\", so the argument cannot end early.
    form_->headlines().SenseSite(0, true);
    EXPECT_EQ(form_->player().pendingscript, "\\j[http://news.example/\\]\\\\-]\\e");
    // Sites that do not exist do nothing.
    form_->headlines().SenseSite(5, false);
    form_->headlines().Sense(-1);
}

TEST(SmallSensors, PlayerTitleFormatFromThePlayersIniFile)
{
    TestFolder tmp("titleformat");
    const std::string temp = tmp.Path() + "\\temp\\";
    const std::string player = tmp.File("player.exe");
    bool sawdummy = false;
    // The lookup records whether it was asked about temp\dummy.mp3 while that file existed. It
    // returns the player, whose player.ini sits next to it.
    auto lookup = [&](const std::string& file) {
        sawdummy = file == temp + "dummy.mp3" && std::filesystem::exists(file);
        return player;
    };
    struct Row {
        std::string ini, format;
    } rows[] = {
        {"[Nullsoft MPEG Decoder]\r\nid3_format_string=%2 / %1\r\n[Nitrane MPEG Decoder]\r\nId3FormatString=x\r\n",
         "%2 / %1"},
        {"[Nitrane MPEG Decoder]\r\nId3FormatString=%1 (%2)\r\n", "%1 (%2)"},
        {"[other]\r\na=b\r\n", "%1 - %2"},
    };
    // The Nullsoft key wins when both sections are there, Nitrane is used alone, and with neither
    // the default "%1 - %2" is returned.
    for (const Row& row : rows) {
        tmp.Write("player.ini", row.ini);
        EXPECT_EQ(PlayerTitleFormat(temp, lookup), row.format);
        EXPECT_TRUE(sawdummy);
        // The dummy file is removed again after each lookup.
        EXPECT_FALSE(std::filesystem::exists(temp + "dummy.mp3"));
    }
    std::filesystem::remove(tmp.File("player.ini"));
    // A player without an ini file gives an empty format.
    EXPECT_EQ(PlayerTitleFormat(temp, lookup), "");
    // No player found for the file also gives an empty format.
    EXPECT_EQ(PlayerTitleFormat(temp, [](const std::string&) { return std::string(); }), "");
    // Nothing is made in the program folder.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("dummy.mp3")));
}

}  // namespace
