// The main window: the first character's window and the heart of the host. It owns the program
// settings ("profile\mainform.txt"), the language file, the script player, the module hosts, the
// timers and the state that the rest of the host shares.
#pragma once

#include "host/windows/primaryform.h"

#include "classlib/bitmap.h"
#include "foundation/tstringlistex.h"
#include "host/settings/languagefile.h"
#include "host/mainform/currentghost.h"
#include "host/services/clockschedule.h"
#include "host/settings/mainformsettings.h"
#include "host/mainform/mainformfades.h"
#include "host/mainform/mainformwindows.h"
#include "host/mainform/mainformmenu.h"
#include "balloonscript/scriptorigin.h"
#include "balloonscript/scriptplayer.h"
#include "balloonscript/scriptstage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TPopupMenu;
class TTimer;
class tghostdescription;
struct teventrequest;
struct tsstprequest;
class tai;
class tpasswordprotector;
class tpiro;
class ttimerex;
class ttranslator;
class tmainformstage;
class tmainformvariables;
class tmainformmodulesite;
class tmainformsurfacesite;
class tmainformcharacters;
class tmainformlinks;
class tmainformsounds;
class tmainformpeers;
class tsurfacehost;
struct tshellfolders;
class tsurfacesite;
class tmainforminstallsite;
class tpackageinstaller;
class tversiondialogs;
class tmainformcommands;
class tghostsite;
class tmainformghostsite;
struct tghostmenuitem;
class Tkeroform;
class tballoontext;
class tmainformballoonhost;
class Tmessageform;
class Tmessageformu;
class tmailcheck;
class tmainformmailwindow;
class ttimecheck;
class thttpdownloader;
class thttpfetch;
class tmainformservicesite;
class tnetworkupdate;
class tmainformupdatesite;
class tsstpserver;
class tmainformsstp;
struct tconfigtargets;
class tmenuitemex;
class theadlinesensing;
class tmainformheadlinesite;

class Tmainform : public tprimaryform, public tmainformsettings {
public:
    static constexpr int SurfaceCount = 8192;
    // The messages of one script step and one animation step, each posted at most once at a time.
    static constexpr UINT StepMessageId = WM_USER + 2;
    static constexpr UINT AnimationMessageId = WM_USER + 1;
    // The script's time checks ("\6" quiet, "\7"), run once the tag's script has ended.
    static constexpr UINT TimeCheckMessageId = WM_USER + 3;
    // A menu command that waited for a module call to return (the SHIORI switch).
    static constexpr UINT DeferredCommandMessageId = WM_USER + 40;
    // Whether the user's Quit is over, asked once the message that let the player rest is handled.
    static constexpr UINT GoodbyeCheckMessageId = WM_USER + 41;

    // `programfolder` (with its trailing "\") holds the ghosts, the language files and the folders
    // the window creates.
    explicit Tmainform(std::string programfolder = std::string());
    ~Tmainform() override;

    // Components, owned by the window.
    TPopupMenu* popupmenu0() const { return popupmenu0_; }
    TTimer* timer() const { return timer_; }
    TTimer* closemessageboxtimer() const { return closemessageboxtimer_; }
    TTimer* restorefacetimer() const { return restorefacetimer_; }
    TTimer* servertimeouttimer() const { return servertimeouttimer_; }
    TTimer* serverstarttimer() const { return serverstarttimer_; }
    TTimer* sstprestoretimer() const { return sstprestoretimer_; }
    ttimerex* animationtimer() const { return animationtimer_; }
    ttimerex* messagetimer2() const { return messagetimer2_; }

    // The script player: the pending script, the player state, the busy flags, the interpreter
    // modes, `closingflag` and `choicecount` live there.
    tscriptplayer& player() { return *player_; }
    // The one entry of every script.
    void PlayScript(const std::string& script, tscriptorigin origin = tscriptorigin::ghost, bool notranslate = false);
    // Text an SSTP peer sent: the tags a sender may not use never run, whatever the player's
    // own steps make of it.
    void PlaySentScript(const std::string& script, tscriptorigin origin, bool notranslate = false);

    // Shared state.
    // The ghost in use: its names, icon and balloon and the state of a change (the ghost change
    // writes it; the other roles read it).
    const tcurrentghost& ghost() const { return ghost_; }
    // A case's own ghost, for the tests that start from names without loading a ghost.
    void SetGhost(const tcurrentghost& ghost) { ghost_ = ghost; }
    // The module hosts (loaded by the module stages below), null while none is loaded.
    tai* shiorihost() const { return shiorihost_.get(); }
    tpiro* pirohost() const { return pirohost_.get(); }
    ttranslator* translator() const { return translator_.get(); }
    // A case's own SHIORI host, or none, for the tests.
    void SetShioriHost(std::unique_ptr<tai> host);
    // The surfaces of both characters: the shell, what each shows, the animations.
    tsurfacehost& surfaces() { return *surfaces_; }
    tsurfacesite& surfacesite();
    // Loads the current shell (the developer menu's "reload surface").
    void reloadsurfacebuttonClick();
    // The balloons' text layers: the first balloon's colour and mask, then the second's.
    std::array<TBitmap, 4>& balloonbitmaps() { return balloonbitmaps_; }
    // The text in the balloons (the balloons' role on the script player's stage) and the two
    // balloon windows, which the application makes and attaches.
    tballoontext& balloontext() { return *balloons_; }
    Tmessageform* messageform = nullptr;
    Tmessageformu* messageformu() const { return messageformu_; }
    void AttachBalloons(Tmessageform* first, Tmessageformu* second);
    // Puts the first balloon beside or above the first character.
    void PlaceBalloon();
    tstringlistex recentwords;
    int32_t codepage() const { return codepage_; }
    // Every script is logged to "talk.log" (the "-log" switch).
    bool talklog() const { return talklog_; }
    void SetTalkLog(bool on) { talklog_ = on; }
    // The one-second clock's bookkeeping between ticks (timerTimer keeps it), and a case's own
    // start for the tests that drive the clock.
    const tclockstate& ClockState() const { return clock_; }
    void SetClockState(const tclockstate& state) { clock_ = state; }
    // The music player's title format, looked up when first asked for: the lookup goes through
    // the system's file associations, which the start need not wait for.
    const std::string& playertitleformat();
    // The user's name: the ghost's profile's "username" (its default when empty), or the name the
    // user taught (TEACH).
    const std::string& username() const { return username_; }
    // A case's own name, for the tests.
    void SetUserName(const std::string& name) { username_ = name; }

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
    // The folders the shell loader reads: the ghost's, the master's and the current shell's.
    tshellfolders ShellFolders() const;
    std::string ShellRootDir() const { return GhostDir() + "shell\\"; }

    // The module stages of the start-up (host/mainform/mainformmodules.cpp), in order: the
    // SHIORI module, the PIRO module and the translator chain, each with its status lines. Each
    // host is freed before its new one loads, so a module is never loaded twice at once. A
    // missing SHIORI module ends the program (ProgramEnd). A fallback ghost of the menu whose
    // module does not load gives way to the next one that can start (StartFallbackGhost).
    void StartUp();
    void LoadShiori();
    void StartFallbackGhost();
    void LoadPiro();
    // The developer item "reloadtranslatorbutton": the translator chain is built again.
    void reloadtranslatorbuttonClick();

    // ---- Asking the conversation module (host/mainform/mainformmodules.cpp) ----
    // Every answer the window plays has its variables expanded by the play; the answers of some
    // events are expanded once before that as well.
    enum class texpansion { once, twice };
    // The module's answer to a whole request; empty without a module.
    std::string AskModule(const std::string& request);
    // The answer to an event with its references numbered from 0, or to an event request that
    // names its lines.
    std::string AskEvent(const std::string& event, const std::vector<std::string>& references = {});
    std::string AskEvent(const teventrequest& request);
    // The same, played (nothing plays without an answer).
    void RaiseAndPlay(const std::string& event, const std::vector<std::string>& references = {},
                      texpansion expansion = texpansion::once);
    void RaiseAndPlay(const teventrequest& request, texpansion expansion = texpansion::once);
    // An answer played as RaiseAndPlay plays it.
    void PlayAnswer(const std::string& answer, texpansion expansion = texpansion::once);

    // The script's sounds ("\_v", "\8"; host/mainform/mainformsounds.cpp).
    tmainformsounds& sounds() { return *sounds_; }
    // True once every setting was read: only then is the settings file written at the end.
    bool SettingsRead() const { return settingsread_; }

    // The status overlay (owned by the application) and the lines the host's modules report.
    void AttachStateForm(Tstateform* form) { toolwindows_->AttachStateForm(form); }
    Tstateform* stateform() const { return toolwindows_->stateform(); }
    void AddStatusLine(const std::string& text) { toolwindows_->AddStatusLine(text); }
    void ReplaceStatusLine(const std::string& text) { toolwindows_->ReplaceStatusLine(text); }

    // The protection of account passwords (the system's unless a test gives another).
    void SetPasswordProtector(tpasswordprotector* protector) { protector_ = protector; }

    void SaveProfile() override;
    // Nothing: a ghost's first start is told by the boot event, from the ghost's own profile.
    void FirstBoot() override {}
    void TrayDoubleClick() override;

    // The one-tick start of the network server.
    void serverstarttimerTimer();

    // Files dropped on the window and package installs, kind 0 LHA, 1 ZIP
    // (host/mainform/mainforminstall.cpp).
    void WMDropFiles(HDROP drop);
    void InstallArchive(int kind, const std::string& archive);
    bool OpenDroppedFile(const std::string& path);
    void DeleteTempMp3();
    // ---- Program life: creation, the ghost's start-up, events, the "Sakura" message, quitting ----

    // The host among the running hosts: the shared memory and the other ghosts.
    tmainformpeers& peers() { return *peers_; }
    // The hot keys, all with Ctrl+Shift: Enter, Delete, Backspace, F12, F11, Insert, Home.
    static constexpr int HotKeyCount = 7;
    // The global hot keys are taken at creation when set (program main sets it; tests of the
    // window alone leave the keys to the hosts they start).
    static bool TakeHotKeys;
    // How long the log-off path waits for the goodbye script (tests shorten it).
    static uint32_t QuitWaitLimitMs;

    // The about-box component: the product texts the tray tip and the servers show.
    tversiondialogs& versiondialog() { return *versiondialog_; }
    // The ghost's start-up after the windows exist: status line, headline sensors, StartUp, the
    // first-start hook.
    void ProfileLoaded() override;
    void SetDefaultPosition() override;
    void MouseWheel(int keys, int delta, int screenx, int screeny) override;
    // Input over either character (host/mainform/mainformevents.cpp), from both characters'
    // windows. It is held while a network flow or a modal dialog runs or a choice waits.
    bool CharacterInputHeld() const;
    // A mouse event over character 0 or 1 told to the module: the point, the third reference,
    // the character and the collision area hit on its pattern surface. The answer plays
    // expanded twice.
    void RaiseMouseEvent(int character, const std::string& event, int x, int y, const std::string& third);
    // "OnFirstBoot" or "OnBoot" (with "lastletter" after an unclean end), played.
    void RaiseBoot();
    // The one-second clock.
    void timerTimer();
    // A clock tick later than this after the last one came late (the clock's second is 1000 ms):
    // a tick that missed no more than this is still 800 ms or more before the timer's next one.
    static constexpr uint32_t LateClockTickMs = 1200;
    void hidebuttonClick();
    // The end of the script that answered a restore (or a ghost or shell change): when it showed
    // neither character, both are shown with the surfaces they have, so that the host is never
    // left invisible, refusing every request, with nothing for the user to click.
    void FinishRestore();
    // The script shows, hides or changes a character, or talks through one: while a restore
    // waits, that script decides what the restore shows.
    void NoteScriptTouchedCharacter();
    // Plays the answer of an act that hid both characters and shows them when it has played, or
    // at once when nothing plays. `keys`, when given, is the host's window that had the keys
    // before the act: it gets them back then (the main window when it is no longer shown).
    void PlayAndRestore(const std::string& answer, HWND keys = nullptr);
    void quitbuttonClick();
    void closebuttonClick();
    // WM_QUERYENDSESSION: waits (bounded) for the goodbye script, hides everything and closes.
    LRESULT WMQueryEndSession();
    void WMHotKey(int id, WPARAM wparam, LPARAM lparam);
    // The registered message "Sakura" (wParam selects the action).
    LRESULT SakuraMessageReceived(WPARAM wparam, LPARAM lparam);
    // The developer item: slots Reference0-7 written to "memory0.dat"-"memory7.dat".
    void K7Click();
    // A module call is in progress (the module's host is on the stack).
    bool InModuleCall() const;
    // The close path has started ("entering terminate session."): the ghost's goodbye, or what
    // answers its choice, plays until "\-" ends the host; cleared when the player comes to rest
    // without it (the host runs on).
    bool quitstarted() const { return quitstarted_; }
    // The program is ending: from the user's Quit on (its goodbye plays), after the goodbye's
    // "\-" and once the loop quits. A flow that sees it tells the ghost nothing more; an empty
    // goodbye, or one that ends without "\-", leaves the host running and this false again.
    bool ProgramEnding();
    // A drop would be refused now: the program is ending, a network flow runs, or another drop or
    // install is under way.
    bool DropRefused();
    // The window takes drops only while they would not be refused, so the shell shows the user
    // the "no drop" cursor over it meanwhile, as a refused ghost change shows as a menu that does
    // not open. Called wherever one of those states changes.
    void ShowDropTarget();
    // The user's Quit plays its goodbye: the SSTP server reports busy to every peer meanwhile, so
    // that no sender's script replaces the goodbye before its "\-".
    bool GoodbyePlaying() const;
    // The player's state changed. When it rests without "\-" during a Quit, the Quit is over once
    // the current message is handled: the answer to the goodbye's choice starts in the same call
    // that ends the choice wait, and still belongs to the Quit.
    void WatchGoodbye();
    // ---- The ghost manager (host/mainform/mainformghosts.cpp) ----
    // The ghost takes sent scripts that name no ghost ("IfGhost") too: its description's
    // "sstp.allowunspecifiedsend".
    bool sstpallowunspecifiedsend() const { return sstpallowunspecifiedsend_; }
    // The banners of the menus' sites to fetch.
    tstringlistex bannerqueue;
    // Finds the folders of the ghost named by `ghostname` (converting an older layout), reads its
    // description and profiles and applies them to the windows.
    void LoadGhost();
    void SaveShellLeft();
    void SaveGhostProfile();
    void ShellMenuClick(const tghostmenuitem& item);
    void GhostMenuClick(const tghostmenuitem& item);
    void BalloonMenuClick(const tghostmenuitem& item);
    void RecommendSiteClick(const tghostmenuitem& item);
    bool HasOtherGhosts();
    // An update or an install works on the folders of the ghost it started with (and plays that
    // ghost's answers, which may ask for a change), a dialog on the ghost it was opened for: no
    // ghost change comes while one runs, from the menu, the clock or a script.
    bool GhostChangeRefused();
    void ChangeGhost(bool random);
    // The same asked for by the script: no "OnGhostChanging" is told.
    void ChangeGhostByScript(bool random)
    {
        ghost_.scriptghostchange = true;
        ChangeGhost(random);
    }
    // Repaints the characters' and balloons' windows.
    void UpdateWindows();
    // The windows and stages other parts bring: the program's own site unless another is given
    // (not owned; null gives the own one back).
    tghostsite& GhostSite();
    void SetGhostSite(tghostsite* site) { ghostsite_ = site; }
    tmainformghostsite& OwnGhostSite() { return *ownghostsite_; }

    // ---- Fades and the second character (host/mainform/mainformfades.cpp) ----
    Tkeroform* keroform = nullptr;
    tmainformfades& fades() { return *fades_; }
    // Makes the second character's window (once).
    void CreateCharacterWindows() { fades_->CreateCharacterWindows(); }

    // The time-server check against "sntphost" (the menu's "sntpbutton"): "OnSNTPBegin", then
    // "OnSNTPCompare" or "OnSNTPFailure"; refused while a network flow runs. The check keeps the
    // difference of the last successful one.
    ttimecheck& timecheck() { return *timecheck_; }
    void sntpbuttonClick();
    // A dropped picture as the desktop wallpaper, with "OnWallpaperChange"; true when taken.
    bool SetWallpaperFile(const std::string& path, bool tile);

    // The mail check of the current account ("biffbutton"): "OnBIFFBegin", then "OnBIFFComplete"
    // or "OnBIFFFailure"; then the next account with a host becomes the current one.
    tmailcheck& mailcheck() { return *mailcheck_; }
    void CheckMail();
    void biffbuttonClick() { CheckMail(); }
    void switchautobiffbuttonClick() { mailautocheck = !mailautocheck; }
    // The HTTP download the network update, the headline sensing and the banner downloads share
    // (one at a time, "log\http.log").
    thttpfetch& httpfetch() { return *httpfetch_; }
    // The network update of the ghost and its shells ("updatebutton"), and the banner downloads
    // that share its download (host/mainform/mainformupdatesite.cpp).
    tnetworkupdate& networkupdate() { return *networkupdate_; }
    void updatebuttonClick();
    // Downloads the next banner of `bannerqueue` whose file is missing (one per call).
    void DownloadBanners();

    // ---- The entry points the design names, each one line into the role or service that does
    // the work (host/mainform/mainformentries.cpp) ----
    // The services' timer ticks and the download's end.
    void timeouttimerTimer();
    void httpdisconnect();
    void mailtimeouttimerTimer();
    // Headline sensing.
    void SenseHeadline(int site);
    void SenseNextHeadline();
    void HeadlineSiteClick(const tghostmenuitem& item);
    void HeadlinePage(const std::string& id, const std::string& name, const std::string& url,
                      const tstringlistex& lines, bool flag, int first);
    bool AnalyseHeadline(int site, tstringlistex& lines);
    // The recent words of the lines of a document or headline.
    void CollectWords(const tstringlistex& lines);
    // The fades.
    void ShowWithFade(tadvancedform& window);
    void ShadowFadeOut(int selector, int surface);
    void HideSakura();
    void HideAll();
    void WaitAllHidden();
    void fadeintimerTimer();
    void fadeouttimerTimer();
    // The peers in the shared memory.
    void ListPeers(tstringlistex& list);
    intptr_t FindPeerHwnd(const std::string& name);
    void NotifyOtherGhosts();
    // The script's sound ("\_v").
    void PlayScriptSound(const std::string& file);

    // The SSTP server (owned as a component) and the window's side of it.
    tsstpserver* sstp() const { return sstp_; }
    // The user asked the ghost to remember a name: the next COMMUNICATE sentence is the name.
    bool teachname() const { return teachname_; }
    // Direct SSTP: WM_COPYDATA with the identifier 9801; 1 when the request was served.
    LRESULT WMCopyData(WPARAM wparam, LPARAM lparam);
    void sstpaccept();
    void sstpdisconnect();
    void sstpreceived(const tsstprequest& request, int32_t flags);
    // The same for a script whose origin the caller knows (the input box's SEND).
    void sstpreceived(const tsstprequest& request, int32_t flags, tscriptorigin origin);
    void sstpnotify(const tsstprequest& request);
    void sstpcommunicate(const tsstprequest& request, int32_t flags);
    void sstpgive(const tsstprequest& request);
    void servertimeouttimerTimer();
    void sstprestoretimerTimer();
    // The script of a named "Entry" of the request in hand, blanks escaped; empty when none.
    std::string FindSstpEntry(const std::string& name) const;
    // The origin every script of the entry list plays with: that of the request that brought it.
    tscriptorigin SstpEntryOrigin() const;
    // ---- Headline sensing (host/services/headlinesensing.cpp) ----
    // The plug-in list, the site on show and its pages, the sense of one site.
    theadlinesensing& headlines() { return *headlines_; }
    // Direct SSTP is refused: network or modal work, a click or choice wait, or a request in hand.
    bool SstpBusy() const;
    // The server was told to be quiet (EXECUTE Quiet) and its restore timer has not ended it.
    bool SstpQuiet() const;
    // ---- The modal dialogs: settings, preference, about box (host/mainform/mainformdialogs.cpp) ----
    // Each dialog keeps the host modal-busy, so the server refuses requests while it is open; the
    // settings and preference dialogs save the settings after it.
    void configurationinternalbuttonClick();
    // What the settings dialog shows and changes: this window's settings and windows.
    tconfigtargets ConfigTargets();
    void configurationexternalbuttonClick();
    void firststaffbuttonClick();
    // ---- Tool windows: status and load overlays, banner, inspector, AI state, usage rate
    // (host/mainform/mainformwindows.cpp); the menu's items open them ----
    tmainformtoolwindows& toolwindows() { return *toolwindows_; }
    void realizeratetotalbuttonClick() { toolwindows_->realizeratetotalbuttonClick(); }
    void realizeratesinglebuttonClick() { toolwindows_->realizeratesinglebuttonClick(); }
    void debugwindowbuttonClick() { toolwindows_->debugwindowbuttonClick(); }
    void collisionvisiblebuttonClick() { toolwindows_->collisionvisiblebuttonClick(); }
    void aigraphbuttonClick() { toolwindows_->aigraphbuttonClick(); }
    // The input box (host/mainform/mainforminputbox.cpp): SEND, COMMUNICATE and, after "OnTeachStart",
    // TEACH. An open box is brought to the front and keeps its mode.
    void sstpsendbuttonClick();
    void sstpcommunicatebuttonClick();
    void teachbuttonClick();

    // ---- The menus (host/mainform/mainformmenu*.cpp) and the developer commands (host/mainform/mainformdevelop.cpp) ----

    // The menus' building, their state and their site lists.
    tmainformmenus& menus() { return *menus_; }
    // Every time popupmenu0 opens: probes, captions, site lists, check marks.
    void popupmenu0Popup() { menus_->Popup(); }
    // The ghost, shell, balloon and headline submenus from the folders.
    void remakemenubuttonClick() { menus_->RemakeFolderMenus(); }
    // The dress-up submenu from the current shell's description.
    void remakekisekaetreebuttonClick() { menus_->RemakeDressUp(); }
    void DressUpItemClick(TMenuItem& item) { menus_->DressUpItemClick(item); }
    void reloadheadlinesenserbuttonClick();
    void headlinesensercheckbuttonClick();
    void alwaysstayontopbuttonClick();
    void alwaystrayiconvisiblebuttonClick();
    void switchproxybuttonClick();
    void switchlocalsstpbuttonClick();
    void switchremotesstpbuttonClick();
    // Puts the last SSTP peer on the server's black list after telling the ghost
    // ("OnSSTPBlacklisting"); the host's own address is never listed.
    void switchblacklistingbuttonClick();
    void switchautoheadlinesensebuttonClick();
    void switchduivisiblebuttonClick();
    void switchmovetodefaultpositionbuttonClick();
    // Opens the second character's menu at the window's left and top.
    void PopupKeroMenuAt(TForm& window) { menus_->PopupKeroMenuAt(window); }
    // Opens a menu of the host's windows at the screen point. With `ontopoff` the windows leave
    // the topmost band while it is open; a menu rebuild asked for meanwhile runs after it closed.
    void OpenHostMenu(TPopupMenu& menu, TForm& owner, int x, int y, bool ontopoff)
    {
        menus_->OpenHostMenu(menu, owner, x, y, ontopoff);
    }
    // The item of popupmenu0 of that name (null when there is none), and its click.
    TMenuItem* MenuItem(const std::string& name) const { return menus_->MenuItem(name); }
    bool ClickMenuItem(const std::string& name) { return menus_->ClickMenuItem(name); }
    // Developer commands.
    void debugballoonbuttonClick();
    void testbuttonClick();
    void KSHIORITEST1Click();
    void a1Click();
    void K6Click();


protected:
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    const char* WindowClassName() const override { return HostWindowClass; }
    // Input over the first character (host/mainform/mainformevents.cpp).
    void FormMouseMove(TShiftState shift, int x, int y) override;
    void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void FormDblClick() override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    LRESULT WMDisplayChange(WPARAM wparam, LPARAM lparam);
    // Both balloons take their shapes again and repaint.
    void RefreshBalloonRegions();
    // WM_ENDSESSION of a session that ends: saves what the end saves, then ends the loop.
    void WMEndSession();
    void CreateParams(TCreateParams& params) override;
    void FormCloseQuery(bool& canclose) override;

private:
    std::optional<std::string> playertitleformat_;
    tclockstate clock_;
    tcurrentghost ghost_;
    std::array<TBitmap, 4> balloonbitmaps_;
    int32_t codepage_ = 0;
    bool talklog_ = false;
    // This window holds the global hot keys.
    bool hotkeyowner_ = false;
    // The window's colour, the desktop's at creation: what no picture covers shows it.
    COLORREF windowcolor_ = 0;
    std::string osname_;
    // The last hot key taken.
    int lasthotkey_ = -1;
    bool quitstarted_ = false;
    bool sstpallowunspecifiedsend_ = true;
    bool teachname_ = false;
    Tmessageformu* messageformu_ = nullptr;
    tsstpserver* sstp_ = nullptr;
    std::unique_ptr<tai> shiorihost_;
    std::unique_ptr<tpiro> pirohost_;
    std::unique_ptr<ttranslator> translator_;
    std::string username_;
    // The window's components (see their accessors).
    TPopupMenu* popupmenu0_ = nullptr;
    TTimer* timer_ = nullptr;
    TTimer* closemessageboxtimer_ = nullptr;
    TTimer* restorefacetimer_ = nullptr;
    TTimer* servertimeouttimer_ = nullptr;
    TTimer* serverstarttimer_ = nullptr;
    TTimer* sstprestoretimer_ = nullptr;
    ttimerex* animationtimer_ = nullptr;
    ttimerex* messagetimer2_ = nullptr;
    // The modal dialogs' run (host/mainform/mainformdialogs.cpp). WhileModal runs `show` counted
    // as an open dialog of the player (the host is modal-busy) and uncounts it on every path,
    // exceptions included. RunModal makes a form of class Dialog from `args` under WhileModal,
    // shows it modally and frees it when it closes, on every path; then `closed` runs, still
    // counted, unless the dialog failed. It returns the dialog's modal result.
    void WhileModal(const std::function<void()>& show);
    template <class Dialog, class Closed, class... Args>
    int RunModal(Closed&& closed, Args&&... args);
    friend class tmainformstage;
    friend class tmainformvariables;
    friend class tmainformmodulesite;
    friend class tmainforminstallsite;
    friend class tmainformupdatesite;
    friend class tmainformsstp;
    friend class tmainformmenus;

    // Headline sensing and its site.
    std::unique_ptr<tmainformheadlinesite> headlinesite_;
    std::unique_ptr<theadlinesensing> headlines_;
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
    std::unique_ptr<tmainformballoonhost> balloonhost_;
    std::unique_ptr<tballoontext> balloons_;
    // The host's commands a script starts (host/mainform/mainformcommands.cpp).
    std::unique_ptr<tmainformcommands> commands_;
    std::unique_ptr<tmainformsstp> sstpstage_;
    std::unique_ptr<tmainformsurfacesite> surfacesite_;
    std::unique_ptr<tsurfacehost> surfaces_;
    std::unique_ptr<tmainformcharacters> characters_;
    std::unique_ptr<tmainformlinks> links_;
    std::unique_ptr<tmainformsounds> sounds_;
    std::unique_ptr<tmainformfades> fades_;
    std::unique_ptr<tmainformtoolwindows> toolwindows_;
    std::unique_ptr<tmainformpeers> peers_;
    std::unique_ptr<tscriptplayer> player_;
    tpasswordprotector* protector_ = nullptr;
    std::unique_ptr<tmainforminstallsite> installsite_;
    std::unique_ptr<tpackageinstaller> installer_;
    tpackageinstaller& Installer();

    // Program life.
    void MoveOldLayout();
    void RegisterHotKeys();
    void UnregisterHotKeys();
    void RaiseSlotEvent();
    std::unique_ptr<tversiondialogs> versiondialog_;
    bool inqueryendsession_ = false;
    bool closedone_ = false;
    // The session ends: the settings are written as at the end ("lastletter" 0).
    bool sessionending_ = false;
    // A restore, a ghost change or a shell change waits for the end of its answer's script to
    // show what that left hidden.
    bool restorepending_ = false;
    // The answer's script touched a character while the restore waited. The windows' visibility
    // cannot tell: a change of shell may show a character by itself before the answer plays.
    bool restorescripted_ = false;
    // The window the keys go back to when the restore ends.
    HWND keysafterrestore_ = nullptr;
    bool slot256pending_ = false;
    bool reloadpending_ = false;
    // A check whether the Quit is over is posted and not yet handled.
    bool goodbyecheckposted_ = false;
    // The SHIORI switch waiting for the module call to return.
    bool a1pending_ = false;
    // The menus (host/mainform/mainformmenu*.cpp).
    std::unique_ptr<tmainformmenus> menus_;
    // The steps of LoadGhost.
    void LoadGhostBalloon(const tghostdescription& shellprofile, const std::string& master, uint32_t started);
    void LoadMenuSkin(const std::string& master, const tghostdescription& d);
    void ShowGhostNames();
    void LoadUserProfile(const std::string& master, const std::string& defaultusername);
    void LoadGhostIcon(const std::string& master, const std::string& shell, const std::string& iconname,
                       const std::string& oldicon);
    void LoadGhostCursor(const std::string& master, const tghostdescription& masterdescription);
    int lastmovex_ = -1, lastmovey_ = -1;
    int lastdownx_ = 0, lastdowny_ = 0;
    std::unique_ptr<tmainformservicesite> servicesite_;
    std::unique_ptr<thttpfetch> httpfetch_;
    std::unique_ptr<tmainformupdatesite> updatesite_;
    std::unique_ptr<tnetworkupdate> networkupdate_;
    std::unique_ptr<tmainformmailwindow> mailwindow_;
    std::unique_ptr<tmailcheck> mailcheck_;
    std::unique_ptr<ttimecheck> timecheck_;
    tghostsite* ghostsite_ = nullptr;
    std::unique_ptr<tmainformghostsite> ownghostsite_;
};

// The number of the registered window message "Sakura" (set once at start).
extern UINT SakuraMessage;
// A caption given to a window that shows another one: setting the same caption again costs the
// window system as much as a new one.
void ShowCaption(TForm& form, const std::string& caption);
// The nine message slots (Event, Reference0-7), 8193 bytes each, 8196 bytes apart.
constexpr size_t MessageSlotSize = 8193;
constexpr size_t MessageSlotStride = 8196;
char* MessageSlot(int index);  // -1 Event, 0-7 Reference0-7
