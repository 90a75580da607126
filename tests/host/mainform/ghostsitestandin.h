#pragma once
// A ghost site for the tests of the real main window: every hook a test does not take over is
// answered by the program's own site of the window it is given to (nothing without a window).
#include "host/mainform/_mainform.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/mainformghostsite.h"

#include <string>
#include <vector>

namespace testing_support {

struct tghostsitestandin : tghostsite {
    // The window whose own site answers; set by the test when it hands this site over.
    Tmainform* form = nullptr;

    std::vector<tghostmenuitem> GhostMenu(Tmainform& m) override { return m.OwnGhostSite().GhostMenu(m); }
    void StartUp(Tmainform& m) override { m.OwnGhostSite().StartUp(m); }
    void LoadBalloon(const std::string& name) override
    {
        if (form)
            form->OwnGhostSite().LoadBalloon(name);
    }
    void SaveBalloonProfiles() override
    {
        if (form)
            form->OwnGhostSite().SaveBalloonProfiles();
    }
    void SetBalloonCaptions(const std::string& first, const std::string& second) override
    {
        if (form)
            form->OwnGhostSite().SetBalloonCaptions(first, second);
    }
    void SetBalloonIcon(HICON icon) override
    {
        if (form)
            form->OwnGhostSite().SetBalloonIcon(icon);
    }
    HWND BalloonWindow(int side) override { return form ? form->OwnGhostSite().BalloonWindow(side) : nullptr; }
    HDC BalloonPicture(int side) override { return form ? form->OwnGhostSite().BalloonPicture(side) : nullptr; }
    void SecondBalloonWheel(int keys, int delta, int screenx, int screeny) override
    {
        if (form)
            form->OwnGhostSite().SecondBalloonWheel(keys, delta, screenx, screeny);
    }
    void ScrollSecondBalloon(int lines) override
    {
        if (form)
            form->OwnGhostSite().ScrollSecondBalloon(lines);
    }
    void TellPeersGhostNames(Tmainform& m) override { m.OwnGhostSite().TellPeersGhostNames(m); }
    // Nothing is opened unless a test says so.
    void OpenAddress(const std::string&) override {}
    int RandomBelow(int n) override { return form ? form->OwnGhostSite().RandomBelow(n) : 0; }
};

}  // namespace testing_support
