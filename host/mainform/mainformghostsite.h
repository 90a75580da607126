// The main window's ghost site as the program gives it: the windows the ghost manager works with
// besides the characters, the two balloons.
#pragma once

#include "host/mainform/ghostmanager.h"

#include <string>

class Tmainform;

class tmainformghostsite final : public tghostsite {
public:
    explicit tmainformghostsite(Tmainform& form) : form_(form) {}

    // The balloon window has just loaded the balloon its own profile names; the ghost's first
    // choice, which follows at once, reads it all again only when it names another one.
    void BalloonLoadedFromProfile() { balloonfromprofile_ = true; }

    void LoadBalloon(const std::string& balloonname) override;
    void SaveBalloonProfiles() override;
    void SetBalloonCaptions(const std::string& first, const std::string& second) override;
    HWND BalloonWindow(int side) override;
    // The balloon's current balloon image (the picture without its text), loaded when needed.
    HDC BalloonPicture(int side) override;

private:
    Tmainform& form_;
    bool balloonfromprofile_ = false;

    // The balloon folder the balloon window takes for the name (as its LoadBalloon does).
    std::string BalloonFolderName(const std::string& name) const;
};
