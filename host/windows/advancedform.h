// The base of every window of the host that the user sees on the desktop: layered opacity with an
// optional colour key, a window profile "profile\" + window name + ".txt" keeping geometry and
// opacity, moving and sizing by keyboard, a lock against moving, and skinned owner-drawn pop-up
// menus.
#pragma once

#include "classlib/bitmap.h"
#include "classlib/form.h"
#include "classlib/menu.h"

#include <memory>
#include <string>
#include <vector>

class TTimer;
class tprofiler;

// The folder holding the window profiles: the program folder's "profile\" unless set (tests).
std::string WindowProfileFolder();
void SetWindowProfileFolder(const std::string& folder);

// The host's windows stand in the topmost band (the main window's stay-on-top). A window made or
// shown while this is set enters the band as well, not only those that existed when it was set.
bool HostWindowsTopmost();
void SetHostWindowsTopmost(bool value);

// The look of skinned pop-up menus, taken from the ghost description.
struct tmenuskin {
    bool enabled = false;
    TBitmap background, foreground;
    TBitmap sidebar[2];
    bool sidebarpresent = false;
    int backgroundalign = 0;  // 0 "lefttop", 1 any other word
    int foregroundalign = 0;
    int sidebaralign = 5;  // 4 "top", 5 otherwise
    TColor backgroundfontcolor = clBlack;
    TColor foregroundfontcolor = clBlack;
    TColor separatorcolor = clBlack;
};

class tadvancedform : public TForm {
public:
    explicit tadvancedform(std::string name);
    ~tadvancedform() override;

    TColor transparentcolor() const { return transparentcolor_; }
    void SetTransparentColor(TColor color);
    bool lockmove = false;
    int masteralpha() const { return masteralpha_; }
    void SetMasterAlpha(int value);  // sets masteralpha and alpha
    int alpha() const { return alpha_; }
    void SetAlpha(int value);
    bool alwayslayered() const { return alwayslayered_; }
    void SetAlwaysLayered(bool value);
    // The window carries the layered extended style now.
    bool Layered() const { return layered_; }
    // One tick of a fade in: the opacity rises by `step`; at masteralpha `timer` stops.
    void FadeInStep(TTimer& timer, int step);
    // One tick of a fade out: the opacity falls by `step`; at 0 `timer` stops and the window
    // hides, its opacity back at masteralpha for the next showing.
    void FadeOutStep(TTimer& timer, int step);

    // Virtual operations, in this order.
    virtual void BringToFrontQuietly();
    virtual void SetDefaultPosition();
    virtual void SettingChanged() {}
    virtual void MouseWheel(int keys, int delta, int screenx, int screeny)
    {
        (void)keys; (void)delta; (void)screenx; (void)screeny;
    }
    virtual void SaveProfile();
    virtual void ProfileLoaded() {}

    tprofiler* Profile() const { return profile_.get(); }
    int defaultleft = 0, defaulttop = 0, defaultclientwidth = 0, defaultclientheight = 0;

    // Skinned pop-up menus: the pop-up handler sets the measured height to 0, then owner-draws
    // the menu before it opens (or restores plain items when the skin is off).
    tmenuskin menuskin;
    void SetMeasuredMenuHeight(int height)
    {
        measuredmenuheight_ = height;
        stripheight_ = -1;  // the strip is composed again; its picture is kept for the next menu
    }
    int MeasuredMenuHeight() const { return measuredmenuheight_; }
    void OwnerDrawPopup(TPopupMenu& menu);
    void RestorePopup(TPopupMenu& menu);
    void CopyMenuSkin(const tadvancedform& source);

    // Exposed for tests and for windows that draw menus themselves.
    void MeasureMenuItem(TMenuItem& item, MEASUREITEMSTRUCT& mis) override;
    void DrawMenuItem(TMenuItem& item, const DRAWITEMSTRUCT& dis) override;

protected:
    void Loaded() override;
    void Destroyed() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void DoShow() override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void ApplyOpacity();

    std::unique_ptr<tprofiler> profile_;

private:
    // A window from its profile that lies on no monitor is moved into the nearest work area.
    void BringOntoMonitor();
    // Into the topmost band while the host's windows stand there.
    void EnterHostBand();
    void DrawSkinItem(TMenuItem& item, const DRAWITEMSTRUCT& dis);
    // The parts of an item, `s` pixels right of the menu's left edge (the sidebar's width on the
    // window's own items). The background gives the colour its caption is drawn in.
    TColor DrawItemBackground(HDC dc, const RECT& r, int s, bool front);
    void DrawItemCaption(HDC dc, const RECT& r, int s, const std::string& caption, bool disabled, TColor fontcolor);
    void DrawSidebarStrip(const DRAWITEMSTRUCT& dis, int s);
    // The skinned menu's font and the brush of its last fill colour, kept between items.
    HFONT MenuFont();
    HBRUSH MenuBrush(COLORREF color);
    bool IsOwnItem(const TMenuItem& item) const;

    TColor transparentcolor_ = clNone;
    int masteralpha_ = 255;
    int alpha_ = 255;
    bool alwayslayered_ = false;
    bool layered_ = false;
    LONG baseexstyle_ = 0;
    int itemheight_ = 16;
    int measuredmenuheight_ = 0;
    int chosensidebar_ = 0;
    std::vector<UINT> ownitems_;
    TBitmap fontbitmap_;
    // The sidebar strip as composed for the menu being drawn, with what it was composed for.
    std::unique_ptr<TBitmap> strip_;
    int stripsidebar_ = -1, stripalign_ = -1, stripheight_ = -1;
    tfonthandle menufont_;
    tbrushhandle menubrush_;
    COLORREF menubrushcolor_ = CLR_INVALID;
};
