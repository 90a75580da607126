// The main window as the surfaces see it: its window is the first character's, its settings give
// the bottom line and the move rule, its modules answer the restore-face talk.
#pragma once

#include "host/surfacehost.h"

class Tmainform;

class tmainformsurfacesite : public tsurfacesite {
public:
    explicit tmainformsurfacesite(Tmainform& form) : form_(form) {}

    HWND CharacterWindow(int character) override;
    void AddStatusLine(const std::string& text) override;
    void ReplaceStatusLine(const std::string& text) override;
    void DebugLine(const std::string& text) override;
    int RandomBelow(int n) override;
    int DesktopBottom() override;
    bool AgainstMove() override;
    int ScreenArea() override;
    bool RestoreFaceHeld() override;
    std::string SendShioriRequest(const std::string& request) override;
    void PlayScript(const std::string& script) override;

private:
    Tmainform& form_;
};
