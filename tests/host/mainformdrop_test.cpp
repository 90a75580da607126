// Files dropped on the real main window: the window accepts drops, and WM_DROPFILES reaches the
// ghost's conversation module and the installer.
#include "host/_mainform.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "host/modules/tai.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

namespace {

// Message-box handler for the test: every box shown while it is set returns IDOK at once, with no
// dialog.
int Ok(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

// Builds one drop in the DROPFILES layout: the header, then the file list right after it. pFiles
// holds the list's offset from the block start. GHND zeroes the other header fields, so the names
// are narrow characters.
HDROP DropBlock(const std::string& path)
{
    // The first NUL ends the path and the second ends the list. Appending them as chars keeps both
    // in the string.
    const std::string list = path + '\0' + '\0';
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

// Gives a ghost "tovani" a test module and drops two things on the main window: a plain folder,
// which should reach the module as drop events, and a package archive, which should be installed
// under ghost\fresh and reported to the module.
TEST(MainformDrop, DroppedFilesReachTheGhostAndPackagesAreInstalled)
{
    Application().Reset();
    SetMessageBoxHandler(Ok);
    testing_support::TestFolder tmp{"mainformdrop"};
    const std::string program = tmp.Path() + "\\";
    std::filesystem::create_directories(tmp.File("profile"));
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\shell\\master"));
    std::filesystem::create_directories(tmp.File("dropped"));
    // The profile folder needs its trailing separator, and it is set back to "" at the end.
    SetWindowProfileFolder(program + "profile\\");
    {
        // The module lives in the ghost's master folder before LoadShiori runs. It stays in scope
        // until after DestroyForms, so the form never outlives it.
        testing_support::TestModule shiori("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll");
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.mastername = "master";
        m.shellname = "master";
        m.LoadShiori();
        // The rest of the test reads the module's log, so a failed load stops the test here.
        ASSERT_TRUE(m.shiorihost && m.shiorihost->Loaded());
        EXPECT_TRUE(GetWindowLongPtrA(m.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

        // Clearing the log drops the load-time requests, so the checks below see only what the
        // drop sent.
        shiori.ClearLogs();
        // SendMessageA runs the window procedure before it returns, so the log is complete when
        // read on the next line.
        SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock(tmp.File("dropped"))), 0);
        const std::string log = shiori.Received();
        EXPECT_NE(log.find("Event: OnFileDropping\r\nReference0: " + tmp.File("dropped") + "\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Event: OnDirectoryDrop\r\n"), std::string::npos) << log;

        const std::string package = testing_support::BinaryPath("archives/packages/ghost.zip");
        SendMessageA(m.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock(package)), 0);
        // The install is checked twice: on disk by a file under ghost\fresh, and by the completion
        // event with "ghost" and "Fresh" as its references.
        EXPECT_TRUE(std::filesystem::exists(tmp.File("ghost\\fresh\\ghost\\master\\words.txt")));
        EXPECT_NE(shiori.Received().find("Event: OnInstallComplete\r\nReference0: ghost\r\nReference1: Fresh\r\n"),
                  std::string::npos);
        // After the install the player must not be left marked modal-busy.
        EXPECT_FALSE(m.player().modalbusy);
        Application().DestroyForms();
    }
    // The global state is put back: the application, the profile folder and the message-box
    // handler.
    Application().Reset();
    SetWindowProfileFolder("");
    SetMessageBoxHandler(nullptr);
}

}  // namespace
