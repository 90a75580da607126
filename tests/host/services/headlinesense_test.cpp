// Headline sensing end to end: the real main window with the test conversation module recording
// the events and the test plug-in analysing the page, against the HTTP peer of the download tests
// on 127.0.0.1 as the proxy (http_test.sh starts it and names its port and folder in the
// environment), so that the site's host needs no name lookup.
#include "host/mainform/_mainform.h"
#include "host/services/httpfetch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "core/messagebox.h"
#include "host/mainform/keroform.h"
#include "host/services/headlinesenser.h"
#include "host/services/headlinesensing.h"
#include "host/modules/tai.h"
#include "tests/common/minuteclock.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/net/httppeer.h"
#include "tests/modules/testmodules.h"
#include "net/sstpserver.h"

namespace {

using testing_support::TestFolder;
using testing_support::TestModule;

std::string ReadFile(const std::string& path)
{
    return testmodule::ReadBytes(path);
}

class HeadlineSense : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(httppeer::Port().empty()) << "run through http_test.sh";
        root_ = httppeer::Folder() + "\\";
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
        std::filesystem::create_directories(tmp_.File("plugin\\news"));
        plugin_ = std::make_unique<TestModule>("testheadline", tmp_.File("plugin\\news"), "news.dll");
        form_ = &testing_support::CreateMainformWithTestModule(tmp_, shiori_);
        ASSERT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
        Site("/top.html");
        Proxy(httppeer::Port());
    }
    void TearDown() override
    {
        Application().DestroyForms();
        shiori_.reset();
        plugin_.reset();
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
        std::error_code ec;
        std::filesystem::remove(root_ + "www\\top.html", ec);
        std::filesystem::remove(httppeer::RequestLog(), ec);
    }
    // The site's page is at that path: its description is written and the sensors loaded again.
    void Site(const std::string& path)
    {
        tmp_.Write("plugin\\news\\descript.txt",
                   "name,News\r\nurl,http://news.example" + path + "\r\nreferer,http://ref.example/\r\n");
        form_->headlines().Load();
        ASSERT_EQ(form_->headlines().Count(), 1);
    }
    void Proxy(const std::string& port)
    {
        form_->proxyenabled = true;
        form_->currentproxyid = 0;
        form_->proxyhost[0] = "127.0.0.1:" + port;
    }
    void Serve(const std::string& page)
    {
        testing_support::TestModule::WriteAll(root_ + "www\\top.html", page);
    }
    std::string Sense()
    {
        shiori_->ClearLogs();
        form_->headlines().Sense(0);
        EXPECT_FALSE(form_->player().networkbusy);
        return shiori_->Received();
    }
    std::string Kept() { return ReadFile(tmp_.File("temp\\news.html")); }
    // No download is left under a temporary name.
    void NoLeftovers()
    {
        for (const auto& entry : std::filesystem::directory_iterator(tmp_.File("temp")))
            EXPECT_EQ(entry.path().filename().string(), "news.html");
    }

    TestFolder tmp_{"headlinesense"};
    std::string root_;
    std::unique_ptr<TestModule> shiori_, plugin_;
    Tmainform* form_ = nullptr;
};

bool Has(const std::string& log, const std::string& lines)
{
    return log.find(lines) != std::string::npos;
}

const char* const kPage = "<ul>\n* Rain 50% likely\n* Trains\\late\n</ul>\n";

TEST_F(HeadlineSense, FirstSenseShowsThePageThenNoUpdate)
{
    Serve(kPage);
    const std::string log = Sense();
    EXPECT_TRUE(Has(log, "Event: OnHeadlinesenseBegin\r\nReference0: News\r\nReference1: http://news.example/top.html\r\n"))
        << log;
    EXPECT_TRUE(Has(log, "Event: OnHeadlinesense.OnFind\r\nReference0: News\r\nReference1: http://news.example/top.html\r\n"
                         "Reference2: First and Last\r\nReference3: Rain\\ 50\\%\\ likely\\nTrains\\\\late\\n\r\n"))
        << log;
    EXPECT_LT(log.find("OnHeadlinesenseBegin"), log.find("OnHeadlinesense.OnFind"));
    EXPECT_EQ(Kept(), kPage);
    NoLeftovers();
    // The request in proxy form.
    const std::string requests = ReadFile(httppeer::RequestLog());
    EXPECT_TRUE(Has(requests, "GET http://news.example/top.html HTTP/1.0\r\nHost: news.example\r\n"
                              "Referer: http://ref.example/\r\n"))
        << requests;

    // The same page again: no update, no page.
    const std::string again = Sense();
    EXPECT_TRUE(Has(again, "Event: OnHeadlinesenseComplete\r\nReference0: no update\r\n")) << again;
    EXPECT_FALSE(Has(again, "OnHeadlinesense.OnFind"));
    EXPECT_EQ(form_->headlines().siteonshow, "");
}

TEST_F(HeadlineSense, FailedDownloadsLeaveTheKeptPageAlone)
{
    Serve(kPage);
    Sense();
    ASSERT_EQ(Kept(), kPage);
    Serve("<ul>\n* Other\n</ul>\n" + std::string(5000, 'x'));
    struct Row {
        std::string path;
        bool closed;
    } rows[] = {
        {"/status/404", false},
        {"/status/500", false},
        {"/truncated", false},
        {"/top.html", true},  // nothing listens
    };
    for (const Row& row : rows) {
        Site(row.path);
        if (row.closed)
            Proxy(httppeer::ClosedPort());
        const std::string log = Sense();
        EXPECT_TRUE(Has(log, "Event: OnHeadlinesenseFailure\r\nReference0: can't download\r\n")) << row.path << log;
        EXPECT_FALSE(Has(log, "OnHeadlinesense.OnFind"));
        EXPECT_EQ(Kept(), kPage) << row.path;
        NoLeftovers();
    }
    // Without a module answer the SSTP entries speak: the site's own while its page is kept,
    // else the general one.
    form_->sstp()->peeraddress = "127.0.0.1";
    form_->sstp()->entrylist.Clear();
    for (const char* line : {"#news failure download", "\\0keptpage\\e", "#newssite failure download", "\\0nopage\\e"})
        form_->sstp()->entrylist.Add(line);
    Sense();
    EXPECT_EQ(form_->player().pendingscript.find("keptpage"), 2u) << form_->player().pendingscript;
    std::filesystem::remove(tmp_.File("temp\\news.html"));
    Sense();
    EXPECT_EQ(form_->player().pendingscript.find("nopage"), 2u) << form_->player().pendingscript;
}

TEST_F(HeadlineSense, StalledDownloadIsTooSlowAndLeavesTheKeptPage)
{
    Serve(kPage);
    Sense();
    ASSERT_EQ(Kept(), kPage);
    // The shared one-second time-out, ticking fast: a page that stops after its first bytes.
    form_->httpfetch().timer().SetInterval(10);
    Site("/stall-body");
    const std::string log = Sense();
    EXPECT_TRUE(Has(log, "Event: OnNetworkHeavy\r\n")) << log;
    EXPECT_TRUE(Has(log, "Event: OnUpdateFailure\r\nReference0: too slow\r\n")) << log;
    EXPECT_TRUE(Has(log, "Event: OnHeadlinesenseFailure\r\nReference0: can't download\r\n")) << log;
    EXPECT_EQ(Kept(), kPage);
    NoLeftovers();
}

TEST_F(HeadlineSense, PageWithoutHeadlinesCannotBeAnalysed)
{
    Serve("<html>nothing</html>\n");
    const std::string log = Sense();
    EXPECT_TRUE(Has(log, "Event: OnHeadlinesenseFailure\r\nReference0: can't analyze\r\n")) << log;
    // A plug-in that faults is the same failure, and the host goes on.
    Serve(kPage);
    plugin_->SetTable("!fault execute\n");
    const std::string faulted = Sense();
    EXPECT_TRUE(Has(faulted, "Event: OnHeadlinesenseFailure\r\nReference0: can't analyze\r\n")) << faulted;
    plugin_->SetTable("");
    Serve("<ul>\n* Another\n</ul>\n");
    EXPECT_TRUE(Has(Sense(), "Reference2: First and Last\r\nReference3: Another\\n\r\n"));
}

TEST_F(HeadlineSense, RefusedWhileAnotherNetworkFlowRuns)
{
    Serve(kPage);
    form_->player().SetNetworkBusy(true);
    shiori_->ClearLogs();
    form_->headlines().Sense(0);
    form_->headlines().SenseNext();
    form_->headlines().SenseSite(0, false);
    EXPECT_EQ(shiori_->Received(), "");
    EXPECT_FALSE(std::filesystem::exists(tmp_.File("temp\\news.html")));
    form_->player().SetNetworkBusy(false);
}

TEST_F(HeadlineSense, RedirectsAreFollowedUpToTheBound)
{
    Serve(kPage);
    Site("/redirect/2/top.html");
    EXPECT_TRUE(Has(Sense(), "Reference2: First and Last\r\n")) << ReadFile(tmp_.File("log\\http.log"));
    EXPECT_EQ(Kept(), kPage);
    // A loop never ends in a page.
    Serve("<ul>\n* Other\n</ul>\n");
    Site("/loop");
    EXPECT_TRUE(Has(Sense(), "Reference0: can't download\r\n"));
    EXPECT_EQ(Kept(), kPage);
    NoLeftovers();
}

// The clock's scheduled check leaves the sites alone while the user works with any window of the
// host (here the second character), and senses the next one while another program has the focus.
TEST_F(HeadlineSense, TheScheduledCheckWaitsWhileAnyHostWindowHasTheFocus)
{
    Serve(kPage);
    form_->CreateCharacterWindows();
    form_->popupmenu0()->Items().Find("headlinesenserootbutton")->Visible = true;
    form_->headlineautocheckinterval = 1;
    form_->newssiteautocheck = true;
    form_->autocheckinnightonly = false;
    HWND other = CreateWindowExA(0, "STATIC", "another program", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(other);
    ShowWindow(form_->keroform->Handle(), SW_SHOWNA);
    struct tcase {
        HWND foreground;
        bool sensed;
        const char* why;
    };
    const tcase cases[] = {
        {form_->keroform->Handle(), false, "the second character has the focus"},
        {other, true, "another program has the focus"},
    };
    int minute = 10;
    for (const tcase& c : cases) {
        SetForegroundWindow(c.foreground);
        ASSERT_EQ(GetForegroundWindow(), c.foreground) << c.why;
        shiori_->ClearLogs();
        tclockstate state = form_->ClockState();
        state.lastminute = minute - 1;
        form_->SetClockState(state);
        testing_support::tminuteclock clock(12, minute++);
        SetClock(&clock);
        form_->timerTimer();
        SetClock(nullptr);
        EXPECT_EQ(Has(shiori_->Received(), "Event: OnHeadlinesenseBegin\r\nReference0: News\r\n"), c.sensed)
            << c.why << "\n" << shiori_->Received();
    }
    DestroyWindow(other);
}

}  // namespace
