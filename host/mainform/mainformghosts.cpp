// The main window's ghost manager: the ghost's folders and description, its profiles, and the
// user's change of shell, ghost, balloon or site.
#include "host/mainform/_mainform.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "core/exceptions.h"
#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/iconreader.h"
#include "foundation/imageloaders.h"
#include "foundation/olvar.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/timerex.h"
#include "foundation/tprofiler.h"
#include "foundation/tprofilerfmo.h"
#include "balloonscript/linkopen.h"
#include "host/balloons/balloonposition.h"
#include "host/ghosts/ghostfolders.h"
#include "host/dialogs/versiondialogs.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/mainformghostsite.h"
#include "host/mainform/keroform.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"

namespace {

// The ghost's icons, shared by the windows that show them.
ticonhandle& GhostIcon()
{
    static ticonhandle icon;
    return icon;
}

ticonhandle& GhostSmallIcon()
{
    static ticonhandle icon;
    return icon;
}

// The cursor of the ghost's own file, shared by both characters' windows.
tcursorhandle& GhostCursor()
{
    static tcursorhandle cursor;
    return cursor;
}

int Colour(const tghostdescription& d, const std::string& prefix, int fallback)
{
    const int r = d.Integer(prefix + ".r", fallback) & 0xff;
    const int g = d.Integer(prefix + ".g", fallback) & 0xff;
    const int b = d.Integer(prefix + ".b", fallback) & 0xff;
    return RGB(r, g, b);
}

// The file of a name the ghost gives, inside the folder; "" when the name leaves it or no such
// file exists.
std::string FileInside(const std::string& folder, const std::string& name)
{
    std::string path;
    if (name.empty() || !ResolveInsideRoot(folder, name, path) || !IsExistingFile(path))
        return std::string();
    return path;
}

std::string WithNumberBeforeExtension(const std::string& name, int n)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + std::to_string(n);
    return name.substr(0, dot) + std::to_string(n) + name.substr(dot);
}

bool LoadPicture(TBitmap& picture, const std::string& path)
{
    try {
        std::string used;
        LoadImageFile(picture, path, used);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// ASCII letters upper-cased; double-byte characters are kept whole.
std::string UpperText(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if ((c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc)) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            out[i] = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Writes a profile; a failed save is reported by the profile itself and does not stop the change.
template <typename F>
void WriteProfile(const std::string& path, F&& write)
{
    tprofiler profile(path);
    write(profile);
    profile.Flush();
}

}  // namespace

HCURSOR GhostCharacterCursor()
{
    return GhostCursor().get();
}

bool SetGhostCursor(UINT message, LPARAM lparam)
{
    if (message != WM_SETCURSOR || LOWORD(lparam) != HTCLIENT || !GhostCursor())
        return false;
    SetCursor(GhostCursor().get());
    return true;
}

// ---- The other hosts ----

void TellPeersGhostNames(HWND own)
{
    tprofilerfmo shared("Sakura");
    if (!shared.Mapped())
        return;
    char ownclass[64] = {};
    GetClassNameA(own, ownclass, sizeof ownclass - 1);
    const UINT message = RegisterWindowMessageA("Sakura");
    const tstringlistex& lines = shared.Lines();
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        const size_t split = line.find('\x01');
        if (split == std::string::npos || split < 5 || line.compare(split - 5, 5, ".hwnd") != 0)
            continue;
        // Only a live window of a host, never this one.
        const unsigned long long number = std::strtoull(line.c_str() + split + 1, nullptr, 10);
        HWND peer = reinterpret_cast<HWND>(static_cast<uintptr_t>(number));
        char peerclass[64] = {};
        if (!number || peer == own || !IsWindow(peer) || !GetClassNameA(peer, peerclass, sizeof peerclass - 1) ||
            std::string(peerclass) != ownclass)
            continue;
        DWORD_PTR result = 0;
        SendMessageTimeoutA(peer, message, 4, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, 1000, &result);
    }
}

bool IsOpenableSiteAddress(const std::string& address)
{
    const std::string lower = LowerText(address.substr(0, 8));
    if (lower.compare(0, 7, "http://") != 0 && lower.compare(0, 8, "https://") != 0)
        return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f || c == '"')
            return false;
    return true;
}

tghostsite& Tmainform::GhostSite()
{
    if (ghostsite_)
        return *ghostsite_;
    return *ownghostsite_;
}

// ---- Loading ----

void Tmainform::LoadGhost()
{
    const std::string oldicon = ghost_.iconfile;
    ghost_.mastername.clear();
    const std::string ghost = GhostDir();

    if (NeedsLayoutConversion(ghost))
        ConvertOldLayout(ghost);
    ghost_.mastername = "master";
    ghost_.shellname = StartingShellName(ghost, MasterDir());

    const std::string master = MasterDir();
    const std::string shell = CurrentShellDir();
    tghostdescription masterdescription;
    masterdescription.Add(master + "descript.txt");
    ghost_.ghostid = masterdescription.Read("id", "GHOST");
    ghost_.mastersakuraname = masterdescription.Read("sakura.name", "nobody");
    AddStatusLine("loading " + UpperText(ghost_.ghostid) + " basic elements.");
    const uint32_t started = Clock().MultimediaMs();

    // The balloon: the shell's choice before the ghost's. The shell's profile is read once for
    // this and the window's left below; nothing between writes it.
    tghostdescription shellprofile;
    shellprofile.Add(shell + "profile\\mainform.txt");
    LoadGhostBalloon(shellprofile, master, started);

    // The description: the shell's lines before the master's.
    tghostdescription d;
    d.Add(shell + "descript.txt");
    d.Add(masterdescription);
    ghost_.sakuraname = StripMarkup(d.Read("sakura.name", d.Read("name", "nobody")));
    ghost_.keroname = StripMarkup(d.Read("kero.name", d.Read("keroname", "nobody")));
    surfaces_->characters[0].defaultballoonoffsetx = d.Integer("sakura.balloon.offsetx", 0);
    surfaces_->characters[0].defaultballoonoffsety = d.Integer("sakura.balloon.offsety", 0);
    surfaces_->characters[1].defaultballoonoffsetx = d.Integer("kero.balloon.offsetx", 0);
    surfaces_->characters[1].defaultballoonoffsety = d.Integer("kero.balloon.offsety", 0);
    // A ghost that names no icon has none, whatever the ghost before it showed.
    const std::string iconname = d.Read("icon", "");
    sstpallowunspecifiedsend_ = d.Integer("sstp.allowunspecifiedsend", 1) != 0;
    // The server answers GetName and judges IfGhost and unnamed SENDs by the ghost now loaded.
    if (sstp_)
        HandSstpValues();
    const std::string defaultusername = d.Read("user.defaultname", DefaultUserName);

    LoadMenuSkin(master, d);
    ShowGhostNames();
    LoadUserProfile(master, defaultusername);

    // The main window's left.
    {
        const int left = shellprofile.Integer("left", -1);
        SetLeft(left == -1 ? ScreenWidth() - ClientWidth() : left);
    }

    LoadGhostIcon(master, shell, iconname, oldicon);
    LoadGhostCursor(master, masterdescription);

    ReplaceStatusLine("loading " + UpperText(ghost_.ghostid) + " basic elements - " +
                      std::to_string(Clock().MultimediaMs() - started) + " ms.");
}

void Tmainform::LoadGhostBalloon(const tghostdescription& shellprofile, const std::string& master, uint32_t started)
{
    tghostdescription profiles;
    profiles.Add(shellprofile);
    profiles.Add(master + "profile\\mainform.txt");
    ghost_.balloonname = profiles.Read("balloonname", "");
    GhostSite().LoadBalloon(ghost_.balloonname);
    try {
        WriteTextFile(ProgramFolder() + "log\\debug.txt",
                      "refine/reload balloon: " + std::to_string(Clock().MultimediaMs() - started), "a");
    } catch (const Exception&) {
    }
}

// The menu skin: pictures of the master folder.
void Tmainform::LoadMenuSkin(const std::string& master, const tghostdescription& d)
{
    tmenuskin& skin = menuskin;
    const std::string background = FileInside(master, d.Read("menu.background.bitmap.filename", "menu_background.png"));
    const std::string foreground = FileInside(master, d.Read("menu.foreground.bitmap.filename", "menu_foreground.png"));
    skin.enabled = false;
    if (!background.empty() && !foreground.empty() && menus_->ownerdrawmenu && LoadPicture(skin.background, background) &&
        LoadPicture(skin.foreground, foreground)) {
        const std::string sidebar = d.Read("menu.sidebar.bitmap.filename", "menu_sidebar.png");
        skin.sidebarpresent = false;
        for (int n = 0; n < 2; ++n) {
            skin.sidebar[n].SetSize(0, 0);
            std::string path = FileInside(master, WithNumberBeforeExtension(sidebar, n));
            if (path.empty())
                path = FileInside(master, sidebar);
            if (!path.empty() && LoadPicture(skin.sidebar[n], path))
                skin.sidebarpresent = true;
        }
        skin.backgroundfontcolor = static_cast<TColor>(Colour(d, "menu.background.font.color", 0));
        skin.foregroundfontcolor = static_cast<TColor>(Colour(d, "menu.foreground.font.color", 255));
        skin.separatorcolor = static_cast<TColor>(Colour(d, "menu.separator.color", 255));
        skin.backgroundalign = d.Read("menu.background.alignment", "lefttop") == "lefttop" ? 0 : 1;
        skin.foregroundalign = d.Read("menu.foreground.alignment", "lefttop") == "lefttop" ? 0 : 1;
        skin.sidebaralign = d.Read("menu.sidebar.alignment", "bottom") == "top" ? 4 : 5;
        skin.enabled = true;
        menus_->skinnedmenu = true;
    } else {
        menus_->skinnedmenu = false;
    }
    if (keroform)
        keroform->CopyMenuSkin(*this);
}

// Names on the windows and the notification-area tip.
void Tmainform::ShowGhostNames()
{
    SetTooltip(versiondialog().ApplicationTitle() + " " + versiondialog().VersionValue() + " - " + ghost_.sakuraname);
    Application().SetTitle(ghost_.sakuraname);
    ShowCaption(*this, ghost_.sakuraname);
    if (keroform)
        ShowCaption(*keroform, ghost_.keroname);
    GhostSite().SetBalloonCaptions(ghost_.sakuraname, ghost_.keroname);
}

// The user's name and the first start.
void Tmainform::LoadUserProfile(const std::string& master, const std::string& defaultusername)
{
    tprofiler profile(master + "profile\\mainform.txt");
    username_ = profile.ReadString("username", defaultusername);
    if (username_.empty())
        username_ = defaultusername;
    ghost_.firstboot = profile.ReadBool("firstboot", true);
    profile.WriteBool("firstboot", false);
    profile.Flush();
}

// The icon: the master folder's file, else the shell's.
void Tmainform::LoadGhostIcon(const std::string& master, const std::string& shell, const std::string& iconname,
                              const std::string& oldicon)
{
    ghost_.iconfile.clear();
    if (!ghostname.empty() && !iconname.empty()) {
        ghost_.iconfile = FileInside(master, iconname);
        if (ghost_.iconfile.empty())
            ghost_.iconfile = FileInside(shell, iconname);
    }
    GhostIcon().reset();
    GhostSmallIcon().reset();
    if (!ghost_.iconfile.empty()) {
        GhostIcon() = LoadIconFromFile(ghost_.iconfile, 32, 32, 256);
        GhostSmallIcon() = LoadIconFromFile(ghost_.iconfile, 16, 16, 16);
    }
    {
        HICON icon = GhostIcon() ? GhostIcon().get() : Application().Icon();
        HICON small = GhostSmallIcon() ? GhostSmallIcon().get() : Application().Icon();
        for (HWND window : {Handle(), keroform ? keroform->Handle() : HWND(nullptr)}) {
            if (!window)
                continue;
            // The small icon first: a big icon given to a window without a small one has the
            // system make a small copy of it, which the small icon would replace at once.
            SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
            SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        }
        GhostSite().SetBalloonIcon(icon);
        // The notification-area icon's small icon: the ghost's, else the program's own.
        versiondialog().SetSmallIcon(GhostSmallIcon() ? GhostSmallIcon().get() : Application().SmallIcon());
    }
    if (ghost_.iconfile != oldicon && alwaystrayiconvisible() && TrayIconShown()) {
        RemoveTrayIcon();
        ShowTrayIcon();
    }
}

// The cursor of both characters.
void Tmainform::LoadGhostCursor(const std::string& master, const tghostdescription& masterdescription)
{
    tcursorhandle& cursor = GhostCursor();
    cursor.reset();
    const std::string file = FileInside(master, masterdescription.Read("cursor", "default"));
    if (!file.empty())
        cursor.reset(LoadCursorFromFileA(file.c_str()));
}

// ---- Saving ----

void Tmainform::SaveShellLeft()
{
    WriteProfile(CurrentShellDir() + "profile\\mainform.txt", [&](tprofiler& p) { p.WriteInteger("left", Left()); });
}

void Tmainform::SaveGhostProfile()
{
    WriteProfile(MasterDir() + "profile\\mainform.txt", [&](tprofiler& p) {
        p.WriteString("username", username_);
        p.WriteString("lastphase", tsurfacehost::PhaseValue);
    });
    WriteProfile(CurrentShellDir() + "profile\\bind.txt", [&](tprofiler& p) {
        const auto& groups = surfaces_->characters[0].bindgroups;
        for (size_t n = 0; n < groups.size(); ++n)
            p.WriteString("sakura.bindgroup" + std::to_string(n) + ".valid", groups[n] ? "1" : "0");
    });
    WriteProfile(GhostDir() + "profile.txt", [&](tprofiler& p) { p.WriteString("lastshell", ghost_.shellname); });
}

// ---- The menus ----

void Tmainform::UpdateWindows()
{
    for (HWND window : {Handle(), keroform ? keroform->Handle() : HWND(nullptr), GhostSite().BalloonWindow(0),
                        GhostSite().BalloonWindow(1)})
        if (window)
            UpdateWindow(window);
}

namespace {

// The clock and the animations stop between the two events of a change.
void StopClock(Tmainform& form)
{
    form.timer()->SetEnabled(false);
    form.animationtimer()->Stop();
}

void StartClock(Tmainform& form)
{
    form.timer()->SetEnabled(true);
    form.animationtimer()->Start();
}

// The host's window that has the keys, or none when another program's window has them (a change
// asked for by a peer leaves them there).
HWND HostWindowWithKeys()
{
    HWND window = GetForegroundWindow();
    DWORD process = 0;
    if (!window || !GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId())
        return nullptr;
    return window;
}

}  // namespace

void Tmainform::ShellMenuClick(const tghostmenuitem& item)
{
    const HWND keys = HostWindowWithKeys();
    UpdateWindows();
    StopClock(*this);
    RaiseAndPlay("OnShellChanging", {item.caption});
    player_->WaitScriptEnd();

    ghost_.newshellname = item.caption;
    ghost_.shellchangedpending = true;

    // What belongs to the old shell is saved to it before the name changes.
    SaveShellLeft();
    if (keroform)
        keroform->SaveLeft();
    GhostSite().SaveBalloonProfiles();
    HideAll();
    WaitAllHidden();
    SaveGhostProfile();
    if (keroform)
        keroform->SaveBindGroups();

    // Only a folder of the shell root can become the shell.
    if (IsSafeNameComponent(item.folder) && FolderExists(ShellRootDir() + item.folder))
        ghost_.shellname = item.folder;
    WriteProfile(GhostDir() + "profile.txt", [&](tprofiler& p) { p.WriteString("lastshell", ghost_.shellname); });
    LoadGhost();
    if (keroform)
        keroform->PlaceWindow();

    reloadtranslatorbuttonClick();
    reloadsurfacebuttonClick();
    LoadPiro();
    ClickMenuItem("remakekisekaetreebutton");

    for (HWND window : {Handle(), keroform ? keroform->Handle() : HWND(nullptr)})
        if (window)
            SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Many ghosts answer with nothing: the characters hidden above come back all the same.
    PlayAndRestore(AskEvent("OnShellChanged", {ghost_.newshellname}), keys);
    StartClock(*this);
}

void Tmainform::GhostMenuClick(const tghostmenuitem& item)
{
    if (GhostChangeRefused())
        return;
    const HWND keys = HostWindowWithKeys();
    UpdateWindows();
    // The chosen ghost is a folder below the program folder; any other item changes nothing.
    std::string chosen;
    if (!IsSafeRelativePath(item.folder) || !ResolveInsideRoot(ProgramFolder(), item.folder, chosen) ||
        !FolderExists(chosen))
        return;
    ghost_.oldsakuraname = ghost_.sakuraname;
    tghostdescription next;
    next.Add(chosen + "\\ghost\\master\\descript.txt");
    const std::string nextname = next.Read("sakura.name", "nobody");

    if (!ghost_.scriptghostchange) {
        RaiseAndPlay("OnGhostChanging", {nextname, clock_.autochangeflag ? "automatic" : "manual"});
        player_->WaitScriptEnd();
        clock_.autochangeflag = false;
    }
    ghost_.ghostchangedpending = true;
    StopClock(*this);

    SaveGhostProfile();
    if (keroform)
        keroform->SaveBindGroups();
    GhostSite().SaveBalloonProfiles();
    SaveShellLeft();
    if (keroform)
        keroform->SaveLeft();

    const std::string identifier = Md5Text(std::to_string(reinterpret_cast<uintptr_t>(Handle())));
    {
        tprofilerfmo shared("Sakura");
        if (shared.Mapped()) {
            shared.Delete(identifier + ".hwnd");
            shared.Delete(identifier + ".name");
            shared.Delete(identifier + ".keroname");
        }
    }

    ghostname = item.folder;
    HideAll();
    WaitAllHidden();
    GhostSite().StartUp(*this);

    {
        tprofilerfmo shared("Sakura");
        if (shared.Mapped()) {
            shared.SetString(identifier + ".hwnd", std::to_string(reinterpret_cast<uintptr_t>(Handle())));
            shared.SetString(identifier + ".name", ghost_.sakuraname);
            shared.SetString(identifier + ".keroname", ghost_.keroname);
        }
    }
    for (HWND window : {Handle(), keroform ? keroform->Handle() : HWND(nullptr)})
        if (window)
            SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Many ghosts answer with nothing: the characters hidden above come back all the same.
    PlayAndRestore(ghost_.firstboot ? AskEvent("OnFirstBoot") : AskEvent("OnGhostChanged", {ghost_.oldsakuraname}), keys);
    StartClock(*this);
    GhostSite().TellPeersGhostNames(*this);
}

void Tmainform::BalloonMenuClick(const tghostmenuitem& item)
{
    UpdateWindows();
    if (!IsSafeNameComponent(item.folder))
        return;
    ghost_.balloonname = item.folder;
    GhostSite().LoadBalloon(ghost_.balloonname);
    // The new pictures have their own sizes and layout keys, and the load leaves both balloons on
    // image 0 where they stood: they go beside their characters again, as after the move to the
    // default place.
    PlaceBalloon();
    if (keroform)
        keroform->PlaceBalloon();
    // The load cleared both balloons' text: a choice that waits would stay live on the empty
    // paper, its captions unseen. It ends as an unanswered one does.
    player().TimeOutChoice();
}

namespace {

// Tells the module of the chosen site and opens it: http(s) only, then as a script's link opens
// (the browser given the address as one quoted argument, or the system when none is set).
void OpenSite(Tmainform& form, const std::string& line)
{
    const std::string name = NthControlAField(line, 0);
    const std::string address = NthControlAField(line, 1);
    form.RaiseAndPlay("OnRecommendsiteChoice", {name, address});
    if (!IsOpenableSiteAddress(address))
        return;
    const tlinkopen plan = PlanLinkOpen(address, form.browserfilename);
    if (plan.kind == tlinkopen::run)
        RunProgram(plan.commandline);
    else if (plan.kind == tlinkopen::shellopen)
        form.GhostSite().OpenAddress(plan.file);
}

}  // namespace

void Tmainform::RecommendSiteClick(const tghostmenuitem& item)
{
    UpdateWindows();
    const tstringlistex& list = item.kind == 1 ? menus_->portalsites : menus_->recommendsites;
    if (item.index < 0 || item.index >= list.Count())
        return;
    OpenSite(*this, list[item.index]);
}

void OpenKeroSite(Tmainform& form, int index)
{
    form.UpdateWindows();
    if (index < 0 || index >= form.menus().kerorecommendsites.Count())
        return;
    OpenSite(form, form.menus().kerorecommendsites[index]);
}

bool Tmainform::HasOtherGhosts()
{
    return GhostSite().GhostMenu(*this).size() > 1;
}

bool Tmainform::GhostChangeRefused()
{
    // An update (a network flow) or an install (held as an open dialog is) works in the folders of
    // the ghost it started for. A script's own "\t" section is no reason: its "\+" still changes.
    return player().networkbusy || player().opendialogs > 0;
}

void Tmainform::ChangeGhost(bool random)
{
    // The change hides every window: a menu open over them, whose loop runs this (a module's
    // script, the clock), would go on over hidden windows, deaf to keys, for the rest of the run.
    // It is ended; under the host's own menu the change runs once that menu has returned.
    EndMenu();
    if (menus_->DeferGhostChange(random))
        return;
    const std::vector<tghostmenuitem> items = GhostSite().GhostMenu(*this);
    if (items.size() > 1) {
        const int count = static_cast<int>(items.size());
        int picked = -1;
        if (random) {
            for (int tries = 0; tries < 16 && picked < 0; ++tries) {
                const int n = GhostSite().RandomBelow(count);
                if (n >= 0 && n < count && !items[size_t(n)].checked)
                    picked = n;
            }
        } else {
            for (int i = 0; i < count; ++i) {
                if (items[size_t(i)].checked) {
                    picked = i + 1 < count ? i + 1 : 0;
                    break;
                }
            }
        }
        if (picked >= 0)
            GhostMenuClick(items[size_t(picked)]);
    }
    ghost_.scriptghostchange = false;
}
