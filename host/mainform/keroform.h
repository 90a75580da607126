// The second character's window: it paints the second character's surface (the surfaces host
// composes it), takes the picture's shape, stays on the desktop's bottom line, sends the mouse
// over it to the conversation module and carries the second character's own pop-up menu.
#pragma once

#include "host/windows/advancedform.h"

#include <cstdint>
#include <string>

#include "balloonscript/scriptplayer.h"

class Tmainform;
class TTimer;
class tcharacterstate;
struct tghostmenuitem;

class Tkeroform : public tadvancedform {
public:
    explicit Tkeroform(Tmainform& mainform);
    ~Tkeroform() override;

    Tmainform& mainform() const { return main_; }
    // The second character's surface state (held by the surfaces host).
    tcharacterstate& state() const;

    TPopupMenu* popupmenu2 = nullptr;
    TTimer* fadeintimer = nullptr;
    TTimer* fadeouttimer = nullptr;
    int lastdownx = 0, lastdowny = 0;

    void SaveLeft();
    void SaveBindGroups();
    // Both of the above, once a shell was loaded (at destruction and at the end of the session).
    void SaveShellProfiles();
    void PlaceWindow();
    // Puts the second balloon beside this character (see PlaceKeroBalloon).
    void PlaceBalloon();
    void ShowFaded();
    void HideFaded();
    void fadeintimerTimer();
    void fadeouttimerTimer();

    // The pop-up menu and its items.
    void popupmenu2Popup();
    void remakemenubuttonClick();
    void remakekisekaetreebuttonClick();
    void RecommendSiteClick(int index);
    void DressUpClick(TMenuItem& item);
    void quitbuttonClick();
    // The dress-up item's group (the menu item carries it).
    struct tdressup {
        std::string category;
        int group = 0;
        int position = 0;
    };
    const tdressup* DressUpOf(const TMenuItem& item) const;

    void SetDefaultPosition() override;
    void MouseWheel(int keys, int delta, int screenx, int screeny) override;
    void ProfileLoaded() override;

    // Handlers, public so that tests drive them as the system would.
    void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void FormMouseMove(TShiftState shift, int x, int y) override;
    void FormDblClick() override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    void FormCloseQuery(bool& canclose) override;

protected:
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    Tmainform& main_;
    std::vector<tdressup> dressups_;
    std::vector<UINT> dressupids_;
};

// Where the second balloon goes beside the second character: the mirror of the first balloon's
// placement. `main_*` are the second character's base position and client width here, and
// `main_centre_right_of_monitor_centre` tells that the monitor's centre lies at or right of the
// window's centre (the balloon then goes right of the character).
tballoonposition PlaceKeroBalloon(const tballoonplacement& in);

// A banner hint for a site line's banner field: "" for none.
std::string BannerHint(const std::string& masterdir, const std::string& programfolder, const std::string& banner,
                       std::string& download);
// The site of `kerorecommendsites` at the index, told to the module and opened.
void OpenKeroSite(Tmainform& form, int index);
