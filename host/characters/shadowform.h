// A shadow window: a copy of a character's or balloon's old picture that fades out just behind
// the window (or above everything) while the window already shows its new picture or is gone.
#pragma once

#include "host/windows/advancedform.h"
#include "host/windows/stateform.h"

class TTimer;

class Tshadowform : public tadvancedform {
public:
    Tshadowform();
    ~Tshadowform() override;

    // The picture it shows.
    TBitmap picture;
    TTimer* fadeouttimer = nullptr;
    // Its window has been put above it on the screen once (see the fades' ShadowFadeOut).
    bool behindonscreen = false;

    void fadeouttimerTimer();

protected:
    void Layout() override;
    void FormCreate() override;
    void FormPaint(TCanvas& canvas) override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};
