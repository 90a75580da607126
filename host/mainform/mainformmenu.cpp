// The main window's pop-up menu `popupmenu0`: its tree and the handler of every item, what is
// refreshed each time it opens, how the host's menus open, and the switch and view items.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/menu.h"
#include "core/programend.h"
#include "core/scopeexit.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformmenu.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"
#include "language/defaultcaptions.h"
#include "net/sstpserver.h"

namespace {

// The captions the language file names, as its Japanese text says them.
namespace captions = defaultcaptions::popupmenu;

using thandler = void (Tmainform::*)();

// One row of kMenu: MakeMenu adds an item named `name` with `caption`, nests it under the latest
// top-level row when `child` is set, binds `handler` when it is non-null, and hides the item when
// `hidden` is set.
struct tmenuentry {
    const char* name;
    const char* caption;
    bool child;  // an item of the submenu of the last top-level item before it
    // Null leaves the item without a click here. Submenu roots and separators use null, and
    // messagesendbutton gets its click after the loop in MakeMenu.
    thandler handler;
    // Hidden items are still built and bound, so MenuItem and ClickMenuItem still find them by
    // name.
    bool hidden;
};

// The pop-up menu in its order: names, captions and handlers. The developer submenu lists the
// hidden items the window's code clicks. The dynamic submenus are filled by the menu code.
const tmenuentry kMenu[] = {
    {"duibutton", captions::duibutton, false, nullptr, false},
    {"debugwindowbutton", "\x83" "C\x83\x93\x83X\x83y\x83N\x83^(&I)", true, &Tmainform::debugwindowbuttonClick, false},
    {"collisionvisiblebutton", "\x93\xaa\x81^\x8a\xe7\x81^\x8b\xb9\x93\x96\x82\xbd\x82\xe8\x94\xbb\x92\xe8\x95\x5c\x8e\xa6", true,
     &Tmainform::collisionvisiblebuttonClick, false},
    {"debugballoonbutton", "\x83o\x83\x8b\x81[\x83\x93\x83}\x81[\x83J\x81[\x91S\x95\x5c\x8e\xa6", true,
     &Tmainform::debugballoonbuttonClick, false},
    {"testbutton", "\x8b\xb3\x82\xa6\x82\xbd\x8c\xbe\x97t\x82\xc5\x92\x9d\x82\xc1\x82\xc4\x82\xe0\x82\xe7\x82\xa4", true,
     &Tmainform::testbuttonClick, true},
    {"teachbutton", "\x8c\xbe\x97t\x82\xf0\x8b\xb3\x82\xa6\x82\xe9", true, &Tmainform::teachbuttonClick, true},
    {"a1", "SHIORI \x83X\x83" "C\x83" "b\x83`", true, &Tmainform::a1Click, false},
    {"K7", "\x83\x81\x83\x82\x83\x8a\x83X\x83\x8d\x83" "b\x83g\x93\xe0\x97" "e\x8f\x91\x82\xab\x8fo\x82\xb5", true,
     &Tmainform::K7Click, true},
    {"KSHIORITEST1", "TEST SHIORI/2.0", true, &Tmainform::KSHIORITEST1Click, false},
    {"K6", "\x83r\x83" "b\x83g\x83}\x83" "b\x83v\x8d\xc4\x90\xb6\x90\xac", true, &Tmainform::K6Click, false},
    {"", "-", true, nullptr, false},
    {"reloadtranslatorbutton", "\x83\x8a\x83\x8d\x81[\x83h\x90^\x8b\xd5(&M)", true, &Tmainform::reloadtranslatorbuttonClick, false},
    // Reloading the module from the menu does nothing (the "Sakura" message does it).
    {"K3", "\x83\x8a\x83\x8d\x81[\x83h\x9ex(&S)", true, nullptr, false},
    {"reloadheadlinesenserbutton", "\x83\x8a\x83\x8d\x81[\x83h\x83w\x83" "b\x83h\x83\x89\x83" "C\x83\x93\x83Z\x83\x93\x83T(&H)", true,
     &Tmainform::reloadheadlinesenserbuttonClick, false},
    {"reloadsurfacebutton", "\x83\x8a\x83\x8d\x81[\x83h\x83T\x81[\x83t\x83" "B\x83X(&U)", true, &Tmainform::reloadsurfacebuttonClick,
     false},
    {"remakemenubutton", "\x83\x8a\x83\x81\x83" "C\x83N\x83\x81\x83j\x83\x85\x81[\x83" "c\x83\x8a\x81[(&I)", true,
     &Tmainform::remakemenubuttonClick, false},
    {"remakekisekaetreebutton", "\x83\x8a\x83\x81\x83" "C\x83N\x92\x85\x82\xb9\x91\xd6\x82\xa6\x83" "c\x83\x8a\x81[(&C)", true,
     &Tmainform::remakekisekaetreebuttonClick, false},
    {"", "-", true, nullptr, false},
    {"sstpsendbutton", "\x8a\xc8\x88\xd5SSTP\x83N\x83\x89\x83" "C\x83" "A\x83\x93\x83g(&T)", true, &Tmainform::sstpsendbuttonClick,
     false},
    {"", "-", true, nullptr, true},
    {"closebutton", "\x8fI\x97\xb9\x83\x81\x83" "b\x83Z\x81[\x83W", true, &Tmainform::closebuttonClick, true},
    {"messagesendbutton", "\x83\x81\x83" "b\x83Z\x81[\x83W\x83Z\x83\x93\x83h", true, nullptr, true},
    {"sstpcommunicatebutton", "COMMUNICATE\x83{\x83" "b\x83N\x83X", true, &Tmainform::sstpcommunicatebuttonClick, true},
    {"headlinesensercheckbutton",
     "\x83w\x83" "b\x83h\x83\x89\x83" "C\x83\x93\x83Z\x83\x93\x83T\x83`\x83" "F\x83" "b\x83N\x93\xfc\x82\xea", true,
     &Tmainform::headlinesensercheckbuttonClick, true},
    {"developseparateline", "-", false, nullptr, false},
    {"recommendrootbutton", "\x82\xa8\x82\xb7\x82\xb7\x82\xdf(&R)", false, nullptr, false},
    {"portalrootbutton", "\x83|\x81[\x83^\x83\x8b(&P)", false, nullptr, false},
    {"recommandseparator", "-", false, nullptr, false},
    {"updatebutton", "\x83l\x83" "b\x83g\x83\x8f\x81[\x83N\x8dX\x90V(&U)", false, &Tmainform::updatebuttonClick, false},
    {"headlinesenserootbutton", captions::headlinesenserootbutton, false, nullptr, false},
    {"sntpbutton", captions::sntpbutton, false, &Tmainform::sntpbuttonClick, false},
    {"biffbutton", captions::biffbutton, false, &Tmainform::biffbuttonClick, false},
    {"configurationrootbutton", captions::configurationrootbutton, false, nullptr, false},
    {"configurationinternalbutton", captions::configurationinternalbutton, true, &Tmainform::configurationinternalbuttonClick, false},
    {"configurationexternalbutton", captions::configurationexternalbutton, true,
     &Tmainform::configurationexternalbuttonClick, false},
    {"switchrootbutton", captions::switchrootbutton, false, nullptr, false},
    {"switchproxybutton", captions::switchproxybutton, true, &Tmainform::switchproxybuttonClick, false},
    {"switchlocalsstpbutton", captions::switchlocalsstpbutton, true, &Tmainform::switchlocalsstpbuttonClick, false},
    {"switchremotesstpbutton", captions::switchremotesstpbutton, true, &Tmainform::switchremotesstpbuttonClick, false},
    {"switchblacklistingbutton", captions::switchblacklistingbutton, true,
     &Tmainform::switchblacklistingbuttonClick, false},
    {"", "-", true, nullptr, false},
    {"switchautobiffbutton", captions::switchautobiffbutton, true,
     &Tmainform::switchautobiffbuttonClick, false},
    {"switchautoheadlinesensebutton", captions::switchautoheadlinesensebutton, true,
     &Tmainform::switchautoheadlinesensebuttonClick, false},
    {"", "-", true, nullptr, false},
    {"switchmovetodefaultpositionbutton", captions::switchmovetodefaultpositionbutton, true,
     &Tmainform::switchmovetodefaultpositionbuttonClick, false},
    {"", "-", true, nullptr, false},
    {"switchduivisiblebutton", captions::switchduivisiblebutton, true,
     &Tmainform::switchduivisiblebuttonClick, false},
    {"", "-", false, nullptr, false},
    {"dressuprootbutton", captions::dressuprootbutton, false, nullptr, false},
    {"ghostrootbutton", captions::ghostrootbutton, false, nullptr, false},
    {"shellrootbutton", captions::shellrootbutton, false, nullptr, false},
    {"balloonrootbutton", captions::balloonrootbutton, false, nullptr, false},
    {"", "-", false, nullptr, false},
    {"aigraphbutton", captions::aigraphbutton, false, &Tmainform::aigraphbuttonClick, false},
    {"realizeraterootbutton", captions::realizeraterootbutton, false, nullptr, false},
    {"realizeratetotalbutton", captions::realizeratetotalbutton, true, &Tmainform::realizeratetotalbuttonClick, false},
    {"realizeratesinglebutton", captions::realizeratesinglebutton, true, &Tmainform::realizeratesinglebuttonClick, false},
    {"", "-", false, nullptr, false},
    {"alwaysstayontopbutton", captions::alwaysstayontopbutton, false, &Tmainform::alwaysstayontopbuttonClick,
     false},
    {"alwaystrayiconvisiblebutton",
     captions::alwaystrayiconvisiblebutton, false,
     &Tmainform::alwaystrayiconvisiblebuttonClick, false},
    {"hidebutton", captions::hidebutton, false, &Tmainform::hidebuttonClick, false},
    {"", "-", false, nullptr, false},
    {"firststaffbutton", captions::firststaffbutton, false, &Tmainform::firststaffbuttonClick, false},
    {"quitbutton", captions::quitbutton, false, &Tmainform::quitbuttonClick, false},
};

// The items whose captions the language file may replace, in the order they are set.
const char* const kCaptionedItems[] = {
    "duibutton", "headlinesenserootbutton", "sntpbutton", "biffbutton", "configurationrootbutton",
    "configurationinternalbutton", "configurationexternalbutton", "switchrootbutton", "switchproxybutton",
    "switchlocalsstpbutton", "switchremotesstpbutton", "switchblacklistingbutton", "switchautobiffbutton",
    "switchautoheadlinesensebutton", "switchmovetodefaultpositionbutton", "switchduivisiblebutton",
    "dressuprootbutton", "ghostrootbutton", "shellrootbutton", "balloonrootbutton", "aigraphbutton",
    "realizeraterootbutton", "realizeratetotalbutton", "realizeratesinglebutton", "alwaysstayontopbutton",
    "alwaystrayiconvisiblebutton", "hidebutton", "firststaffbutton", "quitbutton",
};

// Fallback captions for the three items whose captions Popup asks the module for at each opening.
// Each is the same byte string kMenu gives that item, so without a module the caption does not
// change.
const char* const kUpdateCaption = "\x83l\x83" "b\x83g\x83\x8f\x81[\x83N\x8dX\x90V(&U)";
const char* const kRecommendCaption = "\x82\xa8\x82\xb7\x82\xb7\x82\xdf(&R)";
const char* const kPortalCaption = "\x83|\x81[\x83^\x83\x8b(&P)";

// The module's answer to a feature probe ("Reference0: test", "Reference1: test").
std::string Probe(Tmainform& form, const char* event)
{
    // Popup only checks whether the answer is empty, and an empty answer hides the feature's item.
    return form.AskEvent(event, {"test", "test"});
}

// The module's text for a menu (its fallback without a module).
std::string MenuText(Tmainform& form, const char* id, const char* fallback)
{
    // Without a module the fallback is returned as given; with one, GetString receives the
    // fallback as well.
    return form.shiorihost() ? form.shiorihost()->GetString(id, fallback) : std::string(fallback);
}

}  // namespace

int CompareMenuNames(const std::string& a, const std::string& b)
{
    // Only the shared prefix is compared byte by byte; any length difference is settled after the
    // loop.
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Bytes are compared as unsigned char, so bytes of 0x80 and above sort after ASCII
        // whatever the sign of plain char. For example, "abc" against "abd" stops at 'c' < 'd' and
        // returns -1.
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Same prefix and same length means equal captions; for example, "ab" against "ab" gives 0.
    if (a.size() == b.size())
        return 0;
    // The shorter caption is a prefix of the longer one and comes first: "ab" against "abc" gives
    // -1.
    return a.size() < b.size() ? -1 : 1;
}

int32_t CapSiteLines(tstringlistex& lines)
{
    // For example, 300 lines give dropped = 300 - 256 = 44, and the list keeps its first 256
    // lines. 200 lines give 0 and the list is left untouched.
    const int32_t dropped = lines.Count() > MaxSiteLines ? lines.Count() - MaxSiteLines : 0;
    if (dropped > 0)
        lines.SetCount(MaxSiteLines);
    return dropped;
}

int32_t SiteLines(const std::string& text, tstringlistex& lines)
{
    // The list is cleared first, so an empty answer leaves an empty list rather than the lines
    // from the previous opening.
    lines.Clear();
    if (!text.empty())
        lines.SetText(ReplaceAll(text, "\x02", "\r\n"));
    return CapSiteLines(lines);
}

void GuardMenuBuild(Tmainform& form, const std::function<void()>& build)
{
    // Only exceptions derived from std::exception are swallowed; anything else still propagates to
    // the caller.
    try {
        build();
    } catch (const ProgramEnd&) {
        // ProgramEnd is rethrown before the std::exception handler can catch it, so a quit raised
        // while a menu is built still ends the program instead of being logged as a build failure.
        throw;
    } catch (const std::exception& e) {
        // The menu opens with what was built; the host goes on.
        form.surfacesite().DebugLine(std::string("menu not built whole: ") + e.what());
    }
}

void tmainformmenus::NoteSiteListCut(const std::string& key, const std::string& answer, int32_t dropped)
{
    // Nothing is recorded or logged when no line was dropped, so a list that later grows past the
    // cap is still reported.
    if (dropped <= 0)
        return;
    // The digest is the answer's length and hash. An unchanged answer at the next opening is
    // therefore not logged again, while a changed answer is logged even when it drops the same
    // number of lines.
    const std::pair<size_t, size_t> digest(answer.size(), std::hash<std::string>()(answer));
    auto noted = sitecutsnoted_.find(key);
    if (noted != sitecutsnoted_.end() && noted->second == digest)
        return;
    // Each key holds only its latest digest, so the map has at most one entry per site list key.
    sitecutsnoted_[key] = digest;
    form_.surfacesite().DebugLine(key + ": " + std::to_string(dropped) + " lines beyond the first " +
                            std::to_string(MaxSiteLines) + " left out of the menu");
}

void tmainformmenus::MakeMenu()
{
    Tmainform& form = form_;
    // Points at the most recent top-level item; while it is null, a child row falls back to the
    // top level.
    TMenuItem* root = nullptr;
    for (const tmenuentry& entry : kMenu) {
        TMenuItem& item = entry.child && root ? root->Add(entry.caption, entry.name)
                                              : form.popupmenu0()->Items().Add(entry.caption, entry.name);
        // Every non-child row, separators included, becomes the parent of the child rows that
        // follow it.
        if (!entry.child)
            root = &item;
        item.Visible = !entry.hidden;
        if (entry.handler) {
            // The handler is copied into the lambda, but the form is captured by reference, so the
            // form has to outlive these items.
            const thandler handler = entry.handler;
            item.OnClick = [&form, handler](TMenuItem&) { (form.*handler)(); };
        }
    }
    // messagesendbutton has no member handler in kMenu; its click starts the player directly.
    MenuItem("messagesendbutton")->OnClick = [&form](TMenuItem&) { form.player().StartPlaying(); };
    TMenuItem* quit = MenuItem("quitbutton");
    // Ctrl+Q chooses quitbutton.
    quit->ShortCutKey = 'Q';
    quit->ShortCutShift = ssCtrl;
    TMenuItem* inspector = MenuItem("debugwindowbutton");
    inspector->ShortCutKey = 'I';
    inspector->ShortCutShift = ssCtrl;
    // The window's own menu: its shortcuts act on the keys this window gets.
    form.SetPopupMenu(form.popupmenu0());
    // The refresh runs through GuardMenuBuild, so a failure partway through still lets the menu
    // open with what was built.
    form.popupmenu0()->OnPopup = [&form](TPopupMenu&) { GuardMenuBuild(form, [&form] { form.popupmenu0Popup(); }); };
}

void tmainformmenus::ApplyMenuCaptions()
{
    for (const char* name : kCaptionedItems) {
        // Names missing from the tree are skipped. The current caption is passed as the default,
        // so an item the language file does not name keeps its kMenu caption.
        if (TMenuItem* item = form_.popupmenu0()->Items().Find(name))
            item->Caption = form_.language()->Caption("popupmenu.strings", name, item->Caption);
    }
}

TMenuItem* tmainformmenus::MenuItem(const std::string& name) const
{
    // Returns null before popupmenu0 exists, as well as for unknown names.
    return form_.popupmenu0() ? form_.popupmenu0()->Items().Find(name) : nullptr;
}

bool tmainformmenus::ClickMenuItem(const std::string& name)
{
    TMenuItem* item = MenuItem(name);
    // A missing item returns false and does nothing, so callers may click names that are absent.
    if (!item)
        return false;
    item->Click();
    return true;
}

// ---- Opening ----

void tmainformmenus::OpenHostMenu(TPopupMenu& menu, TForm& owner, int x, int y, bool ontopoff)
{
    // A second request while a host menu is open is dropped rather than nested.
    if (menuopen)
        return;
    // Saved before `ontopoff` lowers the windows, so the state they return to after closing is the
    // one from before the menu opened.
    menustayontop = form_.stayontop();
    if (ontopoff)
        form_.SetStayOnTop(false);
    // Lowered however the menu ends (a quit inside it throws through here).
    const tscopeflag close(menuopen);
    menu.Popup(owner, x, y);
    // Cleared here, after Popup returns, so the steps below already see the menu as closed; the
    // scope flag covers the path where Popup throws.
    menuopen = false;
    // `alwaysstayontopbutton` chosen in the menu switched the value it returns to.
    if (ontopoff || menustayontop != form_.stayontop())
        form_.SetStayOnTop(menustayontop);
    // The rebuild that RemakeWhenClosed held back runs now, once, through the same item click as
    // an immediate rebuild.
    if (remakepending_) {
        remakepending_ = false;
        ClickMenuItem("remakemenubutton");
    }
    if (ghostchangeaftermenu_ != 0) {
        // The value 2 stored by DeferGhostChange(true) means a random ghost, and 1 means the next
        // one. The request is cleared before ChangeGhost runs.
        const bool random = ghostchangeaftermenu_ == 2;
        ghostchangeaftermenu_ = 0;
        // No ghost change once the application is terminating, for example after quit was chosen
        // in the same menu.
        if (!Application().Terminated())
            form_.ChangeGhost(random);
    }
}

void tmainformmenus::RemakeWhenClosed()
{
    // While the menu is open, its items may still be in use, so the rebuild is only flagged for
    // OpenHostMenu to run after closing.
    if (menuopen)
        remakepending_ = true;
    else
        ClickMenuItem("remakemenubutton");
}

bool tmainformmenus::DeferGhostChange(bool random)
{
    if (!menuopen)
        return false;
    // A later request under the same open menu overwrites an earlier one, so only the last request
    // runs.
    ghostchangeaftermenu_ = random ? 2 : 1;
    return true;
}

void tmainformmenus::PopupKeroMenuAt(TForm& window)
{
    // Does nothing without the second character's window. Its menu opens with `ontopoff` false, so
    // the windows keep their topmost state.
    if (form_.keroform)
        OpenHostMenu(*form_.keroform->popupmenu2, *form_.keroform, window.Left(), window.Top(), false);
}

// ---- Every opening ----

void tmainformmenus::Popup()
{
    // Retired items are freed only when no dynamic item's click is running, since Popup is also
    // reached from inside such clicks through RemakeDressUp.
    if (menuclickdepth_ == 0)
        retireditems_.clear();
    TMenuItem& items = form_.popupmenu0()->Items();
    // Every item above hidebutton is made visible first, so each opening starts from the full
    // menu. When the window is minimized, the loop near the end hides them again.
    const int hide = items.IndexOf(MenuItem("hidebutton"));
    for (int i = 0; i < hide; ++i)
        items.Item(size_t(i)).Visible = true;

    const bool online = IsOnline();
    // The SNTP and mail items need both a non-empty probe answer and a connection.
    MenuItem("sntpbutton")->Visible = !Probe(form_, "OnSNTPBegin").empty() && online;
    MenuItem("biffbutton")->Visible = !Probe(form_, "OnBIFFBegin").empty() && online;
    // A headline root without sites would open nothing.
    TMenuItem* headlines = MenuItem("headlinesenserootbutton");
    headlines->Visible = !Probe(form_, "OnHeadlinesenseBegin").empty() && headlines->Count() > 0;

    form_.SetMeasuredMenuHeight(0);

    // The update item is enabled only when the module gives a home URL, the machine is online and
    // the player is not busy on the network.
    MenuItem("updatebutton")->Enabled = !MenuText(form_, "homeurl", "").empty() && online && !form_.player().networkbusy;
    // Without a module the status is never asked for and the item stays disabled.
    MenuItem("aigraphbutton")->Enabled = form_.shiorihost() && !form_.shiorihost()->GetStatus().empty();
    MenuItem("debugwindowbutton")->Checked = form_.toolwindows().inspector != nullptr;

    // The module may rename these three items at every opening; without a module they keep the
    // kMenu captions.
    MenuItem("updatebutton")->Caption = MenuText(form_, "sakura.updatebuttoncaption", kUpdateCaption);
    MenuItem("recommendrootbutton")->Caption = MenuText(form_, "sakura.recommendbuttoncaption", kRecommendCaption);
    MenuItem("portalrootbutton")->Caption = MenuText(form_, "sakura.portalbuttoncaption", kPortalCaption);

    // The site menus are built before the separator check that depends on them.
    BuildPopupSiteMenus();

    CheckDressUpParts();

    MenuItem("collisionvisiblebutton")->Checked = form_.surfaces().collisionvisible;
    MenuItem("debugballoonbutton")->Checked = form_.messageform && form_.messageform->testdisplay;
    MenuItem("switchproxybutton")->Checked = form_.proxyenabled;
    MenuItem("switchduivisiblebutton")->Checked = form_.developui;
    MenuItem("switchlocalsstpbutton")->Checked = form_.sstp() && form_.sstp()->localenabled;
    MenuItem("switchremotesstpbutton")->Checked = form_.sstp() && form_.sstp()->remoteenabled;
    MenuItem("switchautoheadlinesensebutton")->Checked = form_.newssiteautocheck;
    MenuItem("switchautobiffbutton")->Checked = form_.mailautocheck;
    MenuItem("hidebutton")->Checked = form_.minimized();
    // While a host menu is open, the item shows the saved value the windows will return to, which
    // alwaysstayontopbuttonClick toggles, not the lowered state.
    MenuItem("alwaysstayontopbutton")->Checked = menuopen ? menustayontop : form_.stayontop();
    MenuItem("alwaystrayiconvisiblebutton")->Checked = form_.alwaystrayiconvisible();
    // Blacklisting is offered only when there is a known peer address and that peer is not local.
    MenuItem("switchblacklistingbutton")->Enabled = form_.sstp() && !form_.sstp()->peeraddress.empty() && !form_.sstp()->PeerIsLocal();
    // The developer submenu and its separator follow the developui switch.
    MenuItem("duibutton")->Visible = form_.developui;
    MenuItem("developseparateline")->Visible = form_.developui;

    CheckFolderItems();

    if (form_.minimized())
        for (int i = 0; i < hide; ++i)
            items.Item(size_t(i)).Visible = false;

    // Each opening re-applies either the skinned owner drawing or the plain menu, so a change of
    // skinnedmenu takes effect at the next opening.
    if (skinnedmenu)
        form_.OwnerDrawPopup(*form_.popupmenu0());
    else
        form_.RestorePopup(*form_.popupmenu0());
}

// The portal and recommended sites as the module lists them now, with their banners to fetch.
void tmainformmenus::BuildPopupSiteMenus()
{
    // Cleared so that only banners of the sites built below are queued. The kero.recommendsites
    // answer is read into kerorecommendsites here but gets no menu in this method.
    form_.bannerqueue.Clear();
    const struct {
        const char* key;
        tstringlistex& list;
    } sitelists[] = {{"sakura.portalsites", portalsites}, {"sakura.recommendsites", recommendsites},
                     {"kero.recommendsites", kerorecommendsites}};
    for (const auto& sites : sitelists) {
        const std::string answer = MenuText(form_, sites.key, "");
        // SiteLines returns the number of dropped lines, which NoteSiteListCut logs once for each
        // distinct answer.
        NoteSiteListCut(sites.key, answer, SiteLines(answer, sites.list));
    }
    BuildSiteMenu("portalrootbutton", portalsites, 1);
    BuildSiteMenu("recommendrootbutton", recommendsites, 0);
    // The separator after the site roots shows when at least one of them has items.
    MenuItem("recommandseparator")->Visible = MenuItem("portalrootbutton")->Visible || MenuItem("recommendrootbutton")->Visible;
}

// The dress-up parts the first character wears now.
void tmainformmenus::CheckDressUpParts()
{
    TMenuItem& dressup = *MenuItem("dressuprootbutton");
    // Only the first character's bind groups set the check marks, and each part's index is its
    // group.
    const auto& groups = form_.surfaces().characters[0].bindgroups;
    for (size_t i = 0; i < dressup.Count(); ++i) {
        auto* part = dynamic_cast<tmenuitemex*>(&dressup.Item(i));
        // Separators and parts whose group lies outside bindgroups keep their current mark.
        if (part && !part->IsSeparator() && part->index >= 0 && size_t(part->index) < groups.size())
            part->Checked = groups[size_t(part->index)];
    }
    // An empty dress-up submenu is hidden rather than opened empty.
    dressup.Visible = dressup.Count() > 0;
}

// The shell, balloon and ghost in use.
void tmainformmenus::CheckFolderItems()
{
    // Sets each tmenuitemex child's mark from `current` and returns whether any child matched;
    // children of other types are left unchanged.
    auto check = [](TMenuItem& root, const std::function<bool(const tmenuitemex&)>& current) {
        bool any = false;
        for (size_t i = 0; i < root.Count(); ++i) {
            if (auto* item = dynamic_cast<tmenuitemex*>(&root.Item(i))) {
                item->Checked = current(*item);
                any = any || item->Checked;
            }
        }
        return any;
    };
    // Shells match by exact folder name, so case matters here, unlike for ghosts.
    check(*MenuItem("shellrootbutton"), [this](const tmenuitemex& item) { return item.nametext == form_.ghost().shellname; });
    // The balloon in use: the one the first balloon window loaded.
    const std::string balloon = form_.messageform ? form_.messageform->balloonname : form_.ghost().balloonname;
    check(*MenuItem("balloonrootbutton"), [&balloon](const tmenuitemex& item) { return item.nametext == balloon; });
    // Both sides are lowered, so ghost names that differ only in case still match.
    const std::string ghost = LowerText(form_.ghostname);
    TMenuItem& ghosts = *MenuItem("ghostrootbutton");
    // The ghost root itself is checked when any ghost item matched, showing that the current ghost
    // is among those listed.
    ghosts.Checked = check(ghosts, [&ghost](const tmenuitemex& item) { return LowerText(item.nametext) == ghost; });
}

// ---- Switches ----

void Tmainform::alwaysstayontopbuttonClick()
{
    // Chosen in the open menu: the value the windows return to when it closes.
    if (menus_->menuopen)
        menus_->menustayontop = !menus_->menustayontop;
    else
        SetStayOnTop(!stayontop());
}

void Tmainform::alwaystrayiconvisiblebuttonClick()
{
    // Toggles against the current value that alwaystrayiconvisible reports.
    SetAlwaysTrayIconVisible(!alwaystrayiconvisible());
}

void Tmainform::switchproxybuttonClick()
{
    // Only the flag flips here; Popup reads it back as the check mark at the next opening.
    proxyenabled = !proxyenabled;
}

void Tmainform::switchlocalsstpbuttonClick()
{
    // Without an SSTP server the switch does nothing, and Popup shows it unchecked.
    if (sstp_)
        sstp_->localenabled = !sstp_->localenabled;
}

void Tmainform::switchremotesstpbuttonClick()
{
    // Without an SSTP server the switch does nothing, the same as for the local switch.
    if (sstp_)
        sstp_->remoteenabled = !sstp_->remoteenabled;
}

void Tmainform::switchautoheadlinesensebuttonClick()
{
    // Only the flag flips; the check mark follows at the next opening.
    newssiteautocheck = !newssiteautocheck;
}

void Tmainform::switchduivisiblebuttonClick()
{
    // Popup shows or hides the developer items from this flag at the next opening.
    developui = !developui;
}

void Tmainform::switchmovetodefaultpositionbuttonClick()
{
    // Both left positions are measured from the screen's right edge. The first character goes
    // FirstDefaultFromRight in from the edge, and the second goes SecondLeftOfFirst further left.
    const int left = ScreenWidth() - FirstDefaultFromRight;
    // Each character keeps its current top; only the left positions change.
    surfaces_->MoveCharacter(0, left, Top());
    if (keroform)
        surfaces_->MoveCharacter(1, left - SecondLeftOfFirst, keroform->Top());
    // The program's own moves leave the balloons to it: they follow their characters here.
    PlaceBalloon();
    // The second character's balloon is placed only when its window exists, matching its move
    // above.
    if (keroform)
        keroform->PlaceBalloon();
}
