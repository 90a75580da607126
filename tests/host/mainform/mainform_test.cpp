/*
 * Tests of the main window created through the application's form factory on a temporary program
 * folder: each test lays out ghost, language and profile folders, makes the form, and checks what
 * it read, what it writes to profile\mainform.txt, and how its timers, modules, status overlay and
 * script player behave. SetUp turns hot keys off, resets the application, points window profiles
 * into the temporary folder and routes message boxes to RecordBox, and TearDown undoes each of
 * these. Tests that check the end-of-run save destroy the forms inside a block before reading the
 * file back.
 */
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "core/messagebox.h"
#include "core/programend.h"
#include "foundation/datafilescramble.h"
#include "foundation/soundthread.h"
#include "foundation/timerex.h"
#include "host/mainform/mainformsounds.h"
#include "host/settings/languagefile.h"
#include "host/modules/tai.h"
#include "host/modules/tpiro.h"
#include "host/modules/ttranslator.h"
#include "host/windows/stateform.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Text of the latest message box; SetUp clears it so a test sees only its own boxes.
std::string lastbox;

// Message box handler for the tests: records the text and answers IDOK at once, ignoring the
// caption and flags, so no dialog waits for a click.
int RecordBox(const std::string& text, const std::string&, unsigned)
{
    lastbox = text;
    return IDOK;
}

class MainformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every form a test makes starts with hot keys off.
        Tmainform::TakeHotKeys = false;
        Application().Reset();
        // The program folder ends with a backslash; the expected paths in GhostFolders are built
        // by appending to it.
        program = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("profile"));
        // The form's settings land in the profile subfolder, which is where Settings reads
        // mainform.txt.
        SetWindowProfileFolder(program + "profile\\");
        lastbox.clear();
        SetMessageBoxHandler(RecordBox);
    }
    void TearDown() override
    {
        // The application is reset again and its exception hook dropped, so later tests inherit no
        // forms or handler.
        Application().Reset();
        Application().OnException = nullptr;
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    void Folder(const std::string& name) { std::filesystem::create_directories(tmp.File(name)); }
    std::string Settings() { return tmp.Read("profile\\mainform.txt"); }
    // The trailing CRLF makes the match end at the line end, so "lastletter,1" does not match a
    // line "lastletter,10".
    bool Has(const std::string& line) { return Settings().find(line + "\r\n") != std::string::npos; }
    // The application owns the form it creates; DestroyForms ends it and runs its end-of-run save.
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
        // With no stored setting, the default language file is chosen and its code page, font
        // height and captions are applied.
        EXPECT_EQ(m.languagefilename, "japan.lcl");
        EXPECT_EQ(m.codepage(), 932);
        EXPECT_EQ(m.fonts.balloonfontheight, 14);
        EXPECT_EQ(m.popupmenu0()->Items().Find("quitbutton")->Caption, "\x82\xa8\x82\xed\x82\xe8(&Q)");
        // An item the file does not name keeps the layout's caption.
        EXPECT_EQ(m.popupmenu0()->Items().Find("biffbutton")->Caption,
                  "\x83\x81\x81[\x83\x8b\x83`\x83" "F\x83" "b\x83N(&M)");
        EXPECT_NE(m.popupmenu0()->Items().Find("switchrootbutton")->Find("switchproxybutton"), nullptr);
        EXPECT_EQ(m.ghostname, "ghost\\tovani");
        // No stored message speed gives a step delay of 50 ms.
        EXPECT_EQ(m.messagetimer2()->Delay(), 50u);
        EXPECT_EQ(m.ClientWidth(), 311);
        EXPECT_EQ(m.ClientHeight(), 398);
        EXPECT_TRUE(m.serverstarttimer()->Enabled());
        EXPECT_FALSE(m.timer()->Enabled());
        EXPECT_TRUE(m.stayontop());
        // The mail offset is drawn at start and must lie within -4..4.
        EXPECT_GE(m.ClockState().mailoffset, -4);
        EXPECT_LE(m.ClockState().mailoffset, 4);
        for (const char* folder : {"log", "temp", "plugin", "ghost", "balloon"})
            EXPECT_TRUE(tmp.Exists(folder)) << folder;
        // While the host runs the file tells of an unclean end.
        EXPECT_TRUE(Has("ghostname,ghost\\tovani"));
        // While the form runs, the saved marker is 1, so a crash leaves it set for the next start.
        EXPECT_TRUE(Has("lastletter,1"));
        // Changing the delay here lets the final save show the new value 30.
        m.messagetimer2()->SetDelay(30);
        // Destroying the form saves again, this time with lastletter 0.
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
    // The stored ghost folder does not exist, and the stored speed of 0 must not be taken as is.
    tmp.Write("profile\\mainform.txt", "ghostname,ghost\\gone\r\nlastletter,1\r\nmessagespeed,0\r\ncurrentmailid,12\r\n");
    Tmainform& m = Make();
    EXPECT_EQ(m.ghostname, "ghost\\tovani");
    // After the fallback, the stored marker 1 is kept as lastletter true.
    EXPECT_TRUE(m.lastletter);
    EXPECT_EQ(m.messagetimer2()->Delay(), 50u);  // a stored 0 would stop the player
    // The stored mail id 12 is not kept; the form starts at 0.
    EXPECT_EQ(m.currentmailid, 0);
    // The fallback ghost and marker are written back to the file at once.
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
        // Unlike the fallback case, a stored marker with an existing ghost leaves lastletter
        // false.
        EXPECT_FALSE(m.lastletter);
        // A save while running (the settings dialog) keeps the crash marker.
        m.SaveProfile();
        // The save during the run writes the default ghost name along with the marker; the running
        // ghost's name appears only after the end-of-run save checked below.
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
    // Without any ghost folder, making the form throws ProgramEnd after one message box.
    EXPECT_THROW(Make(), ProgramEnd);
    EXPECT_EQ(lastbox, "....");
    Application().DestroyForms();
    // The file is byte for byte what the test wrote, including the line the form never reads.
    EXPECT_EQ(Settings(), before);
}

// Settings kept in a ".det" file scrambled with the default key, in the program's own folder (the
// current folder, which holds the key registry): read, and kept as they are on disk. The program
// starts, runs and ends with them; saving changes nothing, and the loss of the changes is told.
TEST_F(MainformTest, ADefaultKeyedDetProfileIsReadAndTheProgramGoesOn)
{
    Folder("ghost\\tovani");
    Folder("ghost\\other");
    // The plain settings are XORed with the joined key words and then mixed with the second key
    // word, over the full byte count, to form the .det contents.
    std::string bytes = "ghostname,ghost\\other\r\nlastletter,0\r\nmessagespeed,70\r\n";
    datafilescramble::XorWithKey(bytes, datafilescramble::SecondKeyWord + datafilescramble::FirstKeyWord);
    datafilescramble::RandomMix(bytes, static_cast<int32_t>(bytes.size()), datafilescramble::SecondKeyWord);
    tmp.Write("profile\\mainform.det", bytes);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder is switched to the program folder for the run and restored below, after a
    // caught ProgramEnd as well.
    std::filesystem::current_path(tmp.Path());
    // Emptying the exit notices first means the later take sees only this run's notices.
    TakeExitNotices();
    try {
        Tmainform& m = Make();
        EXPECT_EQ(m.ghostname, "ghost\\other");
        EXPECT_EQ(m.messagetimer2()->Delay(), 70u);
        m.SaveProfile();
        Application().DestroyForms();
    } catch (const ProgramEnd& e) {
        ADD_FAILURE() << "the program ended: " << e.what();
    }
    std::filesystem::current_path(previous);
    // After the run and a save, the scrambled file is unchanged and no plain mainform.txt was
    // written.
    EXPECT_EQ(tmp.Read("profile\\mainform.det"), bytes);
    EXPECT_FALSE(tmp.Exists("profile\\mainform.txt"));
    const std::vector<std::string> notices = TakeExitNotices();
    // Exactly one notice tells of the lost changes, and it names the .det file.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("mainform.det"), std::string::npos) << notices[0];
}

TEST_F(MainformTest, OldPlainPasswordsAreStoredProtected)
{
    Folder("ghost\\tovani");
    // Old profiles hold the passwords as plain text under indexed keys.
    tmp.Write("profile\\mainform.txt", "mailpassword3,pl41n-mail\r\nproxypassword7,pl41n-proxy\r\n");
    {
        Tmainform& m = Make();
        EXPECT_EQ(m.mailpassword[3], "pl41n-mail");
        EXPECT_EQ(m.proxypassword[7], "pl41n-proxy");
        Application().DestroyForms();
    }
    const std::string saved = Settings();
    // After the save, neither plain value is anywhere in the file, and the mail password carries
    // the "protected:" prefix.
    EXPECT_EQ(saved.find("pl41n"), std::string::npos);
    EXPECT_NE(saved.find("mailpassword3,protected:"), std::string::npos);
    // A fresh form made after the first one is destroyed reads the protected values back to the
    // same plain text.
    Tmainform& again = Make();
    EXPECT_EQ(again.mailpassword[3], "pl41n-mail");
    EXPECT_EQ(again.proxypassword[7], "pl41n-proxy");
}

TEST_F(MainformTest, ScriptsPlayThroughTheStepTimer)
{
    Folder("ghost\\tovani");
    Tmainform& m = Make();
    // With the talk log on, each played script is appended to talk.log in the program folder,
    // ending in CRLF.
    m.SetTalkLog(true);
    m.PlayScript("\\0\\s[0]hello\\e");
    EXPECT_EQ(tmp.Read("talk.log"), "\\0\\s[0]hello\\e\r\n");
    EXPECT_EQ(m.player().playerstate, tscriptplayer::playing);
    EXPECT_TRUE(m.messagetimer2()->Running());
    const DWORD start = GetTickCount();
    // Messages are pumped for up to 10 s so the step timer can drive the player to the end of the
    // script.
    while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000) {
        Sleep(1);
        Application().ProcessMessages();
    }
    EXPECT_EQ(m.player().playerstate, tscriptplayer::idle);
    // When the script ends, no step messages are left posted.
    EXPECT_EQ(m.player().stepposted.load(), 0);
}

TEST_F(MainformTest, StatusLinesGoToTheOverlayAndFollowTheSetting)
{
    Folder("ghost\\tovani");
    // The stored setting starts the overlay hidden.
    tmp.Write("profile\\mainform.txt", "statevisible,0\r\n");
    Tmainform& m = Make();
    Tstateform& state = Application().CreateForm<Tstateform>();
    m.AttachStateForm(&state);
    m.AddStatusLine("loading PIRO subsystem.");
    m.ReplaceStatusLine("loading MAKOTO subsystem.");
    // The replaced line takes the place of the last one, so only the second text remains.
    EXPECT_EQ(state.Lines().GetText(), "loading MAKOTO subsystem.\r\n");
    EXPECT_FALSE(state.Visible());
    // Setting the flag directly takes effect on the next added line, which shows the overlay.
    m.statevisible = true;
    m.AddStatusLine("Materialize.");
    EXPECT_TRUE(state.Visible());
}

TEST_F(MainformTest, WindowFontAndClock)
{
    Folder("ghost\\tovani");
    Tmainform& m = Make();
    LOGFONTA font = {};
    // GetObjectA returns 0 if the handle is not a font, so the assert stops the test before the
    // field checks.
    ASSERT_NE(GetObjectA(m.ControlFont(), sizeof(font), &font), 0);
    EXPECT_STREQ(font.lfFaceName, DefaultWindowFontName);
    // A height of -12 is a character height of 12 pixels.
    EXPECT_EQ(font.lfHeight, -12);

    // The interpreter's clock is the multimedia clock behind the clock seam.
    struct tsplitclock : tclock {
        LocalTime Now() const override { return LocalTime(); }
        uint32_t TickCount() const override { return 5; }
        uint32_t MultimediaMs() const override { return 777777; }
    } clock;
    SetClock(&clock);
    const uint32_t ms = m.player().Stage().loop.ClockMs();
    // The clock seam is reset before the check, so no later code sees the fake clock.
    SetClock(nullptr);
    EXPECT_EQ(ms, 777777u);
}

TEST_F(MainformTest, GhostFolders)
{
    Folder("ghost\\tovani");
    Tmainform& m = Make();
    // The form's ghost record is copied, edited, and handed back through SetGhost.
    tcurrentghost inuse = m.ghost();
    inuse.mastername = "master";
    inuse.shellname = "blue";
    m.SetGhost(inuse);
    // Each folder is built from the one before it, using the master and shell names set above.
    EXPECT_EQ(m.GhostDir(), program + "ghost\\tovani\\");
    EXPECT_EQ(m.GhostSubDir(), program + "ghost\\tovani\\ghost\\");
    EXPECT_EQ(m.MasterDir(), program + "ghost\\tovani\\ghost\\master\\");
    EXPECT_EQ(m.CurrentShellDir(), program + "ghost\\tovani\\shell\\blue\\");
}

// The module stages load the SHIORI, PIRO and translator modules; every rebuild unloads the old
// module before the new one loads (a library loaded twice at once would see no second attach).
TEST_F(MainformTest, ModuleStagesLoadAndRebuildInOrder)
{
    Folder("ghost\\tovani\\ghost\\master");
    Folder("ghost\\tovani\\shell\\master");
    const std::string master = tmp.File("ghost\\tovani\\ghost\\master");
    using testing_support::TestModule;
    TestModule shiori("testshiori", master, "shiori.dll");
    TestModule piro("testpiro", master, "piro.dll");
    TestModule makoto("testmakoto", master, "makoto.dll");
    // The translator's table adds the prefix "T:", so translating "a" gives "T:a".
    makoto.SetTable("!prefix T:\n");
    Tmainform& m = Make();
    Tstateform& state = Application().CreateForm<Tstateform>();
    m.AttachStateForm(&state);
    tcurrentghost inuse = m.ghost();
    inuse.mastername = "master";
    inuse.shellname = "master";
    m.SetGhost(inuse);
    m.StartUp();
    ASSERT_TRUE(m.shiorihost() && m.pirohost() && m.translator());
    EXPECT_TRUE(m.shiorihost()->Loaded());
    EXPECT_TRUE(m.pirohost()->Loaded());
    EXPECT_TRUE(m.translator()->Active());
    EXPECT_EQ(m.translator()->Translate("a"), "T:a");
    const std::string lines = state.Lines().GetText();
    EXPECT_NE(lines.find("loading SHIORI subsystem - "), std::string::npos) << lines;
    EXPECT_NE(lines.find("loading PIRO subsystem - "), std::string::npos) << lines;
    EXPECT_NE(lines.find("loading MAKOTO subsystem - "), std::string::npos) << lines;

    // The start-up calls are cleared so only the rebuild's calls are checked.
    for (const TestModule* module : {&shiori, &piro, &makoto})
        module->ClearLogs();
    m.LoadShiori();
    m.LoadPiro();
    m.reloadtranslatorbuttonClick();
    // Only load-related calls are kept, cut to four letters so "load <path>" compares as "load";
    // the old instance's unload and detach must come before the new attach and load.
    for (const TestModule* module : {&shiori, &piro, &makoto}) {
        std::vector<std::string> calls;
        for (const std::string& call : module->Calls())
            if (call == "unload" || call == "detach" || call == "attach" || call.rfind("load ", 0) == 0)
                calls.push_back(call.substr(0, 4));
        EXPECT_EQ(calls, (std::vector<std::string>{"unlo", "deta", "atta", "load"})) << module->Path();
    }
}

// "\\_v" plays a file of the master folder on the sound thread; "\\_V" waits until the thread's
// notices end it.
TEST_F(MainformTest, ScriptSoundPlaysAndTheScriptWaitsForIt)
{
    // Fake sound player; the lock guards the opened list, which is read by the test and written by
    // Open.
    struct tfakeplayer : tsoundplayer {
        std::mutex lock;
        std::vector<std::string> opened;
        DWORD Open(const std::string& path, HWND, UINT& device) override
        {
            std::lock_guard<std::mutex> hold(lock);
            opened.push_back(path);
            // Device 1 matches the lParam of the two notices posted below.
            device = 1;
            return 0;
        }
        DWORD Play(UINT, HWND) override { return 0; }
        DWORD Close(UINT) override { return 0; }
        void Beep() override {}
        bool PlaySync(const std::string&) override { return true; }
        bool PlayAsync(const std::string&) override { return true; }
    } player;
    SetSoundPlayer(&player);
    SetSoundTrace([](const std::string&) {});
    Folder("ghost\\tovani\\ghost\\master");
    // Only a.wav exists; missing.wav is absent from the master folder.
    tmp.Write("ghost\\tovani\\ghost\\master\\a.wav", "RIFF");
    Tmainform& m = Make();
    tcurrentghost inuse = m.ghost();
    inuse.mastername = "master";
    m.SetGhost(inuse);
    m.PlayScript("\\_v[missing.wav]\\_v[a.wav]\\_V" "b\\e");
    // Pumps messages until the condition holds or the time runs out.
    auto pump = [&](DWORD ms, auto until) {
        const DWORD start = GetTickCount();
        while (!until() && GetTickCount() - start < ms) {
            Sleep(1);
            Application().ProcessMessages();
        }
    };
    // Waits until the sound plays and the script is waiting on it.
    pump(2000, [&] { return m.sounds().soundplaying && m.player().soundwait; });
    // A further 300 ms shows that the script stays held and does not run on.
    pump(300, [] { return false; });
    EXPECT_TRUE(m.sounds().soundplaying);
    EXPECT_EQ(m.player().playerstate, tscriptplayer::playing);  // "\\_V" holds the script
    {
        std::lock_guard<std::mutex> hold(player.lock);
        // Only the existing file was opened, by its full master-folder path; the missing one never
        // reached Open.
        EXPECT_EQ(player.opened, (std::vector<std::string>{m.MasterDir() + "a.wav"}));
    }
    // The open's notice and the play's end.
    PostMessageA(m.Handle(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1);
    PostMessageA(m.Handle(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1);
    pump(5000, [&] { return m.player().playerstate == tscriptplayer::idle; });
    EXPECT_EQ(m.player().playerstate, tscriptplayer::idle);
    EXPECT_FALSE(m.sounds().soundplaying);
    // Once playing has ended, the sound thread is gone and the script runs to idle.
    EXPECT_EQ(m.sounds().soundthread, nullptr);
    // The real player and trace are restored for later tests.
    SetSoundPlayer(nullptr);
    SetSoundTrace(nullptr);
}

}  // namespace
