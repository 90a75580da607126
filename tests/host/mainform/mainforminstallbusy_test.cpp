// An install keeps the real main window modal-busy from its first step to its last, whatever the
// scripts it plays do: the ghost's answer to "OnInstallBegin" offers a choice, and while the install
// waits for it (the script itself has ended, which clears a script's own "\t") the host must still
// be busy. Every way out of the install lets the hold go, and leaves an open dialog's as it was.
#include "host/mainform/_mainform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "host/modules/tai.h"
#include "tests/common/dropfiles.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/modules/testmodules.h"

namespace {

using testing_support::AnswerOk;
using testing_support::CreateMainformWithTestModule;
using testing_support::DropBlock;
using testing_support::TestFolder;
using testing_support::TestModule;

// What the timer saw while the install waited for the choice of its begin script.
struct twaitseen {
    Tmainform* form = nullptr;
    int ticks = 0;
    bool choice = false;  // the script had ended, its choice waiting
    bool busy = false;    // the host was modal-busy then
};
twaitseen seen;

// Runs inside the install's own wait: once the script has ended with its choice up, notes whether
// the host is busy and chooses nothing, as a user who closes the choice does. A choice that never
// comes ends the wait after 10 s, so the install goes on.
void CALLBACK WhileTheInstallWaits(HWND, UINT, UINT_PTR, DWORD)
{
    tscriptplayer& player = seen.form->player();
    ++seen.ticks;
    // The choice waits from its tag on; the script has ended once its last token was read.
    const bool ended = player.scriptposition >= player.pendingscript.size();
    if (player.playerstate == tscriptplayer::choicewait && ended && !seen.choice) {
        seen.choice = true;
        seen.busy = player.modalbusy;
        player.SelectChoice("", "", tscriptorigin::ghost);
    } else if (seen.ticks > 500 && player.playerstate != tscriptplayer::idle) {
        player.SetPlayerState(tscriptplayer::idle);
    }
}

TEST(MainformInstallBusy, AnInstallHoldsTheHostBusyPastTheEndOfItsScriptsAndLetsGoOnEveryPath)
{
    Tmainform::TakeHotKeys = false;
    Application().Reset();
    SetMessageBoxHandler(AnswerOk);
    TestFolder tmp{"mainforminstallbusy"};
    std::unique_ptr<TestModule> shiori;
    Tmainform& m = CreateMainformWithTestModule(tmp, shiori);
    ASSERT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
    shiori->SetTable("!version SHIORI/2.5\n[OnInstallBegin]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]\\q[go,OnGo]\\e\n");

    struct tcase {
        const char* why;
        std::string package;
        bool dialog;  // a dialog is open all along
    };
    const std::vector<tcase> cases = {
        {"installed", "archives/packages/ghost.zip", false},
        {"refused", "archives/packages/refused.zip", false},
        {"of no known type", "archives/packages/shelltype.zip", false},
        {"installed under a dialog", "archives/packages/plugin.zip", true},
        {"failed under a dialog", "archives/packages/shelltype.zip", true},
    };
    seen.form = &m;
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.dialog)
            m.player().OpenDialog();
        seen = twaitseen{&m};
        const UINT_PTR timer = SetTimer(m.Handle(), 0x5E11, 20, WhileTheInstallWaits);
        shiori->ClearLogs();
        SendMessageA(m.Handle(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(DropBlock({testing_support::BinaryPath(c.package)})), 0);
        KillTimer(m.Handle(), timer);
        EXPECT_NE(shiori->Received().find("Event: OnInstallBegin\r\n"), std::string::npos);
        EXPECT_TRUE(seen.choice);
        EXPECT_TRUE(seen.busy);
        // The install's hold is gone; a dialog's stays until it closes.
        EXPECT_EQ(m.player().modalbusy, c.dialog);
        if (c.dialog)
            m.player().CloseDialog();
        EXPECT_FALSE(m.player().modalbusy);
    }
    testing_support::EndMainformTest(shiori);
}

}  // namespace
