// The status overlay: a small black window near the top-left of the work area showing the last
// progress lines of the host in green; it shows itself without taking the focus and fades away
// by itself.
#pragma once

#include "host/windows/greenoverlay.h"

#include "classlib/bitmap.h"
#include "foundation/tstringlistex.h"

#include <cstdint>
#include <functional>
#include <string>

class TTimer;

// How many lines fit a work area of the given height (top to bottom of the window's monitor);
// never fewer than one, so that trimming to it always ends.
int32_t StateLineCapacity(int workbottom, int worktop, bool layeredavailable);
// The client height of an overlay of that capacity.
inline int StateClientHeight(int32_t capacity) { return capacity * 12 + 8; }

class Tstateform : public tgreenoverlay {
public:
    Tstateform();
    ~Tstateform() override;

    // Append a line / replace the last one (appended when there is none) / replace the last
    // line when it holds the tag, else append; each then shows the window.
    void AddLine(const std::string& text);
    void ReplaceLastLine(const std::string& text);
    void AddOrReplaceLine(const std::string& text, const std::string& tag);

    // The setting "statevisible": while it is off, lines are kept but nothing is shown.
    std::function<bool()> StateVisible;
    // The load overlay, when it exists, repaints with this window.
    std::function<void()> RepaintLoadOverlay;

    const tstringlistex& Lines() const { return lines_; }
    int32_t LineCapacity() const { return linecapacity_; }
    TTimer& killmyselftimer() { return *killmyselftimer_; }
    TTimer& fadeouttimer() { return *fadeouttimer_; }

    // The timers' handlers (also run by a click on the window).
    void killmyselftimerTimer();
    void fadeouttimerTimer();
    // Draws the lines into the drawing picture (trimming them to the capacity first).
    void DrawLines();
    TBitmap& DrawingPicture() { return drawing_; }

protected:
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    // `replacing`: the change only replaced the last line. Such a change right after a painting
    // (within a frame of the display) is painted with the next line or when the messages are
    // handled: the start replaces a stage's line and adds the next one within a millisecond.
    void ShowLines(bool replacing = false);

    tstringlistex lines_;
    int32_t linecapacity_ = 11;
    TBitmap drawing_;
    TTimer* killmyselftimer_ = nullptr;
    TTimer* fadeouttimer_ = nullptr;
    uint32_t lastpaint_ = 0;
    bool painted_ = false;
};

// True when the system offers layered windows.
bool LayeredWindowsAvailable();
