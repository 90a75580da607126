// The main window's creation and end: its components and timers (Layout), the settings read at
// creation and written at the end, the paint of what no picture covers and the window procedure.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "core/messagebox.h"
#include "foundation/olvar.h"
#include "core/programend.h"
#include "core/scopeexit.h"
#include "foundation/systemhelpers.h"
#include "foundation/timerex.h"
#include "foundation/tprofiler.h"
#include "host/ghosts/stagedmerge.h"
#include "host/mainform/mainforminstall.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/mainformghostsite.h"
#include "host/mainform/mainformheadlinesite.h"
#include "host/services/headlinesensing.h"
#include "host/mainform/keroform.h"
#include "host/balloons/balloontext.h"
#include "host/mainform/mainformballoons.h"
#include "host/mainform/mainformlinks.h"
#include "host/mainform/mainformsounds.h"
#include "host/mainform/mainformpeers.h"
#include "host/mainform/mainformcommands.h"
#include "host/mainform/mainformmodulesite.h"
#include "host/mainform/mainformstage.h"
#include "host/mainform/mainformvariables.h"
#include "host/mainform/mainformservicesite.h"
#include "host/mainform/mainformupdatesite.h"
#include "host/mainform/mainformsstp.h"
#include "host/services/httpfetch.h"
#include "host/mainform/mainformmail.h"
#include "host/services/sntpquery.h"
#include "host/services/timecheck.h"
#include "host/services/smallsensors.h"
#include "host/mainform/mainformcharacters.h"
#include "host/mainform/mainformsurfaces.h"
#include "host/modules/tai.h"
#include "host/modules/tpiro.h"
#include "host/modules/ttranslator.h"
#include "host/settings/passwordprotector.h"
#include "host/dialogs/versiondialogs.h"
#include "host/windows/stateform.h"
#include "net/httpdownloader.h"

#include <mmsystem.h>

#include <exception>
#include <functional>


Tmainform::Tmainform(std::string programfolder)
    : tprimaryform("mainform"),
      programfolder_(programfolder.empty() ? AppFolder() : std::move(programfolder)),
      stage_(new tmainformstage(*this)),
      variables_(new tmainformvariables(*this)),
      modulesite_(new tmainformmodulesite(*this)),
      balloonhost_(new tmainformballoonhost(*this)),
      balloons_(new tballoontext(*balloonhost_, balloonbitmaps_)),
      commands_(new tmainformcommands(*this)),
      sstpstage_(new tmainformsstp(*this)),
      surfacesite_(new tmainformsurfacesite(*this)),
      surfaces_(new tsurfacehost(*surfacesite_)),
      characters_(new tmainformcharacters(*this)),
      links_(new tmainformlinks(*this)),
      sounds_(new tmainformsounds(*this)),
      fades_(new tmainformfades(*this)),
      toolwindows_(new tmainformtoolwindows(*this)),
      peers_(new tmainformpeers(*this)),
      player_(new tscriptplayer(
          tscriptstage{*stage_, *balloons_, *characters_, *stage_, *sstpstage_, *sounds_, *links_, *commands_})),
      versiondialog_(new tversiondialogs()),
      menus_(new tmainformmenus(*this)),
      ownghostsite_(new tmainformghostsite(*this))
{
    balloons_->AttachPlayer(player_.get());
    // Program main registers the message first; a window made without it answers it too.
    if (SakuraMessage == 0)
        SakuraMessage = RegisterWindowMessageA("Sakura");
}

void ShowCaption(TForm& form, const std::string& caption)
{
    if (form.Caption() != caption)
        form.SetCaption(caption);
}

void Tmainform::FormPaint(TCanvas& canvas)
{
    // Only the part of the window no picture covers is filled, so that the picture never flickers.
    RECT client{};
    GetClientRect(Handle(), &client);
    const TBitmap& picture = surfaces_->characters[0].backbuffer;
    RECT covered{};
    if (surfaces_->store.shellloaded && !picture.GetEmpty())
        covered = RECT{0, 0, picture.GetWidth(), picture.GetHeight()};
    const tregion uncovered(CreateRectRgnIndirect(&client));
    const tregion picturearea(CreateRectRgnIndirect(&covered));
    if (CombineRgn(uncovered.get(), uncovered.get(), picturearea.get(), RGN_DIFF) > NULLREGION) {
        const tbrushhandle brush(CreateSolidBrush(windowcolor_));
        FillRgn(canvas.Handle(), uncovered.get(), brush.get());
    }
    surfaces_->Paint(0, canvas.Handle());
}

Tmainform::~Tmainform() = default;

void Tmainform::Layout()
{
    layout.style = WS_POPUP;
    layout.clientwidth = 311;
    layout.clientheight = 398;
    layout.font.name = DefaultWindowFontName;
    layout.font.height = -12;

    popupmenu0_ = &Own<TPopupMenu>("popupmenu0");
    menus_->MakeMenu();

    timer_ = &Own<TTimer>("timer", 1000, false);
    timer_->OnTimer = [this](TTimer&) { timerTimer(); };
    closemessageboxtimer_ = &Own<TTimer>("closemessageboxtimer", 16000, false);
    closemessageboxtimer_->OnTimer = [this](TTimer&) { player_->CloseMessageBoxTick(); };
    restorefacetimer_ = &Own<TTimer>("restorefacetimer", 32000, false);
    restorefacetimer_->OnTimer = [this](TTimer&) {
        restorefacetimer_->SetEnabled(false);  // once per start
        surfaces_->RestoreFaceTick();
    };
    servicesite_ = std::make_unique<tmainformservicesite>(*this);
    httpfetch_ = std::make_unique<thttpfetch>(*servicesite_, *this, programfolder_ + "log\\");
    httpfetch_->useragent = versiondialog().projecttitle + " " + versiondialog().phasevalue;
    updatesite_ = std::make_unique<tmainformupdatesite>(*this);
    networkupdate_ = std::make_unique<tnetworkupdate>(*servicesite_, *updatesite_, *httpfetch_, *this, programfolder_);
    mailwindow_ = std::make_unique<tmainformmailwindow>(*this);
    mailcheck_ = std::make_unique<tmailcheck>(*servicesite_, *this, *mailwindow_);
    timecheck_ = std::make_unique<ttimecheck>(*servicesite_, *this);
    servertimeouttimer_ = &Own<TTimer>("servertimeouttimer", 2000, false);
    serverstarttimer_ = &Own<TTimer>("serverstarttimer_", 4000, true);
    serverstarttimer_->OnTimer = [this](TTimer&) { serverstarttimerTimer(); };
    sstprestoretimer_ = &Own<TTimer>("sstprestoretimer", 16000, false);
    fades_->MakeTimers();
    headlinesite_ = std::make_unique<tmainformheadlinesite>(*this);
    headlines_ = std::make_unique<theadlinesensing>(*servicesite_, *headlinesite_, *httpfetch_, *this, programfolder_);
    BindSstp();

    // Both multimedia timers tick on the system's timer thread: their handlers only post.
    animationtimer_ = &Own<ttimerex>("animationtimer");
    animationtimer_->EventType = PERIODIC;
    animationtimer_->SetDelay(10);
    animationtimer_->SetResolution(1);
    animationtimer_->OnTimer = [this](ttimerex&) { player_->AnimationTimerTick(IsWindowVisible(Handle()) != FALSE); };
    messagetimer2_ = &Own<ttimerex>("messagetimer2");
    messagetimer2_->EventType = PERIODIC;
    messagetimer2_->SetDelay(DefaultMessageSpeed);
    messagetimer2_->SetResolution(1);
    messagetimer2_->OnTimer = [this](ttimerex&) { player_->StepTimerTick(); };
}

tpasswordprotector& Tmainform::Protector()
{
    return protector_ ? *protector_ : SystemPasswordProtector();
}

void Tmainform::FormCreate()
{
    // An install the last run did not finish (it crashed or was ended during the merge) is undone
    // before any ghost folder is looked at.
    UndoInterruptedMerges(programfolder_ + "temp", programfolder_);
    tprofiler& profile = *Profile();
    const bool ghostfound = ReadSettings(
        profile, Protector(), [this](const std::string& name) { return FolderExists(programfolder_ + name); },
        [this] { return menus_->FirstMenuGhost(); });
    if (!ghostfound) {
        // Nothing to show: the settings file stays as it was. A host that is ending serves no
        // peer: the server, which would start while the box waits, never starts.
        serverstarttimer_->SetEnabled(false);
        ShowMessageBox("....", "", MB_OK);
        throw ProgramEnd("no ghost folder");
    }
    // The counter threads start with the load overlay, once the host is up.
    toolwindows_->pdhavailable = PdhAvailable();
    clock_.minutetick = Clock().TickCount();
    clock_.uptimeminutes = static_cast<int32_t>(clock_.minutetick / 60000u);
    SetStayOnTop(profile.ReadBool("stayontop", true));

    if (languagefilename.empty())
        languagefilename = DefaultLanguageFileName(GetUserDefaultLangID());
    codepage_ = LanguageFileCodePage(languagefilename);
    textcodepage = static_cast<unsigned>(codepage_);
    HandSstpValues();
    language_.reset(new tlanguagefile(LanguageDir() + languagefilename));
    fonts = language_->Fonts();
    menus_->ApplyMenuCaptions();

    messagetimer2_->SetDelay(static_cast<uint32_t>(messagespeed));
    talklog_ = HasSwitch("-log");
    menus_->ownerdrawmenu = !HasSwitch("-noownerdrawmenu");
    MoveOldLayout();
    clock_.minutecount = 1;
    // The debug logs of the last run go.
    DeleteFileA((programfolder_ + "debug.txt").c_str());
    DeleteFileA((programfolder_ + "log\\debug.txt").c_str());
    osname_ = OsName();
    windowcolor_ = DesktopColor();
    toolwindows_->InstallHintHandler();
    clock_.mailoffset = RandomBelow(9) - 4;

    for (const char* folder : {"log", "temp", "plugin", "ghost", "balloon"}) {
        try {
            ForceFolders(programfolder_ + folder);
        } catch (...) {
        }
    }
    RandomizeByTick();
    RegisterHotKeys();
    clock_.lastminute = Clock().Now().minute;
    lockmove = false;

    // Until the window ends normally the file names the default ghost and an unclean end.
    WriteCrashMarker(profile);
    settingsread_ = true;
    DeleteTempMp3();
    DragAcceptFiles(Handle(), TRUE);
}

const std::string& Tmainform::playertitleformat()
{
    if (!playertitleformat_)
        playertitleformat_ = PlayerTitleFormat(programfolder_ + "temp\\");
    return *playertitleformat_;
}

void Tmainform::FormDestroy()
{
    timer_->SetEnabled(false);
    httpfetch_->Stop();
    messagetimer2_->Stop();
    animationtimer_->Stop();
    sounds_->Stop();
    // The modules are unloaded while the window they were told about still exists.
    headlines_->Unload();
    translator_.reset();
    pirohost_.reset();
    shiorihost_.reset();
    DeleteTempMp3();
    UnregisterHotKeys();
    toolwindows_->StopCounterThreads();
    toolwindows_->ReleaseToolWindows();
}

void Tmainform::SaveProfile()
{
    // A stop before every setting was read leaves the file as it was.
    if (!settingsread_ || !Profile())
        return;
    tprimaryform::SaveProfile();
    // The ghost's own files (its user's name, the shell, the first character's place and dress-up)
    // are written as at a change of ghost, once a ghost was loaded. A ghost folder that cannot be
    // written does not keep the settings from being written: its failure is passed on after them.
    std::exception_ptr ghostfailure;
    if (!ghostname.empty() && !ghost_.mastername.empty() && !ghost_.shellname.empty()) {
        try {
            SaveGhostProfile();
            SaveShellLeft();
        } catch (...) {
            ghostfailure = std::current_exception();
        }
    }
    messagespeed = static_cast<int32_t>(messagetimer2_->Delay());
    WriteSettings(*Profile(), Protector(), Destroying() || sessionending_);
    Profile()->Flush();
    if (ghostfailure)
        std::rethrow_exception(ghostfailure);
}

void Tmainform::TrayDoubleClick()
{
    hidebuttonClick();
}

void Tmainform::PlayScript(const std::string& script, tscriptorigin origin, bool notranslate)
{
    player_->PlayScript(script, origin, notranslate);
}

void Tmainform::PlaySentScript(const std::string& script, tscriptorigin origin, bool notranslate)
{
    player_->PlaySentScript(script, origin, notranslate);
}

LRESULT Tmainform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case StepMessageId:
        player_->StepMessage();
        return 0;
    case AnimationMessageId: {
        // The guard is lowered however the tick ends, so the next one can be posted.
        const tscopeexit lower([&player = *player_] { player.AnimationDone(); });
        sounds_->EndFinishedSound();
        surfaces_->AnimationStep();
        return 0;
    }
    case MM_MCINOTIFY:
        sounds_->MciNotify(wparam);
        return tprimaryform::WndProc(message, wparam, lparam);
    case WM_DROPFILES:
        WMDropFiles(reinterpret_cast<HDROP>(wparam));
        return 0;
    case WM_SETCURSOR:
        // The ghost's own cursor over the character.
        if (SetGhostCursor(message, lparam))
            return TRUE;
        return tprimaryform::WndProc(message, wparam, lparam);
    case WM_COPYDATA:
        tprimaryform::WndProc(message, wparam, lparam);
        return WMCopyData(wparam, lparam);
    case WM_WINDOWPOSCHANGING:
        if (lparam)
            surfaces_->WindowPosChanging(0, *reinterpret_cast<WINDOWPOS*>(lparam));
        return tprimaryform::WndProc(message, wparam, lparam);
    case WM_DISPLAYCHANGE:
        surfaces_->DisplayChanged();
        return WMDisplayChange(wparam, lparam);
    case WM_SETTINGCHANGE: {
        surfaces_->DisplayChanged();
        const LRESULT result = tprimaryform::WndProc(message, wparam, lparam);
        // A change of the system's metrics or colours can leave the balloons' shapes behind.
        RefreshBalloonRegions();
        return result;
    }
    case WM_ENDSESSION:
        if (wparam)
            WMEndSession();
        return 0;
    case DeferredCommandMessageId:
        if (a1pending_) {
            a1pending_ = false;
            a1Click();
        }
        return 0;
    case GoodbyeCheckMessageId:
        goodbyecheckposted_ = false;
        if (quitstarted_ && player_->playerstate == tscriptplayer::idle && !player_->closingflag) {
            quitstarted_ = false;
            ShowDropTarget();
        }
        return 0;
    case TimeCheckMessageId:
        if (wparam)
            SntpQuietCheck(sntphost);
        else
            sntpbuttonClick();
        return 0;
    case WM_HOTKEY:
        WMHotKey(static_cast<int>(wparam), wparam, lparam);
        return tprimaryform::WndProc(message, wparam, lparam);
    case WM_QUERYENDSESSION:
        tprimaryform::WndProc(message, wparam, lparam);
        return WMQueryEndSession();
    default: {
        const LRESULT result = tprimaryform::WndProc(message, wparam, lparam);
        if (SakuraMessage != 0 && message == SakuraMessage)
            return SakuraMessageReceived(wparam, lparam);
        return result;
    }
    }
}
