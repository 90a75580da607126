// The time-server check on the real main window with the test conversation module recording the
// events: through olvar.dll against chronyd and the peers of sntp_peer.py (which sntp_test.sh
// starts and names in the environment), and through a stand-in entry for exact counts.
#include "host/mainform/_mainform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "host/modules/tai.h"
#include "host/services/sntpquery.h"
#include "host/services/timecheck.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/modules/testmodules.h"

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable gives an empty string, which the tests take to mean they were not started
    // by sntp_test.sh.
    return v ? v : "";
}

// A stand-in for the library's entry: fixed texts and counts, or a failure.
int32_t stub_result = 0;
int32_t stub_first = 0, stub_second = 0;
int stub_calls = 0;
// This starts at 0xFF so that a later check for 0 or 1 proves Stub received that flag, not the
// initial value.
uint8_t stub_flag = 0xFF;
int32_t Stub(const char*, char** first, char** second, int32_t* first_count, int32_t* second_count, uint8_t flag)
{
    static char server_time[] = "Sat Oct 20 12:34:56 2001\n";
    static char local_time[] = "Sat Oct 20 12:35:01 2001\n";
    ++stub_calls;
    stub_flag = flag;
    // When stub_result is nonzero, Stub returns it before writing any output, so a failing call
    // leaves the texts and counts untouched.
    if (stub_result != 0)
        return stub_result;
    *first = server_time;
    *second = local_time;
    *first_count = stub_first;
    *second_count = stub_second;
    return 0;
}

class MainformSntp : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset clears any forms and state left by an earlier test before this one's main window
        // is created.
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
        form_ = &testing_support::CreateMainformWithTestModule(tmp_, shiori_);
        ASSERT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
        // Clearing here drops the events from loading the module, so each test's log starts empty.
        shiori_->ClearLogs();
    }
    void TearDown() override
    {
        // Restoring the real library entry here keeps a test that installed Stub from affecting
        // later tests.
        SetSntpComForTests(nullptr);
        testing_support::EndMainformTest(shiori_);
    }
    std::string Check(const std::string& server)
    {
        // Clearing before the click leaves only this check's events in the returned text.
        shiori_->ClearLogs();
        form_->sntphost = server;
        form_->sntpbuttonClick();
        return shiori_->Received();
    }

    testing_support::TestFolder tmp_{"mainformsntp"};
    std::unique_ptr<testing_support::TestModule> shiori_;
    Tmainform* form_ = nullptr;
};

// The event's lines with exactly these references (the module host's own lines follow them).
std::string Event(const std::string& event, std::initializer_list<std::string> references)
{
    std::string text = "Event: " + event + "\r\n";
    int n = 0;
    for (const std::string& r : references)
        text += "Reference" + std::to_string(n++) + ": " + r + "\r\n";
    // The text ends at "Charset: ", so a match fails if the event has a further Reference line.
    return text + "Charset: ";
}

TEST_F(MainformSntp, RealServerGivesBeginThenCompare)
{
    const std::string server = Env("VELMOR_SNTP_SERVER");
    ASSERT_FALSE(server.empty()) << "run through sntp_test.sh";
    form_->timecheck().difference = 12345;
    const std::string log = Check(server);
    const size_t begin = log.find(Event("OnSNTPBegin", {server}));
    ASSERT_NE(begin, std::string::npos) << log;
    // chronyd serves this machine's own clock: the two times agree within a few seconds.
    const std::regex compare("Event: OnSNTPCompare\r\nReference0: " + std::regex_replace(server, std::regex("\\."), "\\.") +
                             "\r\nReference1: (\\d{4},\\d{1,2},\\d{1,2},\\d{1,2},\\d{1,2},\\d{1,2},)\r\n"
                             "Reference2: (\\d{4},\\d{1,2},\\d{1,2},\\d{1,2},\\d{1,2},\\d{1,2},)\r\nReference3: (\\d+)\r\nCharset: ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, compare)) << log;
    // OnSNTPCompare must come after OnSNTPBegin in the log.
    EXPECT_GT(size_t(m.position(0)), begin);
    EXPECT_LE(std::stoi(m[3].str()), 2);
    EXPECT_LE(std::abs(form_->timecheck().difference), 2);
    EXPECT_FALSE(form_->player().networkbusy);
}

TEST_F(MainformSntp, ServerAheadGivesItsDifference)
{
    const std::string port = Env("VELMOR_SNTP_PEER_ahead");
    ASSERT_FALSE(port.empty()) << "run through sntp_test.sh";
    const std::string server = "127.0.0.1:" + port;
    const std::string log = Check(server);
    // That peer's clock runs 1000 seconds ahead of ours: first (the server's) minus second.
    EXPECT_NEAR(form_->timecheck().difference, 1000, 2);
    EXPECT_NE(log.find("Event: OnSNTPCompare\r\nReference0: " + server + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Reference3: " + std::to_string(form_->timecheck().difference) + "\r\n"), std::string::npos) << log;
}

TEST_F(MainformSntp, FailuresTellTheServerOnlyAndKeepTheLastDifference)
{
    for (const char* behaviour : {"silent", "short", "stratum0", "origin"}) {
        const std::string port = Env((std::string("VELMOR_SNTP_PEER_") + behaviour).c_str());
        ASSERT_FALSE(port.empty()) << behaviour;
        const std::string server = "127.0.0.1:" + port;
        // Setting -7 before each check shows that a failed check leaves the last difference
        // unchanged.
        form_->timecheck().difference = -7;
        const std::string log = Check(server);
        EXPECT_NE(log.find(Event("OnSNTPBegin", {server})), std::string::npos) << behaviour << log;
        EXPECT_NE(log.find(Event("OnSNTPFailure", {server})), std::string::npos) << behaviour << log;
        EXPECT_EQ(log.find("OnSNTPCompare"), std::string::npos) << behaviour;
        EXPECT_EQ(form_->timecheck().difference, -7) << behaviour;
        // The busy flag must be cleared again even when the check fails.
        EXPECT_FALSE(form_->player().networkbusy) << behaviour;
    }
    // Names under the reserved .invalid domain never resolve, so this reaches the failure event
    // without any reply from a server.
    const std::string log = Check("no-such-host.invalid");
    EXPECT_NE(log.find(Event("OnSNTPFailure", {"no-such-host.invalid"})), std::string::npos) << log;
}

TEST_F(MainformSntp, CountsAndTextsAsTheModuleReceivesThem)
{
    SetSntpComForTests(Stub);
    stub_result = 0;
    stub_first = 1000;
    stub_second = 1005;
    const std::string log = Check("time.example");
    // The button passes flag 0, and the quiet check below passes 1.
    EXPECT_EQ(stub_flag, 0);
    EXPECT_NE(log.find(Event("OnSNTPCompare", {"time.example", "2001,10,20,12,35,1,", "2001,10,20,12,34,56,", "5"})),
              std::string::npos)
        << log;
    // The difference is first minus second, 1000 − 1005 = −5. Reference1 holds the second text and
    // Reference2 the first, and Reference3 holds the size, 5.
    EXPECT_EQ(form_->timecheck().difference, -5);

    // The widest counts do not wrap.
    stub_first = INT32_MIN;
    // INT32_MIN − INT32_MAX lies below the 32-bit range, so the difference is expected to stay at
    // INT32_MIN rather than wrap around to a positive value.
    stub_second = INT32_MAX;
    Check("time.example");
    EXPECT_EQ(form_->timecheck().difference, INT32_MIN);

    // Any nonzero result counts as a failure, which sends OnSNTPFailure and keeps the difference
    // of 42.
    stub_result = 3;
    form_->timecheck().difference = 42;
    EXPECT_NE(Check("time.example").find(Event("OnSNTPFailure", {"time.example"})), std::string::npos);
    EXPECT_EQ(form_->timecheck().difference, 42);
}

TEST_F(MainformSntp, RefusedWhileANetworkFlowRunsAndQuietCheckReportsNothing)
{
    SetSntpComForTests(Stub);
    stub_result = 0;
    // The count is reset because the earlier tests in this run also call Stub.
    stub_calls = 0;
    form_->player().SetNetworkBusy(true);
    // A refused check gives no event at all, not even OnSNTPBegin, and never calls the entry.
    EXPECT_EQ(Check("time.example"), "");
    EXPECT_EQ(stub_calls, 0);
    form_->player().SetNetworkBusy(false);

    form_->timecheck().difference = 9;
    shiori_->ClearLogs();
    // The quiet check calls the entry with flag 1, sends the module nothing and leaves the
    // difference at 9, even though the call succeeds.
    SntpQuietCheck("time.example");
    EXPECT_EQ(stub_calls, 1);
    EXPECT_EQ(stub_flag, 1);
    EXPECT_EQ(shiori_->Received(), "");
    EXPECT_EQ(form_->timecheck().difference, 9);
}

}  // namespace
