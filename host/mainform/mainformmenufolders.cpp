// The main window's dynamic submenus: the shells, balloons and ghosts found in their folders, the
// headline sites, the portal and recommended sites with their banners, and the dress-up parts of
// the current shell.
//
// Items are never destroyed while one of their clicks may still run: a ghost chosen in the menu
// starts the ghost again, which rebuilds the very submenu the chosen item lives in. Replaced
// items are kept aside until no click of a dynamic item is on the stack.
#include "host/mainform/_mainform.h"

#include "core/clock.h"
#include "core/handles.h"
#include "core/scopeexit.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "host/balloons/balloonform.h"
#include "host/ghosts/ghostfolders.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformmenu.h"
#include "host/services/headlinesensing.h"
#include "host/modules/ghostfiles.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using titems = std::vector<std::unique_ptr<tmenuitemex>>;

// The name of the last part of a path.
std::string FolderNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of a file in one open; false when it cannot be opened (missing).
bool ReadWhole(const std::string& path, std::string& bytes)
{
    const tfilehandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    bytes.clear();
    char buffer[4096];
    DWORD got = 0;
    // A description is a few lines; a huge file is read no further than its first megabyte.
    while (bytes.size() < (1u << 20) && ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return true;
}

// The value of "name" of a description's lines ("" when it has none).
std::string NameOf(const std::string& bytes)
{
    size_t p = 0;
    while (p < bytes.size()) {
        size_t q = bytes.find_first_of("\r\n", p);
        if (q == std::string::npos)
            q = bytes.size();
        if (q - p > 5 && bytes.compare(p, 5, "name,") == 0)
            return bytes.substr(p + 5, q - p - 5);
        p = q + 1;
    }
    return std::string();
}

// The caption of a folder item: the first description of the list that exists gives its
// "name"; the folder's name when none exists or its name is empty. Each file is opened once.
std::string CaptionOf(std::initializer_list<std::string> descriptions, const std::string& folder)
{
    std::string bytes;
    for (const std::string& description : descriptions) {
        if (ReadWhole(description, bytes)) {
            const std::string name = NameOf(bytes);
            return name.empty() ? folder : name;
        }
    }
    return folder;
}

// The ghost's thumbnail in the master folder, the first of ".png", ".pnr", ".jpg", ".jpeg"; "" when
// none. One listing of the folder rather than a look-up per extension.
std::string MasterThumbnail(const std::string& master)
{
    static const char* const kExtensions[] = {".png", ".pnr", ".jpg", ".jpeg"};
    int best = 4;
    WIN32_FIND_DATAA found;
    const tfindhandle find(FindFirstFileA((master + "thumbnail.*").c_str(), &found));
    if (!find)
        return std::string();
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string name = LowerText(found.cFileName);
        for (int e = 0; e < best; ++e)
            if (name == std::string("thumbnail") + kExtensions[e])
                best = e;
    } while (FindNextFileA(find.get(), &found));
    return best < 4 ? master + "thumbnail" + kExtensions[best] : std::string();
}

void SortByCaption(titems& items)
{
    std::stable_sort(items.begin(), items.end(), [](const std::unique_ptr<tmenuitemex>& a, const std::unique_ptr<tmenuitemex>& b) {
        return CompareMenuNames(a->Caption, b->Caption) < 0;
    });
}

tghostmenuitem ChoiceOf(const TMenuItem& item)
{
    tghostmenuitem choice;
    choice.caption = item.Caption;
    choice.checked = item.Checked;
    if (const auto* ex = dynamic_cast<const tmenuitemex*>(&item)) {
        choice.folder = ex->nametext;
        choice.index = ex->index;
        choice.kind = ex->kind;
    }
    return choice;
}

}  // namespace

void tmainformmenus::RetireItems(TMenuItem& root)
{
    while (root.Count() > 0)
        retireditems_.push_back(root.Extract(root.Count() - 1));
}

void tmainformmenus::RunMenuClick(const std::function<void()>& action)
{
    ++menuclickdepth_;
    const tscopeexit depth([this] { --menuclickdepth_; });
    action();
}

// ---- Sites ----

void tmainformmenus::BuildSiteMenu(const std::string& rootname, const tstringlistex& sites, int kind)
{
    TMenuItem& root = *MenuItem(rootname);
    RetireItems(root);
    for (int32_t i = 0; i < sites.Count(); ++i) {
        auto item = std::make_unique<tmenuitemex>(NthControlAField(sites[i], 0));
        item->kind = static_cast<uint8_t>(kind);
        item->index = i;
        item->Tag = i;
        item->nametext = item->Caption;
        if (!item->IsSeparator()) {
            std::string download;
            item->Hint = BannerHint(form_.MasterDir(), form_.ProgramFolder(), NthControlAField(sites[i], 2), download);
            if (!download.empty())
                form_.bannerqueue.Add(download);
        }
        item->OnClick = [this](TMenuItem& clicked) {
            const tghostmenuitem choice = ChoiceOf(clicked);
            RunMenuClick([this, choice] { form_.RecommendSiteClick(choice); });
        };
        root.Add(std::move(item));
    }
    root.Visible = sites.Count() > 0;
}

// ---- Folders ----

void tmainformmenus::RemakeFolderMenus()
{
    if (menuclickdepth_ == 0)
        retireditems_.clear();
    form_.UpdateWindows();
    if (form_.keroform)
        form_.keroform->remakemenubuttonClick();

    RemakeShellMenu();

    // Headline sites.
    {
        TMenuItem& root = *MenuItem("headlinesenserootbutton");
        RetireItems(root);
        const std::vector<theadlinesensoritem> sensors = form_.headlines().List();
        root.Visible = false;
        if (!sensors.empty() && !form_.AskEvent("OnHeadlinesenseBegin", {"test", "test"}).empty()) {
            for (size_t i = 0; i < sensors.size(); ++i) {
                auto item = std::make_unique<tmenuitemex>(sensors[i].name);
                item->index = static_cast<int32_t>(i);
                item->Tag = static_cast<int>(i);
                item->nametext = sensors[i].name;
                item->Hint = sensors[i].folder + "banner.png";
                item->OnClick = [this, i](TMenuItem&) {
                    RunMenuClick([this, i] { form_.headlines().SenseSite(static_cast<int>(i), GetKeyState(VK_SHIFT) < 0); });
                };
                root.Add(std::move(item));
            }
            root.Insert(0, std::make_unique<tmenuitemex>("-"));
            TMenuItem& next = root.Insert(0, std::make_unique<tmenuitemex>("\x8e\x9f\x8ds\x82\xc1\x82\xc4(&N)"));
            next.OnClick = [this](TMenuItem&) { RunMenuClick([this] { form_.SenseNextHeadline(); }); };
            root.Visible = true;
            ClickMenuItem("headlinesensercheckbutton");
        }
    }

    RemakeBalloonMenu();
    RemakeGhostMenu();
}

// The ghost's shell folders but its banners and profiles.
void tmainformmenus::RemakeShellMenu()
{
    tstringlistex folders;
    ListVisibleSubdirectories(form_.ShellRootDir(), folders);
    titems items;
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string name = FolderNameOf(folders[i]);
        const std::string lower = LowerText(name);
        if (lower == "banner" || lower == "profile")
            continue;
        auto item = std::make_unique<tmenuitemex>(CaptionOf({folders[i] + "\\descript.txt"}, name));
        item->nametext = name;
        item->Hint = folders[i] + "\\thumbnail.png";
        item->OnClick = [this](TMenuItem& clicked) {
            const tghostmenuitem choice = ChoiceOf(clicked);
            RunMenuClick([this, choice] { form_.ShellMenuClick(choice); });
        };
        items.push_back(std::move(item));
    }
    // No shell found: the items stay as they were.
    if (!items.empty()) {
        TMenuItem& root = *MenuItem("shellrootbutton");
        RetireItems(root);
        SortByCaption(items);
        for (auto& item : items)
            root.Add(std::move(item));
    }
}

// The balloons of the program folder.
void tmainformmenus::RemakeBalloonMenu()
{
    const std::string balloons = form_.ProgramFolder() + "balloon\\";
    // The balloon in use is the one the first balloon window loaded (a profile that names none,
    // or one not installed, shows "default").
    const std::string inuse = form_.messageform ? form_.messageform->balloonname : form_.ghost().balloonname;
    tstringlistex folders;
    ListVisibleSubdirectories(form_.ProgramFolder() + "balloon", folders);
    titems items;
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string name = FolderNameOf(folders[i]);
        auto item = std::make_unique<tmenuitemex>(CaptionOf({balloons + name + "\\descript.txt"}, name));
        item->nametext = name;
        item->Hint = balloons + name + "\\thumbnail.png";
        item->Checked = name == inuse;
        item->OnClick = [this](TMenuItem& clicked) {
            const tghostmenuitem choice = ChoiceOf(clicked);
            RunMenuClick([this, choice] { form_.BalloonMenuClick(choice); });
        };
        items.push_back(std::move(item));
    }
    TMenuItem& root = *MenuItem("balloonrootbutton");
    RetireItems(root);
    SortByCaption(items);
    for (auto& item : items)
        root.Add(std::move(item));
}

std::vector<std::string> tmainformmenus::StartableMenuGhosts()
{
    tstringlistex folders;
    ListVisibleSubdirectories(form_.ProgramFolder() + "ghost", folders);
    // The menu's order: by caption, the listing's order among equal captions. A folder without
    // any description is no ghost, and one without its module cannot start.
    std::vector<std::pair<std::string, std::string>> found;  // caption, name
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string name = FolderNameOf(folders[i]);
        const std::string folder = folders[i] + "\\";
        const std::string master = folder + "ghost\\master\\";
        if (!IsExistingFile(master + "descript.txt") && !IsExistingFile(folder + "descript.txt"))
            continue;
        // A ghost of the older flat layout keeps its master's files at its top until its load
        // moves them into its master folder.
        if (!HasShioriModule(master) && !(NeedsLayoutConversion(folder) && HasShioriModule(folder)))
            continue;
        found.emplace_back(CaptionOf({master + "descript.txt", folder + "descript.txt"}, name), "ghost\\" + name);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return CompareMenuNames(a.first, b.first) < 0; });
    std::vector<std::string> ghosts;
    for (const auto& f : found)
        ghosts.push_back(f.second);
    return ghosts;
}

std::string tmainformmenus::FirstMenuGhost()
{
    const std::vector<std::string> ghosts = StartableMenuGhosts();
    return ghosts.empty() ? std::string() : ghosts.front();
}

// The ghosts of the program folder.
void tmainformmenus::RemakeGhostMenu()
{
    tstringlistex folders;
    ListVisibleSubdirectories(form_.ProgramFolder() + "ghost", folders);
    const std::string ghost = LowerText(form_.ghostname);
    titems items;
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string name = FolderNameOf(folders[i]);
        const std::string folder = folders[i] + "\\";
        const std::string master = folder + "ghost\\master\\";
        auto item = std::make_unique<tmenuitemex>(CaptionOf({master + "descript.txt", folder + "descript.txt"}, name));
        item->nametext = "ghost\\" + name;
        item->Hint = MasterThumbnail(master);
        if (item->Hint.empty())
            item->Hint = folder + "thumbnail.png";
        item->Checked = LowerText(item->nametext) == ghost;
        item->OnClick = [this](TMenuItem& clicked) {
            const tghostmenuitem choice = ChoiceOf(clicked);
            RunMenuClick([this, choice] { form_.GhostMenuClick(choice); });
        };
        items.push_back(std::move(item));
    }
    TMenuItem& root = *MenuItem("ghostrootbutton");
    RetireItems(root);
    SortByCaption(items);
    for (auto& item : items)
        root.Add(std::move(item));
}

std::vector<tghostmenuitem> tmainformmenus::GhostMenuItems() const
{
    std::vector<tghostmenuitem> choices;
    if (const TMenuItem* root = MenuItem("ghostrootbutton"))
        for (size_t i = 0; i < root->Count(); ++i)
            if (!root->Item(i).IsSeparator())
                choices.push_back(ChoiceOf(root->Item(i)));
    return choices;
}

// ---- Headlines ----

void Tmainform::reloadheadlinesenserbuttonClick()
{
    headlines_->Load();
}

void Tmainform::headlinesensercheckbuttonClick()
{
    const std::vector<theadlinesensoritem> sensors = headlines_->List();
    if (newssitecounter < 0 || size_t(newssitecounter) >= sensors.size())
        return;
    const std::string& current = sensors[size_t(newssitecounter)].name;
    TMenuItem& root = *MenuItem("headlinesenserootbutton");
    for (size_t i = 0; i < root.Count(); ++i)
        root.Item(i).Checked = root.Item(i).Caption == current;
}

// ---- Dress-up ----

void tmainformmenus::RemakeDressUp()
{
    if (menuclickdepth_ == 0)
        retireditems_.clear();
    form_.UpdateWindows();
    if (form_.keroform)
        form_.keroform->remakekisekaetreebuttonClick();
    TMenuItem& root = *MenuItem("dressuprootbutton");
    RetireItems(root);
    const std::string description = form_.CurrentShellDir() + "descript.txt";
    tsurfacehost& surfaces = form_.surfaces();
    const auto& groups = surfaces.characters[0].bindgroups;
    if (!form_.ghost().shellname.empty() && IsExistingFile(description)) {
        tghostdescription d;
        d.Add(description);
        for (int n = 0; n < 128; ++n) {
            const std::string v = d.Read("sakura.menuitem" + std::to_string(n), std::to_string(n));
            if (v == "-") {
                root.Add(std::make_unique<tmenuitemex>("-"));
                continue;
            }
            const std::string name = d.Read("sakura.bindgroup" + v + ".name", "");
            if (name.empty())
                continue;
            int32_t group = 0;
            if (!ParseIntegerText(v, group))
                group = 0;
            // A group outside the worn flags could never be worn.
            if (group < 0 || size_t(group) >= groups.size())
                continue;
            auto item = std::make_unique<tmenuitemex>(SecondCommaField(name));
            const size_t comma = name.find(',');
            item->keytext = comma == std::string::npos ? std::string() : name.substr(0, comma);
            item->index = group;
            item->Tag = group;
            const std::string thumbnail = AfterFirstComma(AfterFirstComma(name));
            std::string hint;
            if (!thumbnail.empty() && ResolveInsideRoot(form_.MasterDir() + "thumbnail", thumbnail + ".png", hint))
                item->Hint = hint;
            item->OnClick = [this](TMenuItem& clicked) {
                TMenuItem* self = &clicked;
                RunMenuClick([this, self] { DressUpItemClick(*self); });
            };
            root.Add(std::move(item));
        }
    }
    Popup();
    const int defaults[2] = {0, 10};
    for (int c = 0; c < 2; ++c) {
        tcharacterstate& state = surfaces.characters[size_t(c)];
        if (!surfaces.store.Get(state.currentsurface))
            state.currentsurface = state.patternsurface = defaults[c];
        // Start-up has just given the character this surface: giving it again changes nothing.
        if (charactersshaped && state.patternsurface == state.currentsurface)
            continue;
        surfaces.ChangeSurface(state.patternsurface, c, 4, -1);
    }
}

void tmainformmenus::DressUpItemClick(TMenuItem& item)
{
    form_.UpdateWindows();
    tsurfacehost& surfaces = form_.surfaces();
    auto* part = dynamic_cast<tmenuitemex*>(&item);
    auto& groups = surfaces.characters[0].bindgroups;
    if (!part || part->IsSeparator() || part->index < 0 || size_t(part->index) >= groups.size())
        return;
    TMenuItem& root = *MenuItem("dressuprootbutton");
    if (!part->Checked) {
        // One part of a category at a time.
        for (size_t i = 0; i < root.Count(); ++i) {
            auto* other = dynamic_cast<tmenuitemex*>(&root.Item(i));
            if (!other || other == part || other->IsSeparator() || other->keytext != part->keytext)
                continue;
            other->Checked = false;
            if (other->index >= 0 && size_t(other->index) < groups.size())
                groups[size_t(other->index)] = false;
        }
    }
    bool& worn = groups[size_t(part->index)];
    worn = !worn;
    part->Checked = worn;
    surfaces.ChangeSurface(surfaces.characters[0].patternsurface, 0, 4, -1);
    surfaces.ChangeSurface(surfaces.characters[1].patternsurface, 1, 4, -1);
}
