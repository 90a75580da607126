// The balloon windows: the first character's speech balloon (`Tmessageform`) and the second's
// (`Tmessageformu`). A balloon is a borderless pop-up shaped like its image; at every paint it
// composes its image, the picture a script inserted, the visible slice of its text layer, the
// scroll arrows and (the first balloon) the markers. The first balloon loads the balloon folder
// for both.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/bitmap.h"
#include "core/handles.h"
#include "host/balloons/balloondescription.h"
#include "host/characters/surfacemodel.h"
#include "host/windows/advancedform.h"

class TTimer;
class tballoontext;
class Tmessageform;

class tballoonform : public tadvancedform, public tsurfaceloader {
public:
    static constexpr int ImageCount = 16;

    tballoonform(std::string name, tballoontext& text, int scope);
    ~tballoonform() override;

    int Scope() const { return scope_; }
    tballoontext& Text() { return text_; }

    // Shown without activation. HideBalloon fades a copy out in the balloon's shadow window as
    // it hides; HideAtOnce just hides (a change of image or of balloon folder, HideAll).
    void ShowBalloon();
    void HideBalloon();
    void HideAtOnce();
    // Scrolls the text layer: nothing unless scrolled and the offset differs; clamped to the
    // limit of the balloon. A quick section repaints at its end instead (`repaint` off).
    void ScrollTo(int offset, bool repaint = true);
    int MaxScroll();
    // Switches to image n (see ChooseBalloonImage) and reads its layout keys; -1 forces image 0.
    virtual void SelectBalloonImage(int n) = 0;
    void LoadBalloonImage(tsurface& surface) override;
    // A balloon's store holds no shell surfaces: the surface host loads those.
    void LoadSurfaceImage(int) override {}
    // The window region := a copy of the current image's region.
    void ApplyRegion();
    // The balloon folder, with its trailing "\".
    std::string BalloonDir() const;
    // Composes the picture into the work bitmap (the paint without the copy to the window).
    void Compose();
    // Composes and copies to the window now when it is visible.
    void Repaint();
    TBitmap& WorkBitmap() { return work_; }

    // The inserted picture ("\_b"), or none.
    void SetPicture(const std::string& path, const std::string& xfield, const std::string& yfield);
    void ClearPicture();

    std::string balloonname = "default";
    bool loaded = false;
    std::array<std::unique_ptr<tsurface>, ImageCount> images;
    int currentimage = 0;
    int scrolloffset = 0;
    bool scrolled = false;
    RECT uparrow{0, 0, 0, 0}, downarrow{0, 0, 0, 0};
    bool haschoices = false;
    int highlighted = -1;
    tballoonlayout balloonlayout;
    bool haspicture = false;
    int picturex = 0, picturey = 0;
    TBitmap picture, picturemask;

    tsurface* Image(int n) const { return n >= 0 && n < ImageCount ? images[size_t(n)].get() : nullptr; }
    bool Registered(int n) const { return Image(n) != nullptr; }
    int Image0Height() const;
    int Image0Width() const;

protected:
    void Layout() override;
    void CreateParams(TCreateParams& params) override;
    void FormCloseQuery(bool& canclose) override { canclose = false; }
    void FormPaint(TCanvas& canvas) override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    // The highlight follows the mouse over the choices of this balloon.
    void FormMouseMove(TShiftState shift, int x, int y) override;
    // A left click: a scroll arrow scrolls, anywhere else the click goes by the player's state.
    void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseWheel(int keys, int delta, int screenx, int screeny) override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The first balloon, whose arrows and colours both use.
    virtual Tmessageform& First() = 0;
    // Registers the images `prefix` + n + ".png" of the folder, sizes the text layers
    // (`layerfactor` times image 0's height) and the window, and sets the cursor.
    void RegisterImages(const std::string& prefix, int layerfactor, const std::string& cursorname);
    // Reads the layout of the current image from its layout file over "descript.txt".
    tballoonlayout ReadLayout(const tballoonlayout* first);
    // Applies the image n: client size, work bitmap, layout, region, visibility.
    void ApplyImage(int n, const tballoonlayout* first);
    void ComputeArrows();
    // A click on a scroll arrow scrolls one step; true when the click hit an arrow.
    bool ScrollByArrow(int x, int y);
    // A click in this balloon by the player's state: idle hides the balloons, a click wait goes on
    // playing, a choice wait chooses the choice of this balloon under the point.
    void HandleClick(int x, int y);
    void DrawArrows(HDC dc, bool testdisplay, int downlimit);
    void DrawHighlight(HDC dc);
    void DrawTextArea(HDC dc);

    tballoontext& text_;
    int scope_;
    std::string prefix_;
    int layerfactor_ = 5;
    TBitmap work_;
    // The balloon folder's own cursor; none for the system's arrow.
    tcursorhandle cursor_;
};

class Tmessageformu;

class Tmessageform final : public tballoonform {
public:
    explicit Tmessageform(tballoontext& text);
    ~Tmessageform() override;

    void SetSecond(Tmessageformu* second) { second_ = second; }
    Tmessageformu* Second() const { return second_; }

    // (Re)loads the balloon folder for both balloons.
    void LoadBalloon();
    // Has the pictures that the first LoadBalloon of a window made now reads (the markers and
    // the first image of both balloons, of the balloon its profile names) decoded on worker
    // threads meanwhile; the profile is read there too.
    static void PrefetchPictures(const std::string& programfolder);
    void SelectBalloonImage(int n) override;
    void ProfileLoaded() override;
    void SaveProfile() override;

    tballoondescription description;
    bool clickmarker = false;
    bool blink = true;
    int phase = 0;
    std::string markertext;
    bool testdisplay = false;
    int progresscurrent = -1, progresstotal = -1;
    TBitmap arrowimage[2], arrowmask[2];
    TBitmap onlineimage, onlinemask, sstpimage, sstpmask;
    TTimer* waitforcursortimer = nullptr;

    // The marker text of the paint: a highlighted link, the sender mark, the test display's.
    std::string MarkerText() const;
    void waitforcursortimerTimer();
    // The markers' part of the paint (marker text, network bar, highlight, counter, test display).
    void ComposeMarkers(HDC dc);

protected:
    void Layout() override;
    void Loaded() override;
    void FormCreate() override;
    // The break of an SSTP script's choice.
    void FormDblClick() override;
    Tmessageform& First() override { return *this; }

private:
    void LoadMarkers();

    Tmessageformu* second_ = nullptr;
};

class Tmessageformu final : public tballoonform {
public:
    Tmessageformu(tballoontext& text, Tmessageform& first);
    ~Tmessageformu() override;

    // Loads the images of the folder the first balloon names (`balloonname`, set by it).
    void LoadBalloon(const std::string& cursorname);
    void SelectBalloonImage(int n) override;

protected:
    void FormCreate() override;
    Tmessageform& First() override { return first_; }

private:
    Tmessageform& first_;
};
