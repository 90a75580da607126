/*
 * Runs the window of the second character, which keeps no character state of its own: it reads and
 * writes the shared entry 1 of the main window's surfaces, reaches the balloons through the main
 * window's ghost site, and passes clicks, moves and wheel turns to the main window as mouse events
 * of character 1. Layout must run first, since it creates popupmenu2 and the fade timers that
 * FormCreate, FormDestroy and every menu handler dereference. Each time the pop-up opens, the
 * recommended-site list is fetched from the shiori host, the submenu is rebuilt and banner
 * downloads are queued on the main window. Dress-up items map their tags into dressups_, and a
 * click flips bind-group flags and redraws both characters.
 */
#include "host/mainform/keroform.h"

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "foundation/filehelpers.h"
#include "foundation/olvar.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloonplacement.h"
#include "host/ghosts/ghostfolders.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/mainformmenu.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"
#include "language/defaultcaptions.h"

namespace {

// Default captions: the recommend caption is also the fallback for the ghost's answer in
// popupmenu2Popup, and the quit caption can be replaced from the language table in FormCreate.
const char* const kRecommendCaption = "\x82\xa8\x82\xb7\x82\xb7\x82\xdf(&R)";
const char* const kDressUpCaption = "\x92\x85\x82\xb9\x91\xd6\x82\xa6(&C)";
const char* const kQuitCaption = defaultcaptions::popupmenu::quitbutton;

// The file extension of an address's last path part (with its dot), or "" when it has none that
// is 1 to 5 letters or digits: a downloaded banner is then stored as ".png".
std::string BannerExtension(const std::string& address)
{
    std::string path = address;
    // The query or fragment is cut first, so "pic.gif?x=1" gives ".gif".
    const size_t query = path.find_first_of("?#");
    if (query != std::string::npos)
        path.erase(query);
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return ".png";
    const std::string ext = path.substr(dot + 1);
    if (ext.empty() || ext.size() > 5)
        return ".png";
    // Only ASCII letters and digits pass: "pic.webp" gives ".webp", while "pic.jp~g" falls back to
    // ".png".
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return ".png";
    return "." + ext;
}

}  // namespace

std::string BannerHint(const std::string& masterdir, const std::string& programfolder, const std::string& banner,
                       std::string& download)
{
    // download is cleared first, so a local banner or a rejected name never leaves an earlier
    // request behind.
    download.clear();
    if (banner.compare(0, 7, "http://") != 0) {
        std::string path;
        // A banner of the ghost's own is a plain name in its "banner\" folder.
        if (!IsSafeNameComponent(banner + ".png") || !ResolveInsideRoot(masterdir + "banner", banner + ".png", path))
            return std::string();
        return path;
    }
    // A downloaded banner is named by Md5Text of the whole address, so the same address always
    // maps to the same file under the program's data\banner folder.
    const std::string path = programfolder + "data\\banner\\" + Md5Text(banner) + BannerExtension(banner);
    // The queue entry is the address and the target path joined by a 0x01 byte; the path is
    // returned as the hint even before the file exists.
    download = banner + "\x01" + path;
    return path;
}

Tkeroform::Tkeroform(Tmainform& mainform) : tadvancedform("keroform"), main_(mainform) {}

Tkeroform::~Tkeroform() = default;

// Every change to the second character's position, surfaces or bind groups made here goes to this
// shared entry of the main window.
tcharacterstate& Tkeroform::state() const
{
    return main_.surfaces().characters[1];
}

void Tkeroform::Layout()
{
    layout.style = WS_POPUP;
    layout.left = 685;
    layout.top = 108;
    layout.clientwidth = 104;
    layout.clientheight = 98;
    layout.caption = "keroform";

    // The hidden items K1, remakemenubutton, remakekisekaetreebutton and N1 stay in the menu so
    // that they can be found by name; the two remake items carry the rebuild handlers.
    popupmenu2 = &Own<TPopupMenu>("popupmenu2");
    TMenuItem& items = popupmenu2->Items();
    items.Add(kRecommendCaption, "recommandrootbutton");
    items.Add("-", "recommandrootseparator");
    items.Add(kDressUpCaption, "kisekaerootbutton");
    items.Add("-", "kisekaeseparator");
    items.Add("", "K1").Visible = false;
    items.Add("", "remakemenubutton").Visible = false;
    items.Add("", "remakekisekaetreebutton").Visible = false;
    items.Add("-", "N1").Visible = false;
    TMenuItem& quit = items.Add(kQuitCaption, "quitbutton");
    quit.ShortCutKey = 'Q';
    quit.ShortCutShift = ssCtrl;
    quit.OnClick = [this](TMenuItem&) { quitbuttonClick(); };
    items.Find("remakemenubutton")->OnClick = [this](TMenuItem&) { remakemenubuttonClick(); };
    items.Find("remakekisekaetreebutton")->OnClick = [this](TMenuItem&) { remakekisekaetreebuttonClick(); };
    popupmenu2->OnPopup = [this](TPopupMenu&) { GuardMenuBuild(main_, [this] { popupmenu2Popup(); }); };
    // The window's own menu: Ctrl+Q on the second character quits.
    SetPopupMenu(popupmenu2);

    // Both timers are created idle; only ShowFaded turns the fade-in on.
    fadeintimer = &Own<TTimer>("fadeintimer", 25, false);
    fadeintimer->OnTimer = [this](TTimer&) { fadeintimerTimer(); };
    fadeouttimer = &Own<TTimer>("fadeouttimer", 25, false);
    fadeouttimer->OnTimer = [this](TTimer&) { fadeouttimerTimer(); };
}

void Tkeroform::FormCreate()
{
    TMenuItem* quit = popupmenu2->Items().Find("quitbutton");
    // Without a language table the default quit caption stays.
    if (main_.language())
        quit->Caption = main_.language()->Caption("popupmenu.strings", "quitbutton", quit->Caption);
    tcharacterstate& s = state();
    // The second character starts with surface 10 as both its pattern and its current surface, and
    // its base position is wherever the window was created.
    s.patternsurface = 10;
    s.currentsurface = 10;
    s.anchoring = true;
    s.baseleft = Left();
    s.basetop = Top();
    lockmove = false;
}

void Tkeroform::SetDefaultPosition()
{
    tadvancedform::SetDefaultPosition();
    // The default puts the window flush against the main window's left edge: with the main window
    // at 900 and a default client width of 104, this gives 796.
    defaultleft = main_.Left() - defaultclientwidth;
}

void Tkeroform::ProfileLoaded()
{
    PlaceWindow();
}

void Tkeroform::FormDestroy()
{
    // The timers stop before the profiles are saved, so no fade tick reaches a window that is
    // being destroyed.
    fadeintimer->SetEnabled(false);
    fadeouttimer->SetEnabled(false);
    SaveShellProfiles();
}

void Tkeroform::SaveShellProfiles()
{
    // The shell's files are written only when a shell was loaded.
    if (!main_.ghost().shellname.empty() && !main_.ghostname.empty()) {
        SaveBindGroups();
        SaveLeft();
    }
}

void Tkeroform::FormPaint(TCanvas& canvas)
{
    main_.surfaces().Paint(1, canvas.Handle());
}

void Tkeroform::SaveLeft()
{
    // Only the horizontal position is kept; PlaceWindow reads it back and always computes the top
    // again from the work area.
    tprofiler profile(main_.CurrentShellDir() + "profile\\keroform.txt");
    profile.WriteInteger("left", Left());
    profile.Flush();
}

void Tkeroform::SaveBindGroups()
{
    tprofiler profile(main_.CurrentShellDir() + "profile\\bind.txt");
    const auto& groups = state().bindgroups;
    // One key per bind group, kero.bindgroupN.valid, holding 1 or 0, with N indexed from 0 as in
    // state().bindgroups.
    for (size_t n = 0; n < groups.size(); ++n)
        profile.WriteString("kero.bindgroup" + std::to_string(n) + ".valid", groups[n] ? "1" : "0");
    profile.Flush();
}

void Tkeroform::PlaceWindow()
{
    // The window stands on the bottom of the work area.
    const int top = main_.surfaces().WorkAreaBottom(Handle()) - ClientHeight();
    ShowCaption(*this, main_.ghost().keroname);
    // -1 marks "no saved position", and it is also what an absent left key gives.
    int left = -1;
    if (!main_.ghost().shellname.empty()) {
        tghostdescription profile;
        profile.Add(main_.CurrentShellDir() + "profile\\keroform.txt");
        left = profile.Integer("left", -1);
    }
    if (left == -1) {
        // Just left of the first character standing at the screen's right edge; a first character
        // that stands elsewhere would be covered there, so the second then stands just left of it.
        left = ScreenWidth() - main_.ClientWidth() - ClientWidth();
        // Example: on a screen 1920 wide, with a main window 200 wide at 1720 and this one 104
        // wide, left is 1616 and does not overlap, so it stays; with the main window at 1500 it
        // would overlap, so left becomes 1396.
        if (left < main_.Left() + main_.ClientWidth() && left + ClientWidth() > main_.Left())
            left = main_.Left() - ClientWidth();
    }
    main_.surfaces().MoveCharacter(1, left, top);
    // basetop is updated before PlaceBalloon, which places the balloon from the base position.
    state().basetop = top;
    main_.GhostSite().SetBalloonCaptions(main_.ghost().sakuraname, main_.ghost().keroname);
    PlaceBalloon();
}

void Tkeroform::PlaceBalloon()
{
    // Does nothing until the window exists.
    if (!Handle())
        return;
    const tcharacterstate& s = state();
    tballooncharacter beside;
    beside.character = 1;
    beside.window = Handle();
    // The balloon follows the stored base position, not the window's current rectangle.
    beside.left = s.baseleft;
    beside.top = s.basetop;
    beside.clientwidth = ClientWidth();
    PlaceBalloonBeside(beside, main_.messageformu(), main_.surfaces());
}

// ---- Mouse and keys ----

void Tkeroform::FormMouseMove(TShiftState shift, int x, int y)
{
    // While the main window holds character input, the move neither inspects, drags nor raises an
    // event.
    if (main_.CharacterInputHeld())
        return;
    main_.toolwindows().InspectPosition(x, y);
    // With any button or modifier held, no OnMouseMove goes out; a left drag, unless lockmove is
    // set, releases the capture and hands the window to the system move loop through SC_MOVE with
    // HTCAPTION.
    if (shift & (ssLeft | ssRight | ssMiddle | ssShift | ssCtrl | ssAlt)) {
        if ((shift & ssLeft) && !lockmove) {
            ReleaseCapture();
            SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        }
        return;
    }
    main_.RaiseMouseEvent(1, "OnMouseMove", x, y, "0");
}

void Tkeroform::FormMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The press position is kept for FormDblClick, which gets no coordinates of its own.
    lastdownx = x;
    lastdowny = y;
    if (button == TMouseButton::right) {
        // The main window's menu opens for the second character too.
        main_.Perform(WM_RBUTTONDOWN, MK_RBUTTON | ((shift & ssShift) ? MK_SHIFT : 0) | ((shift & ssCtrl) ? MK_CONTROL : 0),
                      MAKELPARAM(0, main_.ClientHeight()));
        return;
    }
    if (main_.CharacterInputHeld())
        return;
    main_.RaiseMouseEvent(1, "OnMouseClick", x, y, "0");
}

void Tkeroform::FormDblClick()
{
    if (main_.CharacterInputHeld())
        return;
    main_.RaiseMouseEvent(1, "OnMouseDoubleClick", lastdownx, lastdowny, "0");
}

void Tkeroform::MouseWheel(int keys, int delta, int screenx, int screeny)
{
    POINT p{screenx, screeny};
    // The event gets client coordinates and the delta as its last field, and the second balloon
    // then gets the raw screen values.
    ScreenToClient(Handle(), &p);
    main_.RaiseMouseEvent(1, "OnMouseWheel", p.x, p.y, std::to_string(delta));
    main_.GhostSite().SecondBalloonWheel(keys, delta, screenx, screeny);
}

void Tkeroform::FormKeyDown(WORD& key, TShiftState shift)
{
    // Escape or Shift+F10 open the second character's menu through the main window.
    if (key == VK_ESCAPE || (key == VK_F10 && (shift & ssShift))) {
        main_.PopupKeroMenuAt(main_);
        return;
    }
    switch (key) {
    // Up and Down scroll the second balloon by 4, and Page Up and Page Down by 64, with negative
    // values scrolling up.
    case VK_UP: main_.GhostSite().ScrollSecondBalloon(-4); break;
    case VK_DOWN: main_.GhostSite().ScrollSecondBalloon(4); break;
    case VK_PRIOR: main_.GhostSite().ScrollSecondBalloon(-64); break;
    case VK_NEXT: main_.GhostSite().ScrollSecondBalloon(64); break;
    default: break;
    }
}

void Tkeroform::FormCloseQuery(bool& canclose)
{
    // A close is refused until the player has set its closing flag.
    canclose = main_.player().closingflag;
}

void Tkeroform::quitbuttonClick()
{
    // Quitting from this menu clicks the main window's quit item, so both menus quit the same way;
    // nothing happens if that item is not found.
    if (TMenuItem* quit = main_.popupmenu0()->Items().Find("quitbutton"))
        quit->Click();
}

// ---- The pop-up menu ----

void Tkeroform::popupmenu2Popup()
{
    TMenuItem& items = popupmenu2->Items();
    // Without a shiori host, the caption and the site list stay as they were.
    if (main_.shiorihost()) {
        items.Find("recommandrootbutton")->Caption =
            main_.shiorihost()->GetString("kero.recommendbuttoncaption", kRecommendCaption);
        std::string text = main_.shiorihost()->GetString("kero.recommendsites", "");
        std::string lines;
        // Each 0x02 byte of the answer becomes a line break, giving one site per line.
        for (char c : text) {
            if (c == '\x02')
                lines += "\r\n";
            else
                lines += c;
        }
        // An empty answer keeps the list the ghost gave before.
        if (!lines.empty()) {
            main_.menus().kerorecommendsites.SetText(lines);
            main_.menus().NoteSiteListCut("kero.recommendsites", text, CapSiteLines(main_.menus().kerorecommendsites));
        }
    }
    // The submenu is rebuilt on every opening, after the list update above.
    remakemenubuttonClick();
    SetMeasuredMenuHeight(0);
    // Owner drawing is used only when both the menus' skin switch and this window's menu skin are
    // on.
    if (main_.menus().skinnedmenu && menuskin.enabled)
        OwnerDrawPopup(*popupmenu2);
    else
        RestorePopup(*popupmenu2);
}

void Tkeroform::remakemenubuttonClick()
{
    // The banner queue is emptied before the rebuild, so only banners of the current list are
    // fetched.
    main_.bannerqueue.Clear();
    TMenuItem& root = *popupmenu2->Items().Find("recommandrootbutton");
    root.Clear();
    const tstringlistex& sites = main_.menus().kerorecommendsites;
    for (int32_t i = 0; i < sites.Count(); ++i) {
        // Field 0 of each line is the caption and field 2 is the banner; the tag keeps the line
        // index that OpenKeroSite receives, and "-" lines get no banner.
        const std::string caption = NthControlAField(sites[i], 0);
        TMenuItem& item = root.Add(caption);
        item.Tag = i;
        item.OnClick = [this](TMenuItem& clicked) { RecommendSiteClick(clicked.Tag); };
        if (caption == "-")
            continue;
        std::string download;
        item.Hint = BannerHint(main_.MasterDir(), main_.ProgramFolder(), NthControlAField(sites[i], 2), download);
        if (!download.empty())
            main_.bannerqueue.Add(download);
    }
    // With an empty list, the recommend submenu and its separator are hidden.
    const bool any = sites.Count() > 0;
    root.Visible = any;
    popupmenu2->Items().Find("recommandrootseparator")->Visible = any;
}

void Tkeroform::RecommendSiteClick(int index)
{
    OpenKeroSite(main_, index);
}

void Tkeroform::remakekisekaetreebuttonClick()
{
    TMenuItem& root = *popupmenu2->Items().Find("kisekaerootbutton");
    root.Clear();
    dressups_.clear();
    const std::string shell = main_.CurrentShellDir();
    if (!main_.ghost().shellname.empty() && IsExistingFile(shell + "descript.txt")) {
        tghostdescription d;
        d.Add(shell + "descript.txt");
        // Up to 128 positions are read; a missing kero.menuitemN defaults to N, so a shell without
        // a menu order lists groups 0 to 127 in order.
        for (int n = 0; n < 128; ++n) {
            const std::string v = d.Read("kero.menuitem" + std::to_string(n), std::to_string(n));
            if (v == "-") {
                root.Add("-");
                continue;
            }
            // Positions whose group has no name are skipped.
            const std::string e = d.Read("kero.bindgroup" + v + ".name", "");
            if (e.empty())
                continue;
            tdressup dress;
            const size_t comma = e.find(',');
            // The name holds comma-separated fields: the text before the first comma is the
            // category (empty when there is no comma), and whatever follows the second comma is
            // the thumbnail name, so "hat,Red hat,red" gives category "hat" and thumbnail "red".
            dress.category = comma == std::string::npos ? std::string() : e.substr(0, comma);
            int32_t group = 0;
            // A position value that does not parse as a number falls back to group 0.
            if (!ParseIntegerText(v, group))
                group = 0;
            dress.group = group;
            dress.position = n;
            TMenuItem& item = root.Add(SecondCommaField(e));
            const std::string rest = comma == std::string::npos ? e : e.substr(comma + 1);
            const size_t comma2 = rest.find(',');
            const std::string thumb = comma2 == std::string::npos ? rest : rest.substr(comma2 + 1);
            std::string hint;
            if (ResolveInsideRoot(main_.MasterDir() + "thumbnail", thumb + ".png", hint))
                item.Hint = hint;
            item.Checked = state().bindgroups[size_t(n)];
            // The tag indexes dressups_, which separators never enter, so DressUpOf can map an
            // item back to its group.
            item.Tag = static_cast<int>(dressups_.size());
            item.OnClick = [this](TMenuItem& clicked) { DressUpClick(clicked); };
            dressups_.push_back(dress);
        }
    }
    const bool any = root.Count() > 0;
    root.Visible = any;
    popupmenu2->Items().Find("kisekaeseparator")->Visible = any;
}

const Tkeroform::tdressup* Tkeroform::DressUpOf(const TMenuItem& item) const
{
    // Separators and tags outside dressups_ give null, so callers skip them.
    if (item.IsSeparator() || item.Tag < 0 || size_t(item.Tag) >= dressups_.size())
        return nullptr;
    return &dressups_[size_t(item.Tag)];
}

void Tkeroform::DressUpClick(TMenuItem& item)
{
    main_.UpdateWindows();
    const tdressup* dress = DressUpOf(item);
    if (!dress)
        return;
    auto& groups = state().bindgroups;
    // A group outside the table is ignored.
    auto flag = [&](int group) -> bool* { return group >= 0 && group < int(groups.size()) ? &groups[size_t(group)] : nullptr; };
    TMenuItem& root = *popupmenu2->Items().Find("kisekaerootbutton");
    // item.Checked is the state before the click: turning an item on first clears the checkmark
    // and the group flag of every other item in the same category, so items with an empty category
    // also exclude one another.
    if (!item.Checked) {
        for (size_t i = 0; i < root.Count(); ++i) {
            TMenuItem& other = root.Item(i);
            const tdressup* o = DressUpOf(other);
            if (!o || &other == &item || o->category != dress->category)
                continue;
            other.Checked = false;
            if (bool* f = flag(o->group))
                *f = false;
        }
    }
    // The flag is toggled and the checkmark follows it; a group outside the table leaves both
    // unchanged.
    if (bool* f = flag(dress->group)) {
        *f = !*f;
        item.Checked = *f;
    }
    tsurfacehost& host = main_.surfaces();
    // Both characters are redrawn from their pattern surfaces, so the changed bind groups show.
    host.ChangeSurface(host.characters[0].patternsurface, 0, 4, -1);
    host.ChangeSurface(host.characters[1].patternsurface, 1, 4, -1);
}

// ---- Fades ----

void Tkeroform::ShowFaded()
{
    // With fading on, the window is shown without activation at opacity 0 and painted once before
    // the fade-in timer raises it; the fade-out timer is stopped so the two never step together.
    if (main_.fades().Fading()) {
        SetAlpha(0);
        ShowWindow(Handle(), SW_SHOWNA);
        InvalidateRect(Handle(), nullptr, FALSE);
        UpdateWindow(Handle());
        fadeintimer->SetEnabled(true);
        fadeouttimer->SetEnabled(false);
    } else {
        ShowWindow(Handle(), SW_SHOWNA);
    }
}

void Tkeroform::fadeintimerTimer()
{
    FadeInStep(*fadeintimer, 16);
}

void Tkeroform::HideFaded()
{
    // The shadow fade runs only for a fully opaque, visible window while fading is on.
    if (main_.fades().Fading() && masteralpha() == 255 && IsWindowVisible(Handle()))
        main_.ShadowFadeOut(1, state().currentsurface);
    // A hide during the fade-in ends it; the next showing starts from the window's own opacity.
    fadeintimer->SetEnabled(false);
    ShowWindow(Handle(), SW_HIDE);
    // Opacity goes back to masteralpha() after hiding, so a later plain show is not left at a
    // faded value.
    SetAlpha(masteralpha());
}

void Tkeroform::fadeouttimerTimer()
{
    FadeOutStep(*fadeouttimer, 16);
}

// ---- Messages ----

LRESULT Tkeroform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_WINDOWPOSCHANGING: {
        // The base class handles the change first; then the surfaces may adjust the WINDOWPOS of
        // character 1 before it takes effect, when the message carries one.
        const LRESULT result = tadvancedform::WndProc(message, wparam, lparam);
        if (lparam)
            main_.surfaces().WindowPosChanging(1, *reinterpret_cast<WINDOWPOS*>(lparam));
        return result;
    }
    case WM_DISPLAYCHANGE: {
        const LRESULT result = tadvancedform::WndProc(message, wparam, lparam);
        // After a display change, a window left beyond the screen width comes back to x 0, and the
        // top moves down by one pixel.
        if (Left() > ScreenWidth())
            SetLeft(0);
        SetTop(Top() + 1);
        return result;
    }
    case WM_QUERYENDSESSION:
        // The main window answers the end of the session, and this window always agrees.
        main_.Perform(message, wparam, lparam);
        return 1;
    case WM_SETCURSOR:
        // Over a character's picture the ghost's cursor is used; otherwise the base class chooses
        // the cursor.
        if (SetGhostCursor(message, lparam))
            return TRUE;
        return tadvancedform::WndProc(message, wparam, lparam);
    default:
        return tadvancedform::WndProc(message, wparam, lparam);
    }
}
