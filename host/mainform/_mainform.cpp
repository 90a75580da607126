#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "core/messagebox.h"
#include "foundation/olvar.h"
#include "core/programend.h"
#include "foundation/soundthread.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/timerex.h"
#include "foundation/tprofiler.h"
#include "host/mainform/mainforminstall.h"
#include "host/mainform/ghostmanager.h"
#include "host/mainform/mainformghostsite.h"
#include "host/services/headlinesenser.h"
#include "host/mainform/keroform.h"
#include "host/balloons/balloontext.h"
#include "host/mainform/mainformballoons.h"
#include "host/mainform/mainformlinks.h"
#include "host/mainform/mainformcommands.h"
#include "host/mainform/mainformsites.h"
#include "host/mainform/mainformsstp.h"
#include "host/services/sntpquery.h"
#include "host/services/smallsensors.h"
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
      balloons_(new tballoontext(*balloonhost_, balloonbitmaps)),
      commands_(new tmainformcommands(*this)),
      sstpstage_(new tmainformsstp(*this)),
      surfacesite_(new tmainformsurfacesite(*this)),
      surfaces_(new tsurfacehost(*surfacesite_)),
      characters_(new tmainformcharacters(*this)),
      links_(new tmainformlinks(*this)),
      player_(new tscriptplayer(
          tscriptstage{*stage_, *balloons_, *characters_, *stage_, *sstpstage_, *stage_, *links_, *commands_})),
      versiondialog_(new tversiondialogs()),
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

tsurfacesite& Tmainform::surfacesite()
{
    return *surfacesite_;
}

tshellfolders Tmainform::ShellFolders() const
{
    const std::string ghost = programfolder_ + ghostname + "\\";
    return tshellfolders{ghost, MasterDir(), ghost + "shell\\" + (shellname.empty() ? "master" : shellname) + "\\"};
}

void Tmainform::reloadsurfacebuttonClick()
{
    surfaces_->folders = ShellFolders();
    surfaces_->ReloadShell();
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
        const tbrushhandle brush(CreateSolidBrush(windowcolor));
        FillRgn(canvas.Handle(), uncovered.get(), brush.get());
    }
    surfaces_->Paint(0, canvas.Handle());
}

Tmainform::~Tmainform() = default;

std::string Tmainform::LanguageDir() const
{
    return programfolder_ + "language\\";
}

std::string Tmainform::GhostDir() const
{
    return programfolder_ + ghostname + "\\";
}

std::string Tmainform::GhostSubDir() const
{
    return GhostDir() + "ghost\\";
}

std::string Tmainform::MasterDir() const
{
    return programfolder_ + ghostname + "\\ghost\\" + mastername + "\\";
}

std::string Tmainform::CurrentShellDir() const
{
    return programfolder_ + ghostname + "\\shell\\" + shellname + "\\";
}

void Tmainform::StartUp()
{
    auto timed = [this](const std::string& stage, const std::function<void()>& work) {
        AddStatusLine(stage + ".");
        const uint32_t start = Clock().MultimediaMs();
        work();
        ReplaceStatusLine(stage + " - " + std::to_string(Clock().MultimediaMs() - start) + " ms.");
    };
    LoadGhost();
    // The shell's first pictures decode on worker threads while the modules load.
    tsurfacehost::PrefetchFirstPictures(ShellFolders());
    LoadShiori();
    timed("loading PIRO subsystem", [this] { LoadPiro(); });
    timed("loading MAKOTO subsystem", [this] { reloadtranslatorbuttonClick(); });
    reloadsurfacebuttonClick();
    // Both characters take the size and the shape of their current surfaces now: a boot script that
    // shows the surface a character already has changes nothing, and the second character is
    // placed from the first one's width, so the first must be sized before.
    for (int c = 0; c < 2; ++c)
        surfaces_->ChangeSurface(surfaces_->characters[size_t(c)].currentsurface, c, 4, -1);
    // The dress-up tree's rebuild gives a character its surface only where that differs from the
    // one just given (a current surface without a picture shows the default one).
    {
        struct tshaped {
            bool& flag;
            ~tshaped() { flag = false; }
        } shaped{charactersshaped_};
        charactersshaped_ = true;
        timed("remaking menu", [this] {
            ClickMenuItem("remakemenubutton");
            ClickMenuItem("remakekisekaetreebutton");
        });
    }
    if (keroform)
        keroform->PlaceWindow();
    timer->SetEnabled(true);
    animationtimer->Start();
    // Every picture the start decoded ahead is taken by now: what is left goes.
    DropPrefetchedPictures();
    AddStatusLine("Materialize.");
}

// Each host is freed (its module unloaded) before the new one is made: reset(new ...) would load
// the new module while the old one is still loaded.
void Tmainform::LoadShiori()
{
    shiorihost.reset();
    shiorihost.reset(new tai(MasterDir(), sakuraname, *modulesite_));
}

void Tmainform::LoadPiro()
{
    pirohost.reset();
    // The program makes the second character's window before the main window loads its ghost;
    // a main window without one (made alone) tells the module 0.
    pirohost.reset(new tpiro(MasterDir(), Handle(), keroform ? keroform->Handle() : nullptr, *modulesite_));
}

void Tmainform::reloadtranslatorbuttonClick()
{
    translator.reset();
    translator.reset(new ttranslator(CurrentShellDir(), MasterDir(), *modulesite_));
}

void Tmainform::PlayScriptSound(const std::string& file)
{
    const std::string path = MasterDir() + file;
    if (SoundPlaying() || !IsExistingFile(path))
        return;
    soundplaying = true;
    soundthread.reset(new tplay());
    soundthread->OwnerWindow = Handle();
    soundthread->SoundPath = path;
    soundthread->Start();
}

bool Tmainform::SoundPlaying()
{
    // The animation tick ends a finished thread; without a running animation timer the question
    // itself must, or "\\_V" would wait for ever.
    EndFinishedSound();
    return soundplaying;
}

void Tmainform::EndFinishedSound()
{
    if (!soundplaying || (soundthread && soundthread->Playing()))
        return;
    if (soundthread)
        EndSoundThread(soundthread);
    soundplaying = false;
}

void Tmainform::PlaySoundFiles(const std::string& files)
{
    if (files == "beep") {
        ::PlaySoundFiles(files);
        return;
    }
    // Every part is a name in the master folder.
    tstringlistex parts;
    SplitByChar(files, '+', parts);
    std::string joined;
    for (int i = 0; i < parts.Count(); ++i)
        joined += (i > 0 ? "+" : "") + MasterDir() + parts[i];
    ::PlaySoundFiles(joined);
}

void Tmainform::Layout()
{
    layout.style = WS_POPUP;
    layout.clientwidth = 311;
    layout.clientheight = 398;
    layout.font.name = DefaultWindowFontName;
    layout.font.height = -12;

    popupmenu0 = &Own<TPopupMenu>("popupmenu0");
    MakeMenu();

    timer = &Own<TTimer>("timer", 1000, false);
    timer->OnTimer = [this](TTimer&) { timerTimer(); };
    closemessageboxtimer = &Own<TTimer>("closemessageboxtimer", 16000, false);
    closemessageboxtimer->OnTimer = [this](TTimer&) { player_->CloseMessageBoxTick(); };
    restorefacetimer = &Own<TTimer>("restorefacetimer", 32000, false);
    restorefacetimer->OnTimer = [this](TTimer&) {
        restorefacetimer->SetEnabled(false);  // once per start
        surfaces_->RestoreFaceTick();
    };
    timeouttimer = &Own<TTimer>("timeouttimer", 1000, false);
    timeouttimer->OnTimer = [this](TTimer&) { timeouttimerTimer(); };
    http = std::make_unique<thttpdownloader>(programfolder_ + "log\\");
    http->ondisconnect = [this](thttpdownloader&) { httpdisconnect(); };
    mailtimeouttimer = &Own<TTimer>("mailtimeouttimer", 1000, false);
    servertimeouttimer = &Own<TTimer>("servertimeouttimer", 2000, false);
    serverstarttimer = &Own<TTimer>("serverstarttimer", 4000, true);
    serverstarttimer->OnTimer = [this](TTimer&) { serverstarttimerTimer(); };
    sstprestoretimer = &Own<TTimer>("sstprestoretimer", 16000, false);
    fadeintimer = &Own<TTimer>("fadeintimer", 25, false);
    fadeouttimer = &Own<TTimer>("fadeouttimer", 25, false);
    BindSstp();

    // Both multimedia timers tick on the system's timer thread: their handlers only post.
    animationtimer = &Own<ttimerex>("animationtimer");
    animationtimer->EventType = PERIODIC;
    animationtimer->SetDelay(10);
    animationtimer->SetResolution(1);
    animationtimer->OnTimer = [this](ttimerex&) { player_->AnimationTimerTick(IsWindowVisible(Handle()) != FALSE); };
    messagetimer2 = &Own<ttimerex>("messagetimer2");
    messagetimer2->EventType = PERIODIC;
    messagetimer2->SetDelay(DefaultMessageSpeed);
    messagetimer2->SetResolution(1);
    messagetimer2->OnTimer = [this](ttimerex&) { player_->StepTimerTick(); };
}

tpasswordprotector& Tmainform::Protector()
{
    return protector_ ? *protector_ : SystemPasswordProtector();
}

void Tmainform::FormCreate()
{
    tprofiler& profile = *Profile();
    const bool ghostfound = ReadSettings(profile, Protector(), [this](const std::string& name) {
        return FolderExists(programfolder_ + name);
    });
    if (!ghostfound) {
        // Nothing to show: the settings file stays as it was. A host that is ending serves no
        // peer: the server, which would start while the box waits, never starts.
        serverstarttimer->SetEnabled(false);
        ShowMessageBox("....", "", MB_OK);
        throw ProgramEnd("no ghost folder");
    }
    // The counter threads start with the load overlay, once the host is up.
    pdhavailable = PdhAvailable();
    minutetick = Clock().TickCount();
    uptimeminutes = static_cast<int32_t>(minutetick / 60000u);
    SetStayOnTop(profile.ReadBool("stayontop", true));

    if (languagefilename.empty())
        languagefilename = DefaultLanguageFileName(GetUserDefaultLangID());
    codepage = LanguageFileCodePage(languagefilename);
    textcodepage = static_cast<unsigned>(codepage);
    HandSstpValues();
    language_.reset(new tlanguagefile(LanguageDir() + languagefilename));
    fonts = language_->Fonts();
    ApplyMenuCaptions();

    messagetimer2->SetDelay(static_cast<uint32_t>(messagespeed));
    talklog = HasSwitch("-log");
    ownerdrawmenu = !HasSwitch("-noownerdrawmenu");
    MoveOldLayout();
    minutecount = 1;
    // The debug logs of the last run go.
    DeleteFileA((programfolder_ + "debug.txt").c_str());
    DeleteFileA((programfolder_ + "log\\debug.txt").c_str());
    osname = OsName();
    windowcolor = DesktopColor();
    InstallHintHandler();
    mailoffset = RandomBelow(9) - 4;

    for (const char* folder : {"log", "temp", "plugin", "ghost", "balloon"}) {
        try {
            ForceFolders(programfolder_ + folder);
        } catch (...) {
        }
    }
    RandomizeByTick();
    RegisterHotKeys();
    lastminute = Clock().Now().minute;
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
    timer->SetEnabled(false);
    timeouttimer->SetEnabled(false);
    if (http)
        http->Abort();
    messagetimer2->Stop();
    animationtimer->Stop();
    if (soundthread)
        EndSoundThread(soundthread);
    soundplaying = false;
    // The modules are unloaded while the window they were told about still exists.
    headlinesenser.reset();
    translator.reset();
    pirohost.reset();
    shiorihost.reset();
    DeleteTempMp3();
    UnregisterHotKeys();
    StopCounterThreads();
    ReleaseToolWindows();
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
    if (!ghostname.empty() && !mastername.empty() && !shellname.empty()) {
        try {
            SaveGhostProfile();
            SaveShellLeft();
        } catch (...) {
            ghostfailure = std::current_exception();
        }
    }
    messagespeed = static_cast<int32_t>(messagetimer2->Delay());
    WriteSettings(*Profile(), Protector(), Destroying() || sessionending_);
    Profile()->Flush();
    if (ghostfailure)
        std::rethrow_exception(ghostfailure);
}

void Tmainform::TrayDoubleClick()
{
    hidebuttonClick();
}

tpackageinstaller& Tmainform::Installer()
{
    if (!installer_) {
        installsite_.reset(new tmainforminstallsite(*this));
        installer_.reset(new tpackageinstaller(*installsite_));
    }
    return *installer_;
}

void Tmainform::WMDropFiles(HDROP drop)
{
    Installer().WMDropFiles(drop);
}

void Tmainform::InstallArchive(int kind, const std::string& archive)
{
    Installer().InstallArchive(kind == 0 ? tarchivekind::lha : tarchivekind::zip, archive);
}

bool Tmainform::OpenDroppedFile(const std::string& path)
{
    return Installer().OpenDroppedFile(path);
}

void Tmainform::DeleteTempMp3()
{
    Installer().DeleteTempMp3();
}

void Tmainform::PlayScript(const std::string& script, tscriptorigin origin, bool notranslate)
{
    player_->PlayScript(script, origin, notranslate);
}

void Tmainform::PlaySentScript(const std::string& script, tscriptorigin origin, bool notranslate)
{
    player_->PlaySentScript(script, origin, notranslate);
}

void Tmainform::AttachStateForm(Tstateform* form)
{
    stateform_ = form;
    if (form)
        form->StateVisible = [this] { return statevisible; };
}

void Tmainform::AddStatusLine(const std::string& text)
{
    if (stateform_)
        stateform_->AddLine(text);
}

void Tmainform::ReplaceStatusLine(const std::string& text)
{
    if (stateform_)
        stateform_->ReplaceLastLine(text);
}

LRESULT Tmainform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case StepMessageId:
        player_->StepMessage();
        return 0;
    case AnimationMessageId: {
        // The guard is lowered however the tick ends, so the next one can be posted.
        struct tlower {
            tscriptplayer& player;
            ~tlower() { player.AnimationDone(); }
        } lower{*player_};
        EndFinishedSound();
        surfaces_->AnimationStep();
        return 0;
    }
    case MM_MCINOTIFY:
        if (soundthread)
            soundthread->MciNotify(wparam);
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
