// Files dropped on the real main window: the window accepts drops, and WM_DROPFILES reaches the
// ghost's conversation module and the installer.
#include "host/mainform/_mainform.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "classlib/application.h"
#include "classlib/menu.h"
#include "core/messagebox.h"
#include "host/mainform/keroform.h"
#include "host/modules/tai.h"
#include "tests/common/dropfiles.h"
#include "tests/common/imagelibrarytest.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/modules/testmodules.h"

namespace {

using testing_support::AnswerOk;
using testing_support::CreateMainformWithTestModule;
using testing_support::DropBlock;
using testing_support::TestFolder;
using testing_support::TestModule;

TEST(MainformDrop, DroppedFilesReachTheGhostAndPackagesAreInstalled)
{
    Application().Reset();
    SetMessageBoxHandler(AnswerOk);
    TestFolder tmp{"mainformdrop"};
    std::filesystem::create_directories(tmp.File("dropped"));
    {
        std::unique_ptr<TestModule> shiori;
        Tmainform& m = CreateMainformWithTestModule(tmp, shiori);
        ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
        EXPECT_TRUE(GetWindowLongPtrA(m.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

        shiori->ClearLogs();
        SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({tmp.File("dropped")})), 0);
        const std::string log = shiori->Received();
        EXPECT_NE(log.find("Event: OnFileDropping\r\nReference0: " + tmp.File("dropped") + "\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Event: OnDirectoryDrop\r\n"), std::string::npos) << log;

        const std::string package = testing_support::BinaryPath("archives/packages/ghost.zip");
        SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({package})), 0);
        EXPECT_TRUE(std::filesystem::exists(tmp.File("ghost\\fresh\\ghost\\master\\words.txt")));
        EXPECT_NE(shiori->Received().find("Event: OnInstallComplete\r\nReference0: ghost\r\nReference1: Fresh\r\n"),
                  std::string::npos);
        EXPECT_FALSE(m.player().modalbusy);
        Application().DestroyForms();
    }
    Application().Reset();
    SetWindowProfileFolder("");
    SetMessageBoxHandler(nullptr);
}

// The ghost's answer to an install names the package through "%lastobjectname" (seen in the talk
// log, which holds each script as it is played).
TEST(MainformDrop, AnInstalledPackagesNameIsTheLastObjectName)
{
    Application().Reset();
    SetMessageBoxHandler(AnswerOk);
    TestFolder tmp{"mainformdropname"};
    {
        std::unique_ptr<TestModule> shiori;
        Tmainform& m = CreateMainformWithTestModule(tmp, shiori);
        ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
        shiori->SetTable("!version SHIORI/2.5\n[OnInstallComplete]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]got (%lastobjectname)\\e\n");
        m.SetTalkLog(true);
        const std::string package = testing_support::BinaryPath("archives/packages/ghost.zip");
        SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({package})), 0);
        std::ifstream in(tmp.File("talk.log"), std::ios::binary);
        const std::string talk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(talk.find("got (Fresh)"), std::string::npos) << talk;
        Application().DestroyForms();
    }
    Application().Reset();
    SetWindowProfileFolder("");
    SetMessageBoxHandler(nullptr);
}

// A dropped folder whose "updates2.dau" cannot be written (held open by another program) keeps
// its old list, and the ghost is not told that a list was made.
TEST(MainformDrop, AFolderWhoseListCannotBeWrittenIsNotReportedAsWritten)
{
    Application().Reset();
    SetMessageBoxHandler(AnswerOk);
    TestFolder tmp{"mainformdropheld"};
    std::filesystem::create_directories(tmp.File("dropped"));
    const std::string list = tmp.File("dropped\\updates2.dau");
    {
        std::ofstream out(list, std::ios::binary);
        out << "old list";
    }
    {
        std::ofstream out(tmp.File("dropped\\a.txt"), std::ios::binary);
        out << "a";
    }
    {
        std::unique_ptr<TestModule> shiori;
        Tmainform& m = CreateMainformWithTestModule(tmp, shiori);
        ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
        const HANDLE held = CreateFileA(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        shiori->ClearLogs();
        SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({tmp.File("dropped")})), 0);
        CloseHandle(held);
        const std::string log = shiori->Received();
        EXPECT_NE(log.find("Event: OnUpdatedataCreating\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Event: OnUpdatedataCreated\r\n"), std::string::npos) << log;
        std::ifstream in(list, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, "old list");
        Application().DestroyForms();
    }
    Application().Reset();
    SetWindowProfileFolder("");
    SetMessageBoxHandler(nullptr);
}

// After an install the ghost submenu lists the new ghost; a supplement for the current ghost
// loads it again whole: its names, the second character's place and the dress-up parts.
class MainformInstallReload : public testing_support::ImageLibraryTest {
protected:
    void SetUp() override
    {
        Tmainform::TakeHotKeys = false;
        Application().Reset();
        SetMessageBoxHandler(AnswerOk);
    }
    void TearDown() override { testing_support::EndMainformTest(shiori); }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp.File(name)).parent_path());
        tmp.Write(name, bytes);
    }
    void Copy(const std::string& from, const std::string& to)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp.File(to)).parent_path());
        ASSERT_TRUE(CopyFileA(testing_support::BinaryPath("tests/host/" + from).c_str(), tmp.File(to).c_str(), FALSE)) << from;
    }
    // The ghost "tovani" (Emily and Unyu) running with the logging module, both characters shown.
    Tmainform& StartTovani()
    {
        Write("profile\\mainform.txt", "ghostname,ghost\\tovani\r\n");
        Write("ghost\\tovani\\ghost\\master\\descript.txt", "name,Tovani\r\nsakura.name,Emily\r\nkero.name,Unyu\r\n");
        Write("ghost\\tovani\\shell\\master\\descript.txt", "name,master\r\n");
        Copy("shellpictures/red.png", "ghost\\tovani\\shell\\master\\surface0.png");
        Copy("shellpictures/blue.png", "ghost\\tovani\\shell\\master\\surface10.png");
        Tmainform& m = CreateMainformWithTestModule(tmp, shiori);
        m.CreateCharacterWindows();
        m.LoadGhost();
        m.LoadShiori();
        if (m.shiorihost() && m.shiorihost()->Loaded())
            m.reloadsurfacebuttonClick();
        return m;
    }
    static std::string Captions(const TMenuItem& root)
    {
        std::string all;
        for (size_t i = 0; i < root.Count(); ++i)
            all += root.Item(i).Caption + ";";
        return all;
    }
    static std::string WindowText(HWND window)
    {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

    TestFolder tmp{"mainforminstallreload"};
    std::unique_ptr<TestModule> shiori;
};

TEST_F(MainformInstallReload, TheMenusAreRebuiltAndASupplementReloadsTheWholeGhost)
{
    Tmainform& m = StartTovani();
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
    m.ClickMenuItem("remakemenubutton");
    m.ClickMenuItem("remakekisekaetreebutton");
    ASSERT_NE(m.keroform, nullptr);
    ASSERT_EQ(WindowText(m.Handle()), "Emily");
    ASSERT_EQ(Captions(*m.MenuItem("dressuprootbutton")), "");

    // A new ghost: listed at once.
    ASSERT_EQ(Captions(*m.MenuItem("ghostrootbutton")).find("New One;"), std::string::npos);
    const std::string ghost = testing_support::BinaryPath("archives/packages/ghost.zip");
    SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({ghost})), 0);
    ASSERT_TRUE(std::filesystem::exists(tmp.File("ghost\\fresh\\ghost\\master\\descript.txt")));
    EXPECT_NE(Captions(*m.MenuItem("ghostrootbutton")).find("New One;"), std::string::npos)
        << Captions(*m.MenuItem("ghostrootbutton"));

    // A supplement for this ghost; the characters stand where the user left them.
    m.SetBounds(200, m.Top(), m.Width(), m.Height());
    m.keroform->SetBounds(123, m.keroform->Top(), m.keroform->Width(), m.keroform->Height());
    shiori->ClearLogs();
    const std::string supplement = testing_support::BinaryPath("archives/packages/supplement_whole.zip");
    SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({supplement})), 0);
    ASSERT_NE(tmp.Read("ghost\\tovani\\ghost\\master\\descript.txt").find("Emilia"), std::string::npos);
    EXPECT_EQ(WindowText(m.Handle()), "Emilia");
    EXPECT_EQ(WindowText(m.keroform->Handle()), "Pyon");
    EXPECT_EQ(m.Left(), 200);
    EXPECT_EQ(m.keroform->Left(), 123);
    EXPECT_EQ(Captions(*m.MenuItem("dressuprootbutton")), "Cap;");
    // The module, let go for the install, answers again.
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
    EXPECT_FALSE(m.player().modalbusy);
}

// A ghost package without "directory" unpacks into the ghost folder itself; one whose members lie
// in the running ghost's folder is an install into that ghost: its module is let go while its
// files are replaced and the ghost is loaded again whole afterwards.
TEST_F(MainformInstallReload, AGhostPackageOverTheRunningGhostIsAnInstallIntoIt)
{
    Tmainform& m = StartTovani();
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
    ASSERT_NE(m.keroform, nullptr);
    ASSERT_EQ(WindowText(m.Handle()), "Emily");

    shiori->ClearLogs();
    const std::string package = testing_support::BinaryPath("archives/packages/ghost_nodir_current.zip");
    SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({package})), 0);
    EXPECT_EQ(tmp.Read("ghost\\tovani\\ghost\\master\\renewed.txt"), "renewed");
    ASSERT_NE(tmp.Read("ghost\\tovani\\ghost\\master\\descript.txt").find("Emilio"), std::string::npos);
    // Let go for the install and loaded again; the ghost shows its new names.
    EXPECT_EQ(shiori->CountCalls("unload"), 1);
    EXPECT_EQ(shiori->CountCalls("load"), 1);
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
    EXPECT_EQ(WindowText(m.Handle()), "Emilio");
    EXPECT_EQ(WindowText(m.keroform->Handle()), "Kyon");
    // The reloaded module hears how the install ended.
    const std::string log = shiori->Received();
    EXPECT_NE(log.find("Event: OnInstallComplete\r\nReference0: ghost\r\nReference1: Renewed\r\n"), std::string::npos)
        << log;
    EXPECT_LT(log.find("Event: OnInstallBegin\r\n"), log.find("Event: OnInstallComplete\r\n"));
    EXPECT_FALSE(m.player().modalbusy);
}

}  // namespace
