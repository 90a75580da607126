/*
 * Builds the preference dialog. Layout sizes and centres the window, takes the caption and font
 * from the language file when one is given, and puts three root menus on the bar. FormCreate loads
 * a corner picture, routes the application's hint to show each item's picture, and fills each root
 * from the subfolders of the balloon, ghost and plugin folders, sorted by PreferenceItemBefore.
 * Opening a root refreshes its check marks from folder attributes, and clicking an item flips its
 * folder's hidden attribute. FormDestroy clears the hint picture, restores the previous hint
 * handler and sends the registered "Sakura" message to the main window.
 */
#include "host/dialogs/_preferenceform.h"

#include "classlib/application.h"
#include "classlib/mainmenu.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/imageloaders.h"
#include "foundation/tprofiler.h"
#include "host/settings/languagefile.h"
#include "host/windows/bannerform.h"
#include "language/defaultcaptions.h"

#include <algorithm>
#include <memory>

namespace {

// Selects, in AddPackages, which description file, picture file and fallback an item gets.
enum { kBalloons, kGhosts, kPlugins };

std::string NameOf(const std::string& path)
{
    // Only backslashes split, so "C:\pkg\foo" gives "foo" and a path without one is returned
    // whole.
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The "name" of a description file; the fallback when the file is missing, unreadable or names
// nothing.
std::string DescribedName(const std::string& file, const std::string& fallback)
{
    if (!IsExistingFile(file))
        return fallback;
    // Any exception while reading the file also gives the fallback.
    try {
        tprofiler description(file);
        return description.ReadString("name", fallback);
    } catch (...) {
        return fallback;
    }
}

// The attributes a folder can be given; the others are the file system's own.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

std::function<void(const std::string& hint)> Tpreferenceform::ShowHint;

bool PreferenceItemBefore(const std::string& caption1, const std::string& path1, const std::string& caption2,
                          const std::string& path2)
{
    // An empty caption ranks as -1, before every byte. Reading the byte as unsigned char puts a
    // caption starting with byte 0x82 after one starting with "b".
    const int first1 = caption1.empty() ? -1 : static_cast<unsigned char>(caption1[0]);
    const int first2 = caption2.empty() ? -1 : static_cast<unsigned char>(caption2[0]);
    if (first1 != first2)
        return first1 < first2;
    if (caption1 != caption2)
        return caption1 < caption2;
    // Equal captions fall back to the folder path, so two packages with the same name keep a fixed
    // order.
    return path1 < path2;
}

Tpreferenceform::Tpreferenceform(tpreferencesite site) : TForm("preferenceform"), site_(std::move(site)) {}

Tpreferenceform::~Tpreferenceform() = default;

void Tpreferenceform::Layout()
{
    // "設定"
    layout.caption = defaultcaptions::preferenceform::form;
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER;
    layout.clientwidth = 446;
    layout.clientheight = 200;
    layout.font.name = DefaultWindowFontName;
    layout.font.height = 12;
    // The font's code page is the site's even when the built-in caption is used.
    layout.font.codepage = site_.codepage;
    // The built-in caption reads in its own code page; the language file's in the language's.
    layout.codepage = defaultcaptions::kCodePage;
    // With a language file, its system font and its "form" caption replace the defaults. An empty
    // caption from it is used as it is.
    if (!site_.languagefile.empty()) {
        tlanguagefile language(site_.languagefile);
        const tlanguagefonts fonts = language.Fonts();
        layout.font.name = fonts.systemfontname;
        layout.font.height = fonts.systemfontheight;
        layout.caption = language.Caption("preferenceform.strings", "form", "");
        layout.codepage = site_.codepage;
    }
    RECT r = {0, 0, layout.clientwidth, layout.clientheight};
    // TRUE counts the menu bar in the frame, since the three menus below sit on it.
    AdjustWindowRectEx(&r, layout.style, TRUE, 0);
    // Centres the framed window. For a framed width of 460 on a 1920-pixel screen, left is (1920 -
    // 460) / 2 = 730.
    layout.left = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
    layout.top = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;

    MainMenu1 = &Own<TMainMenu>("MainMenu1");
    ghostroot = &MainMenu1->Items().Add("Ghost(&G)", "ghostroot");
    ghostroot->OnClick = [this](TMenuItem&) { ghostrootClick(); };
    balloonroot = &MainMenu1->Items().Add("Balloon(&B)", "balloonroot");
    balloonroot->OnClick = [this](TMenuItem&) { balloonrootClick(); };
    hsroot = &MainMenu1->Items().Add("Plugin(&P)", "hsroot");
    hsroot->OnClick = [this](TMenuItem&) { hsrootClick(); };
}

void Tpreferenceform::FormCreate()
{
    // Only the first candidate that exists is tried. If it cannot be read, the dialog shows no
    // picture and the later candidates are not looked at.
    for (const std::string& candidate : {site_.shellfolder + "preferences.png", site_.masterfolder + "preferences.png",
                                         site_.shellfolder + "omake\\puchi2.png"}) {
        if (!IsExistingFile(candidate))
            continue;
        std::string used;
        try {
            // `used` stays empty when loading fails, which the check below takes as no picture.
            LoadImageFile(picture_, candidate, used);
        } catch (...) {
            used.clear();
        }
        if (!used.empty() && !picture_.GetEmpty())
            picturefile_ = used;
        else
            picture_.SetSize(0, 0);  // an unreadable picture: no picture
        break;
    }

    // The hint of the item under the mouse shows its picture; the handler before is given back
    // when the dialog goes.
    oldhint_ = Application().OnHint;
    // hintset_ tells FormDestroy that the saved handler must be given back.
    hintset_ = true;
    Application().OnHint = [this] { Hint(Application().Hint()); };

    // The fill order is balloons, then ghosts, then plugins. Each root's place on the bar was
    // already fixed in Layout.
    AddPackages(*balloonroot, site_.programfolder + "balloon", kBalloons);
    AddPackages(*ghostroot, site_.programfolder + "ghost", kGhosts);
    AddPackages(*hsroot, site_.programfolder + "plugin", kPlugins);
    MainMenu1->Attach();
}

void Tpreferenceform::AddPackages(TMenuItem& root, const std::string& folder, int kind)
{
    tstringlistex folders;
    ListSubdirectories(folder, folders);
    std::vector<std::unique_ptr<tmenuitemex>> items;
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string& path = folders[i];
        auto item = std::make_unique<tmenuitemex>();
        item->path = path;
        switch (kind) {
        case kGhosts: {
            const std::string own = path + "\\descript.txt";
            // A ghost prefers its own descript.txt and falls back to ghost\master's, with the
            // folder name as the caption when neither names it. Its thumbnail falls back to the
            // master path without checking that that file exists.
            item->Caption = DescribedName(IsExistingFile(own) ? own : path + "\\ghost\\master\\descript.txt", NameOf(path));
            const std::string thumbnail = path + "\\thumbnail.png";
            item->Hint = IsExistingFile(thumbnail) ? thumbnail : path + "\\ghost\\master\\thumbnail.png";
            break;
        }
        case kBalloons:
            item->Caption = DescribedName(path + "\\descript.txt", NameOf(path));
            item->Hint = path + "\\thumbnail.png";
            break;
        default:
            item->Caption = DescribedName(path + "\\descript.txt", NameOf(path));
            item->Hint = path + "\\banner.png";
            break;
        }
        // The handler is static and reads only the item's path, so it needs no pointer to the
        // dialog.
        item->OnClick = [](TMenuItem& clicked) { PackageClick(static_cast<tmenuitemex&>(clicked)); };
        items.push_back(std::move(item));
    }
    // Sorting before adding makes the menu order depend on captions and paths, not on the order of
    // the directory listing.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return PreferenceItemBefore(a->Caption, a->path, b->Caption, b->path);
    });
    for (auto& item : items)
        root.Add(std::move(item));
}

bool Tpreferenceform::PackageEnabled(const std::string& folder)
{
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    // Missing folders and plain files count as disabled, just like hidden folders.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_HIDDEN);
}

void Tpreferenceform::PackageClick(const tmenuitemex& item)
{
    const DWORD attributes = GetFileAttributesA(item.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    // Flips the hidden bit and keeps only kSettableAttributes. A folder with DIRECTORY|HIDDEN
    // (0x12) gives 0x10, which masks to 0, so FILE_ATTRIBUTE_NORMAL is passed. A folder with only
    // DIRECTORY (0x10) gives HIDDEN (0x02).
    DWORD changed = (attributes ^ FILE_ATTRIBUTE_HIDDEN) & kSettableAttributes;
    if (changed == 0)
        changed = FILE_ATTRIBUTE_NORMAL;
    SetFileAttributesA(item.path.c_str(), changed);
}

void Tpreferenceform::CheckItems(TMenuItem& root)
{
    for (size_t i = 0; i < root.Count(); ++i)
        if (auto* item = dynamic_cast<tmenuitemex*>(&root.Item(i)))
            item->Checked = PackageEnabled(item->path);
}

void Tpreferenceform::ghostrootClick()
{
    // The checks are recomputed each time the root is opened, so they follow attribute changes
    // made outside the dialog.
    CheckItems(*ghostroot);
}

void Tpreferenceform::balloonrootClick()
{
    CheckItems(*balloonroot);
}

void Tpreferenceform::hsrootClick()
{
    CheckItems(*hsroot);
}

void Tpreferenceform::Hint(const std::string& hint)
{
    // An installed ShowHint replaces the banner entirely. Its exceptions are swallowed so that
    // none leaves this handler.
    if (ShowHint) {
        try {
            ShowHint(hint);
        } catch (...) {
        }
        return;
    }
    // The banner shows the picture, or goes when the hint is empty or the picture cannot be shown.
    ShowHintBanner(banner_, hint, site_.programfolder);
}

void Tpreferenceform::FormPaint(TCanvas& canvas)
{
    canvas.Brush().style = TBrushStyle::solid;
    canvas.Brush().color = static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
    // Fills the whole client area with the button-face colour before drawing the picture unscaled
    // at the top-left.
    canvas.FillRect(RECT{0, 0, ClientWidth(), ClientHeight()});
    if (!picture_.GetEmpty())
        canvas.Draw(0, 0, picture_);
}

void Tpreferenceform::FormKeyDown(WORD& key, TShiftState shift)
{
    (void)shift;
    if (key == VK_ESCAPE)
        Close();
}

void Tpreferenceform::FormDestroy()
{
    picture_.SetSize(0, 0);
    if (hintset_) {
        hintset_ = false;
        // Hint("") takes the banner away while this dialog's handler is still installed; only then
        // is the old handler restored.
        Hint(std::string());
        Application().OnHint = oldhint_;
    }
    // IsWindow skips a main window that is already gone. RegisterWindowMessageA returns the same
    // message id in every process that registers "Sakura".
    if (site_.mainwindow && IsWindow(site_.mainwindow))
        SendMessageA(site_.mainwindow, RegisterWindowMessageA("Sakura"), 0, 0);
}
