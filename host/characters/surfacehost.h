// The characters' surfaces at work: the shell loader, the pictures and their region cache, the
// window regions, surface changes, painting, anchoring and the animation engine. Written once for
// both characters; the windows are reached through the site, so the loader and the engine also
// run without any window.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/handles.h"
#include "host/characters/composition.h"
#include "host/characters/surfacemodel.h"

// What the surfaces need from the windows and the rest of the host. Every hook is pure: the main
// window's site (host/mainform/mainformsurfaces.h) implements each one, so a forgotten hook fails
// to build instead of doing nothing. Tests stand in through tests/host/characters/surfacesitestandin.h.
class tsurfacesite {
public:
    virtual ~tsurfacesite() = default;
    // The character's window (0 first, 1 second); null when it has none.
    virtual HWND CharacterWindow(int character) = 0;
    virtual void PlaceBalloon(int character) = 0;
    // The old picture fades out in the shadow window.
    virtual void ShadowFadeOut(int character, int surface) = 0;
    // A balloon window is painted by its own handler (RedrawWindowsBelow); true when the window
    // was one.
    virtual bool PaintBalloonWindow(HWND window) = 0;
    virtual bool IsShadowWindow(HWND window) = 0;
    virtual void AddStatusLine(const std::string& text) = 0;
    virtual void ReplaceStatusLine(const std::string& text) = 0;
    // A line for "debug.txt" of the log folder.
    virtual void DebugLine(const std::string& text) = 0;
    virtual int RandomBelow(int n) = 0;
    // The setting "desktopbottom".
    virtual int DesktopBottom() = 0;
    // The setting "againstmove": "move" steps of the animations stay where they are.
    virtual bool AgainstMove() = 0;
    // The desktop's area in pixels (the share of it the loaded surfaces use is told).
    virtual int ScreenArea() = 0;
    virtual int WorkAreaBottomOf(HWND window) = 0;
    // The background picture step takes a menu banner instead (half the time).
    virtual void DownloadBanners() = 0;
    // The restore-face talk is held back: modal or network work, a balloon shown.
    virtual bool RestoreFaceHeld() = 0;
    // The module's answer to the event with its references numbered from 0.
    virtual std::string RaiseEvent(const std::string& event, const std::vector<std::string>& references) = 0;
    virtual void PlayScript(const std::string& script) = 0;
};

struct tshellfolders {
    std::string ghost;   // with trailing "\"
    std::string master;  // with trailing "\"
    std::string shell;   // with trailing "\"
};

class tsurfacehost : public tsurfaceloader {
public:
    static constexpr const char* PhaseValue = "67";
    using tregionbuilder = HRGN (*)(const void* image, size_t size);

    explicit tsurfacehost(tsurfacesite& site);
    ~tsurfacehost() override;

    tsurfacestore store;
    std::array<tcharacterstate, 2> characters;
    tshellfolders folders;
    // Makes a region from a picture's BMP image (the image library's entry unless a test counts).
    tregionbuilder regionbuilder;
    // The collision areas are framed on the first character's picture (the inspector's switch).
    bool collisionvisible = false;
    uint32_t animationticks = 0;
    bool basedone = false;

    // ---- Shell loader ----
    // Loads the current shell of `folders` into the store; needs no window.
    void ReloadShell();
    // Has the pictures ReloadShell loads at once (the characters' first surfaces) decoded on
    // worker threads meanwhile; their names are found there too.
    static void PrefetchFirstPictures(const tshellfolders& shellfolders);
    // Lower-cased names of the "*.pn?" then "*.d?p" files of the folder (no trailing "\").
    static void ListSurfaceFiles(const std::string& folder, tstringlistex& list);
    // The ghost folder's "shell\master" when it exists, else its "shell\surface".
    std::string OverrideShellFolder() const;

    // ---- Pictures and regions ----
    void LoadSurfaceImage(int number) override;
    // A shell's store holds no balloon images: the balloon windows load their own.
    void LoadBalloonImage(tsurface&) override {}
    // The first character's (or the second's) window region from its surfaces and sets it when
    // changed or forced; paints in either case. True when it was set.
    bool BuildRegion(int character, bool force);
    // The composed region (caller owns it).
    HRGN ComposeRegion(int character);
    HRGN WindowRegionCopy(int character);
    tregion ComposedRegion(int character);
    // A copy of the character window's region; empty when it has none (or no window).
    tregion WindowRegion(int character);

    // ---- Change and paint ----
    bool ChangeSurface(int n, int character, int kind, int slot);
    // Composes the character's back buffer and copies it to its window (when it has one).
    void Paint(int character);
    void Paint(int character, HDC target);
    // Composes the back buffer only.
    void Compose(int character);
    void MoveCharacters(int x, int y, int marks);
    // Moves the character's window to (left, top), its size kept, as the program's own move (the
    // anchoring lets it stand there), and makes `left` the character's base left edge. A window
    // that stands there already is not moved.
    void MoveCharacter(int character, int left, int top);
    // The anchoring part of WM_WINDOWPOSCHANGING (after the default handling).
    void WindowPosChanging(int character, WINDOWPOS& position);
    int BottomLine(HWND window);
    // The bottom of the work area and the rectangle of the monitor a character window stands on.
    // Asking for a window's monitor and work area is slow on some systems, and a script changes
    // surfaces many times a second: each answer is kept per window while the window keeps its
    // place (so its monitor) and the screen does not change.
    int WorkAreaBottom(HWND window);
    RECT MonitorRect(HWND window);
    RECT WorkAreaRect(HWND window);
    // The screen's layout or work area changed (WM_DISPLAYCHANGE, WM_SETTINGCHANGE): the work-area
    // bottoms and monitors kept for the windows are asked again.
    void DisplayChanged();

    // ---- Animations ----
    bool AnimationStep();
    void StartAnimation(int surface, int animation, int character);
    // Starts, for the character's pattern surface, the animations of one interval that are not
    // running (talk: those whose period divides `talkcount`); has-run stays as it was.
    void StartAnimationsOf(int character, uint8_t interval, int32_t talkcount = 0);
    // Stops every animation of the surface and clears the character's overlays.
    void StopAnimations(int character);
    void RestoreFaceTick();

private:
    void StartOne(tsurface& surface, int animation, int character, bool sethasrun);
    // One tick of animation `slot` of the character's pattern surface; true when a step ran.
    bool StepAnimation(int character, tsurface& surface, int slot);
    // What the step `record` of the animation does (worn parts are drawn by the paint).
    void RunStep(int character, tsurface& surface, int slot, const TSurfacePatternRecord& record);
    // Starts the animations of the character's pattern surface whose interval asks for it now.
    void StartDueAnimations(int character, tsurface& surface);
    void Compile(int character, int surface);
    void PlaceWindow(int character, int oldwidth);
    // Every move of a character's window by the program: SetWindowPos (with `flags` beside
    // SWP_NOZORDER and SWP_NOACTIVATE) while the anchoring lets the window be; the window no longer
    // shows its back buffer as it was.
    void MoveByProgram(int character, HWND window, int left, int top, int width, int height, UINT flags);
    // After a change of width: the second character moved beside the first when the change made
    // them overlap (they stood apart before).
    void KeepSecondBeside(const RECT& firstbefore, const RECT& secondbefore);
    // The region rebuild after a change and the redraw of what the character uncovered.
    void RegionAfterChange(int character, bool force);
    // Sets the composed region when it differs from `old`; paints. `now` (when given) receives a
    // copy of the composed region. True when set or forced.
    bool ApplyRegion(int character, bool force, HRGN old, HRGN now);
    // Paints after a change: only what changed when the window shows the last composition.
    void PaintChange(int character);
    // The window no longer shows the back buffer as it is (moved, resized, shown, new region).
    void WindowTouched(int character) { composer_.WindowTouched(character); }
    // A surface's picture is loaded again: a composition that drew it is drawn afresh.
    void ForgetSurface(const tsurface* surface);
    void RedrawBelow(int character, const RECT& rect, HRGN uncovered);
    int CurrentWidth(int character);

    struct tworkarea {
        HWND window = nullptr;
        RECT rect{0, 0, 0, 0};
        bool hasbottom = false;
        int bottom = 0;
        bool hasmonitor = false;
        RECT monitor{0, 0, 0, 0};
        bool hasarea = false;
        RECT area{0, 0, 0, 0};
    };
    // The answers kept for the window where it stands now (none yet when it moved).
    tworkarea& WorkAreaOf(HWND window);

    tsurfacesite& site_;
    tcomposer composer_;
    std::array<tworkarea, 2> workareas_;
    // The outline this host last gave each character's window, and that window. Asking a window
    // for its region is a round trip to the window system that costs more than the rest of a
    // change which keeps the outline; only this host sets these windows' regions.
    struct toutline {
        HWND window = nullptr;
        tregion region;
    };
    std::array<toutline, 2> outlines_;
    // One region call of a composed outline: a surface's region at an offset, combined with a mode.
    struct tregionop {
        tsurface* surface;
        int x, y, mode;
        bool operator==(const tregionop& o) const
        {
            return surface == o.surface && x == o.x && y == o.y && mode == o.mode;
        }
        bool operator!=(const tregionop& o) const { return !(*this == o); }
    };
    std::vector<tregionop> regionops_;
    // The union of the regions a character's outline last added, and what it was made of; forgotten
    // when one of those surfaces loads its picture again or the shell is loaded.
    struct tpartsregion {
        std::vector<tregionop> ops;
        tregion region;
    };
    std::array<tpartsregion, 2> partsregions_;
};

// Where the first character's window stands by default: its left edge this far left of the
// screen's right edge.
constexpr int FirstDefaultFromRight = 305;
// Where "bring back on screen" stands the second character: its left edge this far left of the
// first's.
constexpr int SecondLeftOfFirst = 64;

// The left edge that keeps a window of `oldwidth` centred at `newwidth`.
inline int CentredLeft(int left, int newwidth, int oldwidth) { return left - (newwidth - oldwidth) / 2; }
// The left edge nearest `left` that keeps a window of `width` between `arealeft` and `arearight`;
// `left` itself when it is too wide for them.
inline int LeftInside(int left, int width, int arealeft, int arearight)
{
    if (width > arearight - arealeft)
        return left;
    return left < arealeft ? arealeft : left + width > arearight ? arearight - width : left;
}
// The bottom line of a character: the work-area bottom, or "desktopbottom" above 0, or the
// work-area bottom plus a negative "desktopbottom".
inline int BottomLineOf(int workareabottom, int desktopbottom)
{
    return desktopbottom == 0 ? workareabottom : desktopbottom > 0 ? desktopbottom : workareabottom + desktopbottom;
}
