#pragma once
// The preference dialog: the installed ghosts, balloons and headline plug-ins, each an item of
// one of three menus on the dialog's menu bar, checked while the package is switched on. The
// switch is the hidden attribute of the package's folder: the host's menus skip hidden folders.
// A click changes that attribute at once; the main window is told to rebuild its menus when the
// dialog goes.
#include "classlib/bitmap.h"
#include "classlib/form.h"
#include "classlib/menu.h"

#include <functional>
#include <string>
#include <vector>

class TMainMenu;
class Tbannerform;

// What the dialog reads of its host.
struct tpreferencesite {
    std::string programfolder;  // with its trailing "\"
    std::string languagefile;   // the full path of the language file ("" for none)
    unsigned codepage = 0;      // of the language file's texts (0: the system's)
    std::string shellfolder;    // the current shell's folder, with its trailing "\"
    std::string masterfolder;   // the ghost's master folder, with its trailing "\"
    HWND mainwindow = nullptr;  // told "Sakura" wParam 0 at the end
};

class Tpreferenceform : public TForm {
public:
    // A package's item: its folder and, as hint, the path of its small picture.
    class tmenuitemex : public TMenuItem {
    public:
        using TMenuItem::TMenuItem;
        std::string path;
    };

    explicit Tpreferenceform(tpreferencesite site);
    ~Tpreferenceform() override;

    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* ghostroot = nullptr;
    TMenuItem* balloonroot = nullptr;
    TMenuItem* hsroot = nullptr;

    // The picture drawn at the top-left corner (empty when none was found) and its file.
    TBitmap& picture() { return picture_; }
    const std::string& picturefile() const { return picturefile_; }

    // The root handlers: each item is checked when its folder exists and is not hidden.
    void ghostrootClick();
    void balloonrootClick();
    void hsrootClick();
    // A package item's click: the folder's hidden attribute is switched, nothing else; a folder
    // that is gone is left alone.
    static void PackageClick(const tmenuitemex& item);
    // The folder exists and is not hidden.
    static bool PackageEnabled(const std::string& folder);

    // Shows a hint's picture beside the menu, or takes it away for an empty hint: the banner
    // window unless a test puts another in its place.
    static std::function<void(const std::string& hint)> ShowHint;
    // The banner window while it shows a picture, else null.
    Tbannerform* banner() const { return banner_; }

protected:
    const char* WindowClassName() const override { return "Tpreferenceform"; }
    // The title is the language file's, in its code page whatever the system's.
    bool WideWindow() const override { return true; }
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    void FormKeyDown(WORD& key, TShiftState shift) override;

private:
    void AddPackages(TMenuItem& root, const std::string& folder, int kind);
    static void CheckItems(TMenuItem& root);
    void Hint(const std::string& hint);

    tpreferencesite site_;
    TBitmap picture_;
    std::string picturefile_;
    std::function<void()> oldhint_;
    bool hintset_ = false;
    Tbannerform* banner_ = nullptr;
};

// The caption order of the dialog's items: by the first byte of the caption (unsigned); items
// with the same first byte by caption, then by folder, so the order never rests on a listing.
bool PreferenceItemBefore(const std::string& caption1, const std::string& path1, const std::string& caption2,
                          const std::string& path2);
