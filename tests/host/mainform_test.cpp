/*
 * Tests of the main form's start-up, settings file and end. Each test builds a temporary program
 * folder with a profile folder and creates the form through Application. It then checks the
 * members, and the profile's mainform.txt both while the form runs and after DestroyForms.
 * RecordBox stands in for message boxes, so a test can read the last text shown without any dialog
 * blocking. The last two tests cover the script player's step timer and the status overlay.
 */
#include "host/_mainform.h"

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "core/messagebox.h"
#include "core/programend.h"
#include "foundation/timerex.h"
#include "host/windows/stateform.h"
#include "tests/common/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Text of the most recent message box. SetUp clears it, so each test sees only its own boxes.
std::string lastbox;

// Answers every box with IDOK and keeps its text for the test to check.
int RecordBox(const std::string& text, const std::string&, unsigned)
{
    lastbox = text;
    return IDOK;
}

class MainformTest : public ::testing::Test {
protected:
    // The profile folder must exist and be set before Make, because creating the form reads and
    // writes mainform.txt there.
    void SetUp() override
    {
        Application().Reset();
        program = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("profile"));
        SetWindowProfileFolder(program + "profile\\");
        lastbox.clear();
        SetMessageBoxHandler(RecordBox);
    }
    void TearDown() override
    {
        // Forms still alive are reset before the profile folder and the box handler are cleared.
        Application().Reset();
        Application().OnException = nullptr;
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    void Folder(const std::string& name) { std::filesystem::create_directories(tmp.File(name)); }
    std::string Settings() { return tmp.Read("profile\\mainform.txt"); }
    // The trailing CRLF makes this match a whole line, so "lastletter,1" does not match
    // "lastletter,10".
    bool Has(const std::string& line) { return Settings().find(line + "\r\n") != std::string::npos; }
    Tmainform& Make() { return Application().CreateForm<Tmainform>(program); }

    testing_support::TestFolder tmp{"mainform"};
    std::string program;
};

TEST_F(MainformTest, FirstStartPicksLanguageMarksTheRunAndSavesAtTheEnd)
{
    Folder("ghost\\tovani");
    Folder("language");
    // Under the test's Japanese user language the default file is "japan.lcl".
    tmp.Write("language\\japan.lcl",
              "name,\x93\xfa\x96\x7b\x8c\xea\r\npopupmenu.strings\r\n{\r\nquitbutton.caption,\x82\xa8\x82\xed\x82\xe8(&Q)\r\n}\r\n"
              "system.properties\r\n{\r\nballoon.font.height,14\r\n}\r\n");
    {
        Tmainform& m = Make();
        EXPECT_EQ(m.languagefilename, "japan.lcl");
        EXPECT_EQ(m.codepage, 932);
        EXPECT_EQ(m.fonts.balloonfontheight, 14);
        EXPECT_EQ(m.popupmenu0->Items().Find("quitbutton")->Caption, "\x82\xa8\x82\xed\x82\xe8(&Q)");
        // An item the file does not name keeps the layout's caption.
        EXPECT_EQ(m.popupmenu0->Items().Find("biffbutton")->Caption,
                  "\x83\x81\x81[\x83\x8b\x83`\x83" "F\x83" "b\x83N(&M)");
        EXPECT_NE(m.popupmenu0->Items().Find("switchrootbutton")->Find("switchproxybutton"), nullptr);
        EXPECT_EQ(m.ghostname, "ghost\\tovani");
        EXPECT_EQ(m.messagetimer2->Delay(), 50u);
        EXPECT_EQ(m.ClientWidth(), 311);
        EXPECT_EQ(m.ClientHeight(), 398);
        EXPECT_TRUE(m.serverstarttimer->Enabled());
        EXPECT_FALSE(m.timer->Enabled());
        EXPECT_TRUE(m.stayontop());
        EXPECT_GE(m.mailoffset, -4);
        EXPECT_LE(m.mailoffset, 4);
        for (const char* folder : {"log", "temp", "plugin", "ghost", "balloon"})
            EXPECT_TRUE(tmp.Exists(folder)) << folder;
        // While the host runs the file tells of an unclean end.
        EXPECT_TRUE(Has("ghostname,ghost\\tovani"));
        // While running, the file holds lastletter 1. Only the end-of-run save turns it to 0, so a
        // file left at 1 marks an unclean end.
        EXPECT_TRUE(Has("lastletter,1"));
        m.messagetimer2->SetDelay(30);
        // DestroyForms runs the end-of-run save. The checks below therefore read the final file,
        // including the message speed changed to 30 just above.
        Application().DestroyForms();
    }
    EXPECT_TRUE(Has("lastletter,0"));
    EXPECT_TRUE(Has("languagefilename,japan.lcl"));
    EXPECT_TRUE(Has("messagespeed,30"));
    EXPECT_TRUE(Has("stayontop,1"));
}

TEST_F(MainformTest, DeletedGhostFallsBackToTheDefaultWhichIsToldLastLetter)
{
    Folder("ghost\\tovani");
    // The stored ghost folder no longer exists, so the form falls back to ghost\tovani, the only
    // ghost folder present.
    tmp.Write("profile\\mainform.txt", "ghostname,ghost\\gone\r\nlastletter,1\r\nmessagespeed,0\r\ncurrentmailid,12\r\n");
    Tmainform& m = Make();
    EXPECT_EQ(m.ghostname, "ghost\\tovani");
    EXPECT_TRUE(m.lastletter);
    EXPECT_EQ(m.messagetimer2->Delay(), 50u);  // a stored 0 would stop the player
    // The stored mail id of 12 is expected back as 0 after the fallback.
    EXPECT_EQ(m.currentmailid, 0);
    EXPECT_TRUE(Has("ghostname,ghost\\tovani"));
    EXPECT_TRUE(Has("lastletter,1"));
}

TEST_F(MainformTest, ARunningGhostIsKeptAndSavedAtTheEnd)
{
    Folder("ghost\\tovani");
    Folder("ghost\\other");
    tmp.Write("profile\\mainform.txt", "ghostname,ghost\\other\r\nlastletter,1\r\n");
    {
        Tmainform& m = Make();
        EXPECT_EQ(m.ghostname, "ghost\\other");
        // The file says lastletter,1, but a kept ghost leaves the member false; only the fallback
        // case above sets it.
        EXPECT_FALSE(m.lastletter);
        // A save while running (the settings dialog) keeps the crash marker.
        m.SaveProfile();
        // A mid-run save writes the default ghost and keeps the marker at 1. Only the end save
        // below writes the running ghost and 0.
        EXPECT_TRUE(Has("ghostname,ghost\\tovani"));
        EXPECT_TRUE(Has("lastletter,1"));
        Application().DestroyForms();
    }
    EXPECT_TRUE(Has("ghostname,ghost\\other"));
    EXPECT_TRUE(Has("lastletter,0"));
}

TEST_F(MainformTest, NoGhostAtAllEndsWithoutTouchingTheSettings)
{
    const std::string before = "ghostname,ghost\\gone\r\nmailpassword0,secret\r\n";
    tmp.Write("profile\\mainform.txt", before);
    // No ghost folder exists, so construction throws ProgramEnd after one message box. The
    // settings file must stay byte for byte as written.
    EXPECT_THROW(Make(), ProgramEnd);
    EXPECT_EQ(lastbox, "....");
    Application().DestroyForms();
    EXPECT_EQ(Settings(), before);
}

TEST_F(MainformTest, OldPlainPasswordsAreStoredProtected)
{
    Folder("ghost\\tovani");
    tmp.Write("profile\\mainform.txt", "mailpassword3,pl41n-mail\r\nproxypassword7,pl41n-proxy\r\n");
    {
        Tmainform& m = Make();
        EXPECT_EQ(m.mailpassword[3], "pl41n-mail");
        EXPECT_EQ(m.proxypassword[7], "pl41n-proxy");
        Application().DestroyForms();
    }
    const std::string saved = Settings();
    // Plain values from the old file are written back only in the "protected:" form. Reading them
    // with a new form restores the same text.
    EXPECT_EQ(saved.find("pl41n"), std::string::npos);
    EXPECT_NE(saved.find("mailpassword3,protected:"), std::string::npos);
    Tmainform& again = Make();
    EXPECT_EQ(again.mailpassword[3], "pl41n-mail");
    EXPECT_EQ(again.proxypassword[7], "pl41n-proxy");
}

TEST_F(MainformTest, ScriptsPlayThroughTheStepTimer)
{
    Folder("ghost\\tovani");
    Tmainform& m = Make();
    m.talklog = true;
    m.PlayScript("\\0\\s[0]hello\\e");
    EXPECT_EQ(tmp.Read("talk.log"), "\\0\\s[0]hello\\e\r\n");
    EXPECT_EQ(m.player().playerstate, tscriptplayer::playing);
    EXPECT_TRUE(m.messagetimer2->Running());
    const DWORD start = GetTickCount();
    // Pumps messages for up to 10 seconds so the step timer can run. Sleep(1) keeps the loop from
    // spinning.
    while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000) {
        Sleep(1);
        Application().ProcessMessages();
    }
    EXPECT_EQ(m.player().playerstate, tscriptplayer::idle);
    // Zero means no step message is still queued once playing ends.
    EXPECT_EQ(m.player().stepposted.load(), 0);
}

TEST_F(MainformTest, StatusLinesGoToTheOverlayAndFollowTheSetting)
{
    Folder("ghost\\tovani");
    tmp.Write("profile\\mainform.txt", "statevisible,0\r\n");
    Tmainform& m = Make();
    Tstateform& state = Application().CreateForm<Tstateform>();
    m.AttachStateForm(&state);
    m.AddStatusLine("loading PIRO subsystem.");
    // The replace overwrites the last line, so one line remains.
    m.ReplaceStatusLine("loading MAKOTO subsystem.");
    EXPECT_EQ(state.Lines().GetText(), "loading MAKOTO subsystem.\r\n");
    // With statevisible 0 the overlay takes lines but stays hidden. Once the setting is true, the
    // next added line shows it.
    EXPECT_FALSE(state.Visible());
    m.statevisible = true;
    m.AddStatusLine("Materialize.");
    EXPECT_TRUE(state.Visible());
}

}  // namespace
