// The main window's ghost site as the program gives it: the windows the ghost manager works with
// besides the characters (the two balloons), the start-up it runs again, the other hosts and the
// system's browser. The main window makes one for itself; tests may give it another.
#pragma once

#include "host/mainform/ghostsite.h"

#include <string>
#include <vector>

class Tmainform;

class tmainformghostsite final : public tghostsite {
public:
    explicit tmainformghostsite(Tmainform& form) : form_(form) {}

    // The balloon window has just loaded the balloon its own profile names; the ghost's first
    // choice, which follows at once, reads it all again only when it names another one.
    void BalloonLoadedFromProfile() { balloonfromprofile_ = true; }

    // The main window's ghost submenu.
    std::vector<tghostmenuitem> GhostMenu(Tmainform& form) override;
    // The main window's own start-up.
    void StartUp(Tmainform& form) override;
    void LoadBalloon(const std::string& balloonname) override;
    void SaveBalloonProfiles() override;
    void SetBalloonCaptions(const std::string& first, const std::string& second) override;
    void SetBalloonIcon(HICON icon) override;
    HWND BalloonWindow(int side) override;
    // The balloon's current balloon image (the picture without its text), loaded when needed.
    HDC BalloonPicture(int side) override;
    // The second balloon's own wheel and scroll steps.
    void SecondBalloonWheel(int keys, int delta, int screenx, int screeny) override;
    void ScrollSecondBalloon(int lines) override;
    void TellPeersGhostNames(Tmainform& form) override;
    void OpenAddress(const std::string& address) override;
    // The program's random source.
    int RandomBelow(int n) override;

private:
    Tmainform& form_;
    bool balloonfromprofile_ = false;

    // The balloon folder the balloon window takes for the name (as its LoadBalloon does).
    std::string BalloonFolderName(const std::string& name) const;
};
