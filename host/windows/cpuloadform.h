// The load overlay: a small black window at the top-right of the work area showing, in green,
// the host's own processor time, the system's load and the host's working set, refreshed every
// half second from the counter threads.
#pragma once

#include "host/windows/greenoverlay.h"

#include "classlib/bitmap.h"

#include <array>
#include <functional>
#include <string>

class TTimer;

// Where the overlay's numbers come from (program main joins them to the counter threads).
struct tloadsources {
    // The counter library is there; without it nothing is drawn.
    std::function<bool()> available;
    std::function<double()> own, idle, workingset;
    // The setting "statevisible".
    std::function<bool()> visible;
    // 0..n-1 (the jitter's draws); unset: the host's random source.
    std::function<int(int)> randombelow;
};

class Tcpuloadform : public tgreenoverlay {
public:
    explicit Tcpuloadform(tloadsources sources = tloadsources());
    ~Tcpuloadform() override;

    TTimer& timer() { return *timer_; }
    void timerTimer();
    // Draws the three lines into the drawing picture; false when there is nothing to draw
    // (no counter library).
    bool DrawLines();
    TBitmap& DrawingPicture() { return drawing_; }
    // The lines drawn last.
    const std::array<std::string, 3>& Lines() const { return lines_; }
    // Draws and shows the numbers now (the status overlay repaints it with itself).
    void Repaint();
    // Called when the window is destroyed.
    std::function<void()> OnGone;

    void SetDefaultPosition() override;

protected:
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    void FormMouseMove(TShiftState shift, int x, int y) override;

private:
    tloadsources sources_;
    TBitmap picture_;
    TBitmap drawing_;
    std::array<std::string, 3> lines_;
    TTimer* timer_ = nullptr;
};
