// The main window: the first character's window and the heart of the host. It owns the program
// settings ("profile\mainform.txt"), the language file, the script player, the module hosts, the
// timers and the state that the rest of the host shares.
#pragma once

#include "host/windows/primaryform.h"

#include "classlib/bitmap.h"
#include "foundation/tstringlistex.h"
#include "host/languagefile.h"
#include "host/mainformsettings.h"
#include "host/scriptorigin.h"
#include "host/scriptplayer.h"
#include "host/stageplaceholders.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPopupMenu;
class TTimer;
class Tstateform;
class tai;
class tpasswordprotector;
class tpdhthread;
class tpiro;
class tplay;
class ttimerex;
class ttranslator;
class tmainformstage;
class tmainformvariables;
class tmainformmodulesite;
class tmainformsurfacesite;
class tmainformcharacters;
class tsurfacehost;
class tsurfacesite;
class tmainforminstallsite;
class tpackageinstaller;
class tmailcountchecker;
class tsstpserver;
class tmainformsstp;

class Tmainform : public tprimaryform, public tmainformsettings {
public:
    static constexpr int SurfaceCount = 8192;
    // The messages of one script step and one animation step, each posted at most once at a time.
    static constexpr UINT StepMessageId = WM_USER + 2;
    static constexpr UINT AnimationMessageId = WM_USER + 1;

    // `programfolder` (with its trailing "\") holds the ghosts, the language files and the folders
    // the window creates.
    explicit Tmainform(std::string programfolder = std::string());
    ~Tmainform() override;

    // Components, owned by the window.
    TPopupMenu* popupmenu0 = nullptr;
    TTimer* timer = nullptr;
    TTimer* closemessageboxtimer = nullptr;
    TTimer* restorefacetimer = nullptr;
    TTimer* timeouttimer = nullptr;
    TTimer* mailtimeouttimer = nullptr;
    TTimer* servertimeouttimer = nullptr;
    TTimer* serverstarttimer = nullptr;
    TTimer* sstprestoretimer = nullptr;
    TTimer* fadeintimer = nullptr;
    TTimer* fadeouttimer = nullptr;
    ttimerex* animationtimer = nullptr;
    ttimerex* messagetimer2 = nullptr;

    // The script player: the pending script, the player state, the busy flags, the interpreter
    // modes, `closingflag` and `choicecount` live there.
    tscriptplayer& player() { return *player_; }
    // The one entry of every script.
    void PlayScript(const std::string& script, tscriptorigin origin = tscriptorigin::ghost, bool notranslate = false);

    // Shared state.
    std::string mastername, shellname;
    std::string sakuraname, keroname;
    std::unique_ptr<tai> shiorihost;
    std::unique_ptr<tpiro> pirohost;
    std::unique_ptr<ttranslator> translator;
    // The surfaces of both characters: the shell, what each shows, the animations.
    tsurfacehost& surfaces() { return *surfaces_; }
    tsurfacesite& surfacesite();
    // Loads the current shell (the developer menu's "reload surface").
    void reloadsurfacebuttonClick();
    std::array<TBitmap, 4> balloonbitmaps;
    tstringlistex recentwords;
    tstringlistex peerlist;
    int32_t codepage = 0;
    bool talklog = false;
    bool firstboot = false;
    bool hotkeyowner = false;
    bool ownerdrawmenu = true;
    bool skinnedmenu = false;
    bool pdhavailable = false;
    tpdhthread* cputhread = nullptr;
    tpdhthread* idlethread = nullptr;
    tpdhthread* memorythread = nullptr;
    // The script's sound thread and whether it plays.
    bool soundplaying = false;
    std::unique_ptr<tplay> soundthread;
    bool shellchangedpending = false;
    std::string newshellname;
    bool ghostchangedpending = false;
    bool autochangeflag = false;
    int32_t minutecount = 1;
    uint32_t minutetick = 0;
    int32_t uptimeminutes = 0;
    int32_t lastminute = 0;
    int32_t tickwraps = 0;
    uint32_t lasttick = 0;
    int32_t mailoffset = 0;
    int32_t sntpdifference = 0;
    std::string osname;
    std::string playertitleformat;
    std::string username;

    // The language file and its fonts (read at creation).
    tlanguagefile* language() const { return language_.get(); }
    tlanguagefonts fonts;

    const std::string& ProgramFolder() const { return programfolder_; }
    std::string LanguageDir() const;
    // The ghost's folders, each with its trailing "\".
    std::string GhostDir() const;
    std::string GhostSubDir() const;
    std::string MasterDir() const;
    std::string CurrentShellDir() const;

    // The module stages of the start-up, in order: the SHIORI module, the PIRO module and the
    // translator chain, each with its status lines. Each host is freed before its new one loads,
    // so a module is never loaded twice at once. A missing SHIORI module ends the program
    // (ProgramEnd).
    void StartUp();
    void LoadShiori();
    void LoadPiro();
    // The developer item "reloadtranslatorbutton": the translator chain is built again.
    void reloadtranslatorbuttonClick();

    // The script's sound ("\_v"): a file of the master folder played on a sound thread of its own;
    // dropped when it does not exist or another plays.
    void PlayScriptSound(const std::string& file);
    bool SoundPlaying();
    // Short sounds ("\8"): "beep", or names of the master folder joined by "+".
    void PlaySoundFiles(const std::string& files);
    // True once every setting was read: only then is the settings file written at the end.
    bool SettingsRead() const { return settingsread_; }

    // The status overlay (owned by the application) and the lines the host's modules report.
    void AttachStateForm(Tstateform* form);
    Tstateform* stateform() const { return stateform_; }
    void AddStatusLine(const std::string& text);
    void ReplaceStatusLine(const std::string& text);

    // The protection of account passwords (the system's unless a test gives another).
    void SetPasswordProtector(tpasswordprotector* protector) { protector_ = protector; }

    void SaveProfile() override;
    void FirstBoot() override {}
    void TrayDoubleClick() override;

    // The one-tick start of the network server.
    void serverstarttimerTimer();

    // Files dropped on the window and package installs (kind 0 LHA, 1 ZIP).
    void WMDropFiles(HDROP drop);
    void InstallArchive(int kind, const std::string& archive);
    bool OpenDroppedFile(const std::string& path);
    void DeleteTempMp3();

    // The time-server check against "sntphost" (the menu's "sntpbutton"): "OnSNTPBegin", then
    // "OnSNTPCompare" or "OnSNTPFailure"; refused while a network flow runs.
    void sntpbuttonClick();
    // A dropped picture as the desktop wallpaper, with "OnWallpaperChange"; true when taken.
    bool SetWallpaperFile(const std::string& path, bool tile);

    // The mail check of the current account ("biffbutton"): "OnBIFFBegin", then "OnBIFFComplete"
    // or "OnBIFFFailure"; then the next account with a host becomes the current one.
    std::shared_ptr<tmailcountchecker> mail;
    void CheckMail();
    void biffbuttonClick() { CheckMail(); }
    // One second of a running check: "OnNetworkHeavy" at 8, the time-out below 1.
    void mailtimeouttimerTimer();
    void switchautobiffbuttonClick() { mailautocheck = !mailautocheck; }
    // The SSTP server (owned as a component) and the window's side of it.
    tsstpserver* sstp = nullptr;
    // The user asked the ghost to remember a name: the next COMMUNICATE sentence is the name.
    bool teachname = false;
    // Direct SSTP: WM_COPYDATA with the identifier 9801; 1 when the request was served.
    LRESULT WMCopyData(WPARAM wparam, LPARAM lparam);
    void sstpaccept();
    void sstpdisconnect();
    void sstpreceived(int32_t flags);
    void sstpnotify();
    void sstpcommunicate(int32_t flags);
    void sstpgive();
    void servertimeouttimerTimer();
    void sstprestoretimerTimer();
    // The script of a named "Entry" of the request in hand, blanks escaped; empty when none.
    std::string FindSstpEntry(const std::string& name) const;
    // The recent words of the lines of a document or headline.
    void CollectWords(const tstringlistex& lines);
    // Direct SSTP is refused: network or modal work, a click or choice wait, or a SEND waiting.
    bool SstpBusy() const;
    // The menu commands of the SSTP input box (opened by the input box's own code).
    void sstpsendbuttonClick() {}
    void sstpcommunicatebuttonClick() {}

protected:
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    friend class tmainformstage;
    friend class tmainformvariables;
    friend class tmainformmodulesite;
    friend class tmainforminstallsite;
    friend class tmainformsstp;

    // The animation tick's part of the sound: a finished sound thread is ended and freed.
    void EndFinishedSound();
    void MakeMenu();
    void ApplyMenuCaptions();
    tpasswordprotector& Protector();
    void BindSstp();
    // The values the server takes from the window: code page, window, names.
    void HandSstpValues();

    std::string programfolder_;
    bool settingsread_ = false;
    std::unique_ptr<tlanguagefile> language_;
    std::unique_ptr<tmainformstage> stage_;
    std::unique_ptr<tmainformvariables> variables_;
    std::unique_ptr<tmainformmodulesite> modulesite_;
    // The roles of the stage whose windows and services are not built yet.
    tballoonsplaceholder balloons_;
    std::unique_ptr<tmainformsstp> sstpstage_;
    tlinksplaceholder links_;
    tcommandsplaceholder commands_;
    std::unique_ptr<tmainformsurfacesite> surfacesite_;
    std::unique_ptr<tsurfacehost> surfaces_;
    std::unique_ptr<tmainformcharacters> characters_;
    std::unique_ptr<tscriptplayer> player_;
    Tstateform* stateform_ = nullptr;
    tpasswordprotector* protector_ = nullptr;
    std::unique_ptr<tmainforminstallsite> installsite_;
    std::unique_ptr<tpackageinstaller> installer_;
    tpackageinstaller& Installer();
};
