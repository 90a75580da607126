// The main window's life: the creation steps beyond the settings, the ghost's start-up, the boot
// event, the clock, the hot keys, the "Sakura" message with its slots and peers, and the way out
// (closebutton, WM_QUERYENDSESSION, the close query).
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "core/handles.h"
#include "core/scopeexit.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/instancelist.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/timehelpers.h"
#include "foundation/timerex.h"
#include "foundation/tprofiler.h"
#include "host/balloons/balloonform.h"
#include "host/services/clockschedule.h"
#include "host/services/headlinesensing.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformpeers.h"
#include "host/mainform/mainformsstp.h"
#include "host/modules/modulecall.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/modules/tpiro.h"
#include "host/services/smallsensors.h"
#include "host/characters/surfacehost.h"
#include "host/dialogs/sstpclientform.h"
#include "host/dialogs/versiondialogs.h"
#include "host/windows/stateform.h"
#include "net/sstpserver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

uint32_t Tmainform::QuitWaitLimitMs = 10000;
bool Tmainform::TakeHotKeys = false;
UINT SakuraMessage = 0;

namespace {

// The slots other programs write into (their addresses are handed out by wParam 139).
char messageslots[9 * MessageSlotStride];

// A slot's text: up to its first zero byte, at most the slot's size, with CR, LF and NUL gone.
std::string SlotText(int index)
{
    const char* slot = MessageSlot(index);
    size_t length = 0;
    while (length < MessageSlotSize && slot[length] != '\0')
        ++length;
    return RequestLineValue(std::string(slot, length));
}

const UINT kHotKeys[Tmainform::HotKeyCount] = {VK_RETURN, VK_DELETE, VK_BACK, VK_F12, VK_F11, VK_INSERT, VK_HOME};

}  // namespace

char* MessageSlot(int index)
{
    return messageslots + static_cast<size_t>(index + 1) * MessageSlotStride;
}

bool Tmainform::InModuleCall() const
{
    return ModuleCallDepth() > 0;
}

void Tmainform::CreateParams(TCreateParams& params)
{
    tprimaryform::CreateParams(params);
    params.style = WS_POPUP;
    params.exstyle |= WS_EX_ACCEPTFILES;
}

void Tmainform::SetDefaultPosition()
{
    tprimaryform::SetDefaultPosition();
    defaultleft = ScreenWidth() - FirstDefaultFromRight;
    if (versiondialog_) {
        versiondialogalias = versiondialog_.get();
        // The notification-area icon shows the program's own small icon until a ghost brings one.
        versiondialog_->SetSmallIcon(Application().SmallIcon());
    }
}

// ---- Creation ----


// An installation of the old layout keeps its shells in "shell\<name>\surface": each becomes a
// shell of the old default ghost "ghost\sakura". Only what was moved is deleted; a file that could
// not be moved keeps its folder.
void Tmainform::MoveOldLayout()
{
    const std::string oldroot = programfolder_ + "shell";
    if (!FolderExists(oldroot))
        return;
    tstringlistex listed;
    ListVisibleSubdirectories(oldroot, listed);
    std::vector<std::string> shells;
    for (int i = 0; i < listed.Count(); ++i)
        shells.push_back(listed[i]);
    std::sort(shells.begin(), shells.end());
    for (const std::string& shell : shells) {
        const std::string surface = shell + "\\surface";
        if (FolderExists(surface)) {
            // The search is closed before the folders it lists are moved and removed.
            {
                WIN32_FIND_DATAA found{};
                const tfindhandle find(FindFirstFileA((surface + "\\*").c_str(), &found));
                if (find) {
                    do {
                        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                            continue;
                        MoveFileA((surface + "\\" + found.cFileName).c_str(),
                                  (shell + "\\" + found.cFileName).c_str());
                    } while (FindNextFileA(find.get(), &found));
                }
            }
            if (FolderExists(surface + "\\region"))
                MoveFileA((surface + "\\region").c_str(), (shell + "\\region").c_str());
            if (IsExistingFile(surface + "\\profile\\surface.txt")) {
                ForceFolders(shell + "\\profile");
                MoveFileA((surface + "\\profile\\surface.txt").c_str(), (shell + "\\profile\\surface.txt").c_str());
            }
            // Only empty folders go: whatever could not be moved stays where it was.
            RemoveDirectoryA((surface + "\\profile").c_str());
            RemoveDirectoryA(surface.c_str());
        }
        const std::string name = shell.substr(shell.find_last_of('\\') + 1);
        const std::string target = programfolder_ + "ghost\\sakura\\shell\\" + name;
        ForceFolders(programfolder_ + "ghost\\sakura\\shell");
        if (!FolderExists(target) && MoveFileA(shell.c_str(), target.c_str())) {
            try {
                tprofiler descript(target + "\\descript.txt");
                descript.WriteString("type", "shell");
                descript.Flush();
            } catch (...) {
            }
        }
    }
    RemoveDirectoryA(oldroot.c_str());
}

void Tmainform::RegisterHotKeys()
{
    if (!TakeHotKeys)
        return;
    hotkeyowner_ = RegisterHotKey(Handle(), 0, MOD_CONTROL | MOD_SHIFT, kHotKeys[0]) != FALSE;
    if (hotkeyowner_) {
        for (int id = 1; id < HotKeyCount; ++id)
            RegisterHotKey(Handle(), id, MOD_CONTROL | MOD_SHIFT, kHotKeys[id]);
        return;
    }
    // Another host holds them: it forwards what concerns every host.
    try {
        RegisterInstanceWindow(Handle());
    } catch (...) {
        // An unwritable instance file leaves this host unlisted; it runs on.
    }
}

void Tmainform::UnregisterHotKeys()
{
    for (int id = HotKeyCount - 1; id >= 0; --id)
        UnregisterHotKey(Handle(), id);
}

// ---- Start-up ----

void Tmainform::ProfileLoaded()
{
    AddStatusLine("VELMOR assigned [ " + sstp_->LocalAddress() + " ]");
    ClickMenuItem("reloadheadlinesenserbutton");
    StartUp();
    tprimaryform::ProfileLoaded();
}

void Tmainform::RaiseBoot()
{
    if (ghost_.firstboot) {
        ghost_.firstboot = false;
        RaiseAndPlay("OnFirstBoot");
    } else if (lastletter) {
        RaiseAndPlay("OnBoot", {"lastletter"});
    } else {
        RaiseAndPlay("OnBoot");
    }
}

// ---- The clock ----

namespace {

class tmainformclock final : public tclockhooks {
public:
    // `own` is the window's own clock state (not the tick's copy of it).
    tmainformclock(Tmainform& form, tclockstate& own) : form_(form), own_(own) {}

    bool ServerQuiet() override { return form_.SstpQuiet(); }
    bool SstpRestoreTimerOn() override { return form_.sstprestoretimer()->Enabled(); }
    bool Busy() override { return form_.player().networkbusy || form_.player().modalbusy; }
    int PlayerState() override { return form_.player().playerstate; }
    bool Minimized() override { return form_.minimized(); }
    int RandomBelow(int n) override { return ::RandomBelow(n); }
    int RecentWordCount() override { return form_.recentwords.Count(); }
    // Any of the host's four windows (the two characters, the two balloons), as the choice's
    // time-out asks.
    bool HostWindowInForeground() override { return form_.player().Stage().loop.HostWindowInForeground(); }
    void ShowUptimeHours(int32_t hours) override
    {
        if (form_.stateform())
            form_.stateform()->AddOrReplaceLine(std::to_string(hours) + " hours elapsed.", "hours elapsed.");
    }
    void StartSstpRestoreTimer() override { form_.sstprestoretimer()->SetEnabled(true); }
    void CountUsage() override
    {
        // A usage count that cannot be stored is lost; the host runs on.
        try {
            tprofiler realize(form_.ProgramFolder() + "realize.txt");
            const std::string key = form_.ghost().sakuraname + '\x01' + form_.ghost().keroname + '\x01' + form_.ghostname;
            const std::string old = realize.ReadString(key, "0");
            const int count = std::atoi(old.substr(0, old.find('\x01')).c_str());
            realize.WriteString(key, std::to_string(count + 1) + '\x01' + TimeStampText());
            realize.Flush();
        } catch (...) {
        }
    }
    bool SecondChange(const std::string& hours, bool offscreen, bool overlap) override
    {
        return TimeEvent("OnSecondChange", hours, offscreen, overlap, false);
    }
    bool MinuteChange(const std::string& hours, bool offscreen, bool overlap) override
    {
        return TimeEvent("OnMinuteChange", hours, offscreen, overlap, true);
    }
    bool OffScreen() override
    {
        return OffScreenSideways(RECT{form_.Left(), form_.Top(), form_.Left() + form_.Width(), form_.Top() + form_.Height()});
    }
    bool Overlap() override
    {
        const Tkeroform* kero = form_.keroform;
        if (!kero)
            return false;
        const int first = form_.Left() + form_.Width() / 2;
        const int second = kero->Left() + kero->Width() / 2;
        return std::abs(first - second) <= kero->ClientWidth() / 2;
    }
    // The next ghost in menu order, as an automatic change (the change lowers the flag).
    void ChangeToNextGhost() override
    {
        own_.autochangeflag = true;
        form_.ChangeGhost(false);
    }
    void NotifyOtherGhosts() override { form_.NotifyOtherGhosts(); }
    void TrimLogs() override
    {
        // A log that cannot be rewritten (held by a viewer) stays as it is.
        try {
            if (IsExistingFile(form_.ProgramFolder() + "talk.log"))
                KeepLastLines(form_.ProgramFolder() + "talk.log", 512);
        } catch (...) {
        }
        try {
            if (form_.sstp())
                form_.sstp()->TrimLog();
        } catch (...) {
        }
    }
    void DeleteRecentWord(int index) override { form_.recentwords.Delete(index); }
    void SenseNextHeadline() override { form_.SenseNextHeadline(); }
    void CheckMail() override { form_.CheckMail(); }

private:
    bool TimeEvent(const char* event, const std::string& hours, bool offscreen, bool overlap, bool minute)
    {
        if (!form_.shiorihost())
            return false;
        std::string script = form_.AskEvent(event, {hours, offscreen ? "1" : "0", overlap ? "1" : "0"});
        tstagemodules& modules = form_.player().Stage().modules;
        script = modules.ExpandVariables(script);
        if (script.empty() && form_.pirohost())
            script = minute ? form_.pirohost()->OnMinuteChanged() : form_.pirohost()->OnSecondChanged();
        if (script.empty())
            return false;
        form_.PlayScript(script);
        return true;
    }

    Tmainform& form_;
    tclockstate& own_;
};

}  // namespace

void Tmainform::timerTimer()
{
    tclocksettings settings;
    settings.againstniseshiori = againstniseshiori;
    settings.autochange = autochange;
    settings.autochangeinterval = autochangeinterval;
    settings.autocheckinnightonly = autocheckinnightonly;
    settings.headlineautocheckinterval = headlineautocheckinterval;
    settings.mailautocheckinterval = mailautocheckinterval;
    settings.newssiteautocheck = newssiteautocheck;
    settings.mailautocheck = mailautocheck;
    // A tick the thread could only take late (it was held: a module's slow answer, the removal of
    // the notification-area icon) is followed a moment later by the timer's next tick at its old
    // pace, two "OnSecondChange" in one second. The timer starts its second afresh from a late
    // tick instead.
    if (clock_.lasttick != 0 && Clock().TickCount() - clock_.lasttick > LateClockTickMs && timer_->Enabled()) {
        timer_->SetEnabled(false);
        timer_->SetEnabled(true);
    }
    // The tick works on a copy: the change of ghost it may start lowers the window's own
    // automatic-change flag, which the copy does not give back.
    tclockstate state = clock_;
    tmainformclock hooks(*this, clock_);
    const tscopeexit keep([this, &state] {
        clock_.minutetick = state.minutetick;
        clock_.uptimeminutes = state.uptimeminutes;
        clock_.lastminute = state.lastminute;
        clock_.tickwraps = state.tickwraps;
        clock_.lasttick = state.lasttick;
        clock_.minutecount = state.minutecount;
    });
    ClockTick(Clock(), settings, state, hooks);
}

// ---- Minimise, hot keys ----

void Tmainform::hidebuttonClick()
{
    SetMinimized(!minimized());
    restorepending_ = false;
    if (minimized()) {
        PlayScript("\\e");
        AskEvent("OnWindowStateMinimize");
        // A menu left open over hidden windows would stand on the empty desktop, deaf to keys.
        EndMenu();
        HideAll();
        ApplyTaskbarVisible();
    } else {
        PlayAndRestore(AskEvent("OnWindowStateRestore"));
    }
}

void Tmainform::PlayAndRestore(const std::string& answer, HWND keys)
{
    restorepending_ = true;
    restorescripted_ = false;
    keysafterrestore_ = keys;
    PlayScript(answer);
    // Nothing plays (no answer, or a SEND's choice holds the player): shown at once.
    if (restorepending_ && (player().playerstate == tscriptplayer::idle || sstpstage_->SstpWaitingForChoice()))
        FinishRestore();
}

void Tmainform::FinishRestore()
{
    if (!restorepending_)
        return;
    restorepending_ = false;
    HWND keys = keysafterrestore_;
    keysafterrestore_ = nullptr;
    if (minimized() || player().closingflag)
        return;
    // A script that showed, hid or changed a character decided what the restore shows.
    if (!restorescripted_) {
        if (!IsWindowVisible(Handle()))
            ShowWithFade(*this);
        if (keroform && !IsWindowVisible(keroform->Handle()))
            ShowWithFade(*keroform);
    }
    // The hide left the keys to whatever window the system chose (an overlay, or none): they go
    // back to the host's window that had them, or to the main window when that one is gone.
    if (keys && !GiveKeysBack(keys))
        GiveKeysBack(Handle());
}

void Tmainform::NoteScriptTouchedCharacter()
{
    if (restorepending_)
        restorescripted_ = true;
}

void Tmainform::WMHotKey(int id, WPARAM wparam, LPARAM lparam)
{
    if (player().networkbusy || player().modalbusy)
        return;
    lasthotkey_ = id;
    switch (id) {
    case 0:
        hidebuttonClick();
        break;
    case 1:
        // A left click released at the main balloon's top-left corner: idle, the balloons close;
        // a script waiting for a click goes on. A shown input box closes.
        if (messageform && messageform->Handle())
            messageform->Perform(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
        if (sstpclientform && sstpclientform->Visible())
            sstpclientform->Close();
        break;
    case 2:
        sstpcommunicatebuttonClick();
        break;
    case 5:
        sstpsendbuttonClick();
        break;
    case 6:
        teachbuttonClick();
        break;
    case 3:
        ClickMenuItem("switchmovetodefaultpositionbutton");
        break;
    case 4:
        SenseNextHeadline();
        break;
    default:
        break;
    }
    if (hotkeyowner_ && (id == 0 || id == 1 || id == 3))
        tmainformpeers::SendToHostInstances(WM_HOTKEY, wparam, lparam, Handle());
}

// ---- Quitting ----

bool Tmainform::ProgramEnding()
{
    // From the user's Quit on: while its goodbye plays, once the goodbye's "\-" is met (the
    // windows fade meanwhile) and once the loop quits. A goodbye that ends without "\-" clears the
    // Quit, and the program runs on.
    return quitstarted_ || player().closingflag || Application().Quitting();
}

void Tmainform::quitbuttonClick()
{
    closebuttonClick();
}

void Tmainform::closebuttonClick()
{
    // A Quit already under way (its goodbye playing, or the windows closing after it) is joined,
    // not begun again: the goodbye is asked once.
    if (GoodbyePlaying() || player().closingflag)
        return;
    AddStatusLine("entering terminate session.");
    quitstarted_ = true;
    ShowDropTarget();
    if (Visible()) {
        // No script plays while a SEND waits for its choice: the wait ends first (its sender hears
        // the time-out's answer), so that the goodbye plays and the host ends.
        if (sstp_ && sstp_->waiting) {
            sstpstage_->SetSstpChoiceResult("timeout");
            sstpstage_->EndSstpChoiceWait();
        }
        // An empty goodbye leaves the host running, and the Quit is over.
        const std::string goodbye = AskEvent("OnClose");
        if (goodbye.empty()) {
            quitstarted_ = false;
            ShowDropTarget();
        }
        PlayAnswer(goodbye);
        return;
    }
    messagetimer2_->Stop();
    player().closingflag = true;
    Perform(WM_QUERYENDSESSION, 0, 0);
}

bool Tmainform::GoodbyePlaying() const
{
    return quitstarted_ && (player_->playerstate != tscriptplayer::idle || player_->closingflag);
}

void Tmainform::WatchGoodbye()
{
    if (!quitstarted_ || goodbyecheckposted_ || player_->playerstate != tscriptplayer::idle || player_->closingflag)
        return;
    goodbyecheckposted_ = PostMessageA(Handle(), GoodbyeCheckMessageId, 0, 0) != FALSE;
}

LRESULT Tmainform::WMQueryEndSession()
{
    // The goodbye script's "\-" arrives here again while the outer call waits: the flag it set
    // is all that is needed, the outer call closes. The outer wait may run under a menu the user
    // opened meanwhile, whose loop returns only once the menu is ended.
    if (inqueryendsession_) {
        EndMenu();
        return 1;
    }
    const tscopeflag leave(inqueryendsession_);
    ReleaseCapture();
    SetForegroundWindow(Application().Handle());
    // A Quit whose goodbye already plays is joined: the ghost is not asked for it again.
    if (!player().closingflag && !GoodbyePlaying())
        closebuttonClick();
    {
        // The goodbye plays meanwhile; a ghost that never says it (an empty "OnClose", a goodbye
        // without "\-") is given up after the limit. A menu opened during the wait runs its own
        // loop, where neither the end of the goodbye nor the limit reaches this wait: the timer,
        // which that loop dispatches too, ends the menu once either has come.
        const uint32_t start = Clock().TickCount();
        TTimer menuend("", 100, false);
        menuend.OnTimer = [this, start](TTimer&) {
            if (player().closingflag || Clock().TickCount() - start >= QuitWaitLimitMs)
                EndMenu();
        };
        menuend.SetEnabled(true);
        Application().WaitUntil([this] { return player().closingflag; }, QuitWaitLimitMs);
    }
    player().closingflag = true;
    // The quit may come inside the open menu's loop: ended, that loop returns once this call has,
    // and the main loop sees the quit; left open over hidden windows, it would go on for good.
    EndMenu();
    HideAll();
    WaitAllHidden();
    if (!closedone_) {
        closedone_ = true;
        Close();
    }
    return 1;
}

void Tmainform::FormCloseQuery(bool& canclose)
{
    // Only a close the quit path allowed stops the clock and answers a waiting SEND: a refused
    // one (WM_CLOSE from another program, Alt+F4 on a character) leaves the host running whole.
    canclose = player().closingflag;
    if (!canclose)
        return;
    sstpstage_->SetSstpChoiceResult("timeout");
    animationtimer_->Stop();
    timer_->SetEnabled(false);
}

void Tmainform::WMEndSession()
{
    // The system may end the process as soon as this returns, and a forced end sends no
    // WM_QUERYENDSESSION first: everything the end of the loop would save is saved now, every
    // window's profile and the ghost's files among them, and the host leaves the shared memory.
    player().closingflag = true;
    // An open menu's loop is ended, so that the quit asked below reaches the main loop.
    EndMenu();
    timer_->SetEnabled(false);
    animationtimer_->Stop();
    messagetimer2_->Stop();
    sessionending_ = true;
    std::exception_ptr first;
    auto step = [&first](const std::function<void()>& save) {
        try {
            save();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    for (size_t i = 0; i < Application().FormCount(); ++i)
        if (auto* form = dynamic_cast<tadvancedform*>(Application().Form(i)))
            step([form] { form->SaveProfile(); });
    if (keroform)
        step([this] { keroform->SaveShellProfiles(); });
    step([this] { peers_->UnregisterFromSharedMemory(); });
    // Should the process live on, the loop ends and the ordinary end follows.
    Application().Terminate();
    if (first)
        std::rethrow_exception(first);
}

void Tmainform::K7Click()
{
    for (int n = 0; n < 8; ++n) {
        const char* slot = MessageSlot(n);
        size_t length = 0;
        while (length < MessageSlotSize && slot[length] != '\0')
            ++length;
        try {
            WriteTextFile(programfolder_ + "memory" + std::to_string(n) + ".dat", std::string(slot, length), "bn");
        } catch (...) {
        }
    }
}

// ---- The "Sakura" message ----

void Tmainform::RaiseSlotEvent()
{
    const std::string event = SlotText(-1);
    if (event.empty())
        return;
    teventrequest request(event);
    for (int n = 0; n < 8; ++n) {
        const std::string text = SlotText(n);
        if (!text.empty())
            request.Reference(n, text);
    }
    std::string answer = AskEvent(request);
    answer = player().Stage().modules.ExpandVariables(answer);
    std::memset(messageslots, 0, sizeof messageslots);
    if (!answer.empty())
        PlayScript(answer);
}

LRESULT Tmainform::SakuraMessageReceived(WPARAM wparam, LPARAM lparam)
{
    const long long which = static_cast<long long>(lparam);
    auto surfaceof = [this](int character, bool pattern) -> tsurface* {
        const tcharacterstate& state = surfaces_->characters[static_cast<size_t>(character)];
        tsurface* surface = surfaces_->store.Get(pattern ? state.patternsurface : state.currentsurface);
        return surface && surface->loaded ? surface : nullptr;
    };
    auto area = [&](int character, bool pattern, int index) -> LRESULT {
        tsurface* surface = surfaceof(character, pattern);
        if (!surface)
            return 0;
        const RECT& r = surface->collisions[static_cast<size_t>(index)].rect;
        switch (which) {
        case 0: return r.left;
        case 1: return r.top;
        case 2: return r.right;
        case 3: return r.bottom;
        default: return 0;
        }
    };
    auto point = [&](int character, bool kinoko) -> LRESULT {
        tsurface* surface = surfaceof(character, false);
        if (!surface || (which != 0 && which != 1))
            return 0;
        if (kinoko)
            return which == 0 ? surface->kinokocenterx : surface->kinokocentery;
        return which == 0 ? surface->centerx : surface->centery;
    };

    switch (wparam) {
    case 0:
        // Never under the open menu: the rebuild runs once it has closed.
        menus_->RemakeWhenClosed();
        return 0;
    case 1:
        peers_->RegisterInSharedMemory(false);
        return 0;
    case 2:
        hidebuttonClick();
        return 0;
    case 3:
        // Never under a module's own call: the rebuild waits until the call has returned.
        if (InModuleCall()) {
            // Asked again once the call is over; a request already waiting is not doubled.
            if (!reloadpending_ || lparam == 1) {
                reloadpending_ = true;
                PostMessageA(Handle(), SakuraMessage, 3, 1);
            }
            return 0;
        }
        if (reloadpending_ && lparam != 1)
            return 0;  // the waiting one does it
        reloadpending_ = false;
        LoadShiori();
        return 0;
    case 4:
        NotifyOtherGhosts();
        return 0;
    case 128:
    case 129:
    case 130:
        return area(0, true, static_cast<int>(wparam - 128));
    case 131:
        return point(0, false);
    case 132:
        return point(0, true);
    case 133:
    case 134:
    case 135:
        return area(1, false, static_cast<int>(wparam - 133));
    case 136:
        return point(1, false);
    case 137:
        return point(1, true);
    case 138:
        return static_cast<LRESULT>(GetCurrentProcessId());
    case 139:
        if (which < -1 || which > 7)
            return 0;
        return reinterpret_cast<LRESULT>(MessageSlot(static_cast<int>(which)));
    case 140:
        if (player().modalbusy)
            return 2;
        switch (player().playerstate) {
        case tscriptplayer::idle: return 0;
        case tscriptplayer::playing: return 1;
        case tscriptplayer::clickwait:
        case tscriptplayer::choicewait: return 2;
        default: return 0;
        }
    case 256:
        if (InModuleCall()) {
            if (!slot256pending_ || lparam == 1) {
                slot256pending_ = true;
                PostMessageA(Handle(), SakuraMessage, 256, 1);
            }
            return 0;
        }
        if (slot256pending_ && lparam != 1)
            return 0;  // the waiting one reads the slots
        slot256pending_ = false;
        RaiseSlotEvent();
        return 0;
    default:
        return 0;
    }
}
