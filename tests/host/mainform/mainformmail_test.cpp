// The mail check on the real main window with the test conversation module recording the
// events, against dovecot, a peer that never speaks, a peer that keeps talking after QUIT, a peer
// that drips bytes without ever ending a line, a peer that answers every line slowly, a peer slow
// to say goodbye and a closed port (pop3_test.sh starts them and names their ports in the
// environment), and a name server that never answers.
#include "host/mainform/_mainform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "host/modules/tai.h"
#include "host/services/mailcheck.h"
#include "net/mailcountchecker.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/modules/testmodules.h"
#include "tests/net/blackholeresolver.h"

namespace {

const char* const kPassword = "s3cret-pw";
const char* const kWrongPassword = "wr0ng-pw";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Server(const char* variable)
{
    return "127.0.0.1:" + Env(variable);
}

class MainformMail : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Env("VELMOR_POP3_PORT").empty()) << "run through pop3_test.sh";
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
        form_ = &testing_support::CreateMainformWithTestModule(tmp_, shiori_);
        ASSERT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
        for (auto& host : form_->mailhost)
            host.clear();
    }
    // A check of its own, connected to the peer that greets and then says nothing.
    tmailcountchecker& ConnectToSilentPeer()
    {
        form_->mailcheck().mail = std::make_shared<tmailcountchecker>();
        tmailcountchecker& mail = *form_->mailcheck().mail;
        mail.host = Server("VELMOR_POP3_SILENT");
        if (mail.Start()) {
            for (int i = 0; i < 2000 && mail.state == tmailcountchecker::connecting; ++i)
                Application().ProcessMessages(), Sleep(1);
        }
        return mail;
    }
    void TearDown() override
    {
        // No password byte in anything the host or the module wrote.
        const std::string log = shiori_ ? shiori_->Received() : std::string();
        EXPECT_EQ(log.find(kPassword), std::string::npos);
        EXPECT_EQ(log.find(kWrongPassword), std::string::npos);
        Application().DestroyForms();
        shiori_.reset();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_.Path())) {
            if (!entry.is_regular_file() || entry.path().extension() == ".dll")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(kPassword), std::string::npos) << entry.path().string();
            EXPECT_EQ(bytes.find(kWrongPassword), std::string::npos) << entry.path().string();
        }
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    void Account(int id, const std::string& host, const std::string& password = kPassword, uint8_t mode = 0)
    {
        form_->mailhost[size_t(id)] = host;
        form_->mailusername[size_t(id)] = "tester";
        form_->mailpassword[size_t(id)] = password;
        form_->mailservermode[size_t(id)] = mode;
    }
    std::string Check()
    {
        shiori_->ClearLogs();
        form_->CheckMail();
        return shiori_->Received();
    }

    testing_support::TestFolder tmp_{"mainformmail"};
    std::unique_ptr<testing_support::TestModule> shiori_;
    Tmainform* form_ = nullptr;
};

bool Has(const std::string& log, const std::string& lines)
{
    return log.find(lines + "Charset: ") != std::string::npos;
}

TEST_F(MainformMail, BothLogInsCountTheMailbox)
{
    const std::string server = Server("VELMOR_POP3_PORT");
    for (uint8_t mode : {0, 1}) {
        Account(0, server, kPassword, mode);
        form_->currentmailid = 0;
        const std::string log = Check();
        EXPECT_TRUE(Has(log, "Event: OnBIFFBegin\r\nReference2: " + server + "\r\n")) << log;
        EXPECT_TRUE(Has(log, "Event: OnBIFFComplete\r\nReference0: 2\r\nReference1: 169\r\nReference2: " + server + "\r\n"))
            << int(mode) << log;
        EXPECT_LT(log.find("OnBIFFBegin"), log.find("OnBIFFComplete"));
        EXPECT_EQ(form_->mailcheck().mail->Lines()[1], mode == 0 ? "USER tester" : "APOP tester ********");
        EXPECT_FALSE(form_->player().networkbusy);
    }
}

TEST_F(MainformMail, WrongPasswordStillAsksStatAndQuitThenKick)
{
    const std::string server = Server("VELMOR_POP3_PORT");
    Account(0, server, kWrongPassword);
    const std::string log = Check();
    EXPECT_TRUE(Has(log, "Event: OnBIFFFailure\r\nReference0: kick\r\nReference2: " + server + "\r\n")) << log;
    const std::vector<std::string>& lines = form_->mailcheck().mail->Lines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[3], "PASS ********");
    EXPECT_EQ(lines[4].substr(0, 4), "-ERR");
    EXPECT_EQ(lines[5], "STAT");
    EXPECT_EQ(lines[7], "QUIT");
}

TEST_F(MainformMail, ClosedPortAndNoAccountFailAtOnce)
{
    const std::string closed = Server("VELMOR_POP3_CLOSED");
    Account(0, closed);
    EXPECT_TRUE(Has(Check(), "Event: OnBIFFFailure\r\nReference0: timeout\r\nReference2: " + closed + "\r\n"));
    form_->currentmailid = 3;
    EXPECT_TRUE(Has(Check(), "Event: OnBIFFFailure\r\nReference0: defect\r\n"));
    EXPECT_EQ(form_->currentmailid, 3);

    // A check is refused while another network flow runs.
    form_->currentmailid = 0;
    form_->player().SetNetworkBusy(true);
    EXPECT_EQ(Check(), "");
    form_->player().SetNetworkBusy(false);
}

TEST_F(MainformMail, SilentPeerIsHeavyAtEightAndTimesOut)
{
    tmailcountchecker& mail = ConnectToSilentPeer();
    ASSERT_EQ(mail.state, tmailcountchecker::connected);
    shiori_->ClearLogs();
    for (int tick = 1; tick <= 12; ++tick)
        form_->mailcheck().Tick();
    EXPECT_EQ(mail.timeoutcount, 8);
    EXPECT_TRUE(Has(shiori_->Received(), "Event: OnNetworkHeavy\r\n"));
    EXPECT_EQ(shiori_->Received().find("OnBIFFFailure"), std::string::npos);
    for (int tick = 1; tick <= 8; ++tick)
        form_->mailcheck().Tick();
    EXPECT_TRUE(Has(shiori_->Received(), "Event: OnBIFFFailure\r\nReference0: timeout\r\n"));
    EXPECT_EQ(mail.state, tmailcountchecker::idle);
    EXPECT_FALSE(mail.success);
    EXPECT_FALSE(mail.failed);
}

// After the goodbye's "\-" the windows fade before the loop quits: a check still connected to a
// silent peer ticks on meanwhile and tells the ghost nothing, neither that the net is heavy nor
// that the check timed out.
TEST_F(MainformMail, TicksAfterTheGoodbyesEndRaiseNoEvent)
{
    tmailcountchecker& mail = ConnectToSilentPeer();
    ASSERT_EQ(mail.state, tmailcountchecker::connected);
    shiori_->ClearLogs();
    form_->player().closingflag = true;
    for (int tick = 1; tick <= 20; ++tick)
        form_->mailcheck().Tick();
    EXPECT_EQ(shiori_->Received().find("OnNetworkHeavy"), std::string::npos) << shiori_->Received();
    EXPECT_EQ(shiori_->Received().find("OnBIFFFailure"), std::string::npos) << shiori_->Received();
    mail.Abort();
}

TEST_F(MainformMail, APeerTalkingOnAfterQuitDoesNotHoldTheCheck)
{
    // The peer answers the whole dialogue, then sends a line every 5 ms for 25 seconds.
    const std::string server = Server("VELMOR_POP3_CHATTY");
    Account(0, server);
    const DWORD start = GetTickCount();
    const std::string log = Check();
    const DWORD took = GetTickCount() - start;
    EXPECT_LT(took, 10000u);
    EXPECT_TRUE(Has(log, "Event: OnBIFFComplete\r\nReference0: 3\r\nReference1: 300\r\nReference2: " + server + "\r\n"))
        << log;
    // Greeting, USER, PASS, STAT and QUIT with their answers: nothing the peer sent later.
    const std::vector<std::string>& lines = form_->mailcheck().mail->Lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "QUIT");
    EXPECT_EQ(lines[8], "+OK bye");
    EXPECT_EQ(form_->mailcheck().mail->state, tmailcountchecker::idle);
    EXPECT_FALSE(form_->player().networkbusy);
}

// Handles window messages for about `ms` milliseconds.
void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        Application().ProcessMessages();
        Sleep(5);
    }
}

TEST_F(MainformMail, BytesWithoutALineEndAreNoProgress)
{
    // A byte every 50 ms, never a line end: between two ticks of the time-out, bytes arrive.
    form_->mailcheck().mail = std::make_shared<tmailcountchecker>();
    tmailcountchecker& mail = *form_->mailcheck().mail;
    mail.host = Server("VELMOR_POP3_DRIP");
    ASSERT_TRUE(mail.Start());
    for (int i = 0; i < 5000 && mail.state != tmailcountchecker::receiving; ++i)
        Application().ProcessMessages(), Sleep(1);
    ASSERT_EQ(mail.state, tmailcountchecker::receiving);
    shiori_->ClearLogs();
    for (int tick = 1; tick <= 20 && mail.state != tmailcountchecker::idle; ++tick) {
        form_->mailcheck().Tick();
        PumpFor(150);
    }
    EXPECT_TRUE(Has(shiori_->Received(), "Event: OnBIFFFailure\r\nReference0: timeout\r\n")) << mail.timeoutcount;
    EXPECT_EQ(mail.state, tmailcountchecker::idle);
    EXPECT_TRUE(mail.Lines().empty());
}

Tmainform* sampled = nullptr;
int busysamples = 0;
void CALLBACK SampleBusy(HWND, UINT, UINT_PTR, DWORD)
{
    if (sampled && sampled->SstpBusy())
        ++busysamples;
}

TEST_F(MainformMail, ACheckEndsAtItsDeadlineAndTheHostAnswersAgain)
{
    // The dripping peer, and a peer whose every line is whole but comes 1.5 s late (the whole
    // dialogue would take 7.5 s): both end at the check's deadline as a time-out, with the
    // host refusing requests only meanwhile.
    for (const char* peer : {"VELMOR_POP3_DRIP", "VELMOR_POP3_SLOW"}) {
        SCOPED_TRACE(peer);
        const std::string server = Server(peer);
        form_->mailcheck().mail = std::make_shared<tmailcountchecker>();
        form_->mailcheck().mail->deadlinems = 3000;
        Account(0, server);
        sampled = form_;
        busysamples = 0;
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, SampleBusy);
        const DWORD start = GetTickCount();
        const std::string log = Check();
        const DWORD took = GetTickCount() - start;
        KillTimer(nullptr, timer);
        sampled = nullptr;
        EXPECT_GE(took, 2900u);
        EXPECT_LT(took, 6000u);
        EXPECT_TRUE(form_->mailcheck().mail->expired);
        EXPECT_TRUE(Has(log, "Event: OnBIFFFailure\r\nReference0: timeout\r\nReference2: " + server + "\r\n")) << log;
        EXPECT_EQ(log.find("OnBIFFComplete"), std::string::npos) << log;
        EXPECT_GT(busysamples, 10);
        EXPECT_FALSE(form_->SstpBusy());
        EXPECT_FALSE(form_->player().networkbusy);
    }
    // The next check starts afresh and succeeds.
    form_->mailcheck().mail = std::make_shared<tmailcountchecker>();
    const std::string dovecot = Server("VELMOR_POP3_PORT");
    Account(0, dovecot);
    const std::string log = Check();
    EXPECT_TRUE(Has(log, "Event: OnBIFFComplete\r\nReference0: 2\r\nReference1: 169\r\nReference2: " + dovecot + "\r\n"))
        << log;
    EXPECT_FALSE(form_->mailcheck().mail->expired);
}

TEST_F(MainformMail, AccountsRotateToTheNextWithAHost)
{
    const std::string closed = Server("VELMOR_POP3_CLOSED");
    struct Row {
        std::vector<int> accounts;
        int start;
        std::vector<int> sequence;
    } rows[] = {
        {{0, 7}, 0, {7, 0, 7}},
        {{3}, 3, {3, 3}},
        {{2, 5}, 5, {2, 5}},
        {{1, 6}, 0, {0, 0}},  // an empty current account is never left by itself
        {{4}, 6, {6}},
    };
    for (const Row& row : rows) {
        for (auto& host : form_->mailhost)
            host.clear();
        for (int id : row.accounts)
            Account(id, closed);
        form_->currentmailid = row.start;
        for (int expected : row.sequence) {
            form_->CheckMail();
            EXPECT_EQ(form_->currentmailid, expected) << "start " << row.start;
        }
    }
}

// The mailbox answered the count at once; only the goodbye to QUIT is slow: its first bytes come
// at once and its line end 5 s later, past the 3 s the count is held to once QUIT has gone out.
// The count ends the check as that line would have, and the count received is reported.
TEST_F(MainformMail, AGoodbyeSlowerThanTheGraceKeepsTheCountReceived)
{
    const std::string server = Server("VELMOR_POP3_SLOWQUIT");
    Account(0, server);
    const std::string log = Check();
    EXPECT_TRUE(Has(log, "Event: OnBIFFComplete\r\nReference0: 4\r\nReference1: 400\r\nReference2: " + server + "\r\n"))
        << log;
    EXPECT_EQ(log.find("OnBIFFFailure"), std::string::npos) << log;
    const std::vector<std::string>& lines = form_->mailcheck().mail->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "QUIT");
    EXPECT_FALSE(form_->mailcheck().mail->expired);
    EXPECT_EQ(form_->mailcheck().mail->state, tmailcountchecker::idle);
    EXPECT_FALSE(form_->player().networkbusy);
}

// The server's name is looked up at a name server that never answers (for the resolver's own
// 30 s): the lookup is part of the check, so the window goes on handling its messages meanwhile
// and the check's deadline ends it, told as a time-out, while the lookup still hangs.
TEST_F(MainformMail, ANameLookupThatNeverAnswersIsInsideTheChecksDeadline)
{
    blackhole::tresolver resolver;
    if (!resolver.Ready())
        GTEST_SKIP() << resolver.why;
    const std::string server = std::string(blackhole::kHost) + ":110";
    form_->mailcheck().mail = std::make_shared<tmailcountchecker>();
    form_->mailcheck().mail->deadlinems = 3000;
    Account(0, server);
    sampled = form_;
    busysamples = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, SampleBusy);
    const std::string log = Check();
    KillTimer(nullptr, timer);
    sampled = nullptr;
    EXPECT_GT(resolver.Swallowed(), 0) << "the name was not looked up";
    EXPECT_TRUE(form_->mailcheck().mail->expired);
    EXPECT_TRUE(Has(log, "Event: OnBIFFFailure\r\nReference0: timeout\r\nReference2: " + server + "\r\n")) << log;
    // The window's timers ran while the name was being looked up.
    EXPECT_GT(busysamples, 10);
    EXPECT_FALSE(form_->player().networkbusy);

    // The lookup left behind does not hold the next check.
    form_->mailcheck().mail = std::make_shared<tmailcountchecker>();
    const std::string dovecot = Server("VELMOR_POP3_PORT");
    Account(0, dovecot);
    EXPECT_TRUE(Has(Check(), "Event: OnBIFFComplete\r\nReference0: 2\r\nReference1: 169\r\nReference2: " + dovecot + "\r\n"));
}

// The deadline holds at every read as well as in Wait: a check pumped by someone else's message
// loop (no Wait, no time-out tick) against the dripping peer ends at its deadline all the same,
// expired and idle, instead of reading the drip for as long as the peer keeps it up.
TEST_F(MainformMail, TheDeadlineEndsACheckAtAReadWithoutWait)
{
    form_->mailcheck().mail = std::make_shared<tmailcountchecker>();
    tmailcountchecker& mail = *form_->mailcheck().mail;
    mail.host = Server("VELMOR_POP3_DRIP");
    mail.deadlinems = 1000;
    ASSERT_TRUE(mail.Start());
    // Bounded: ten times the deadline.
    for (int i = 0; i < 1000 && mail.state != tmailcountchecker::idle; ++i)
        PumpFor(10);
    EXPECT_TRUE(mail.expired);
    EXPECT_EQ(mail.state, tmailcountchecker::idle);
}

}  // namespace
