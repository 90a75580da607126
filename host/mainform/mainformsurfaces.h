// The main window as the surfaces see it: its window is the first character's, its settings give
// the bottom line and the move rule, its modules answer the restore-face talk.
#pragma once

#include "host/characters/surfacehost.h"

class Tmainform;

class tmainformsurfacesite : public tsurfacesite {
public:
    explicit tmainformsurfacesite(Tmainform& form) : form_(form) {}

    HWND CharacterWindow(int character) override;
    void ShadowFadeOut(int character, int surface) override;
    // A balloon below a character that uncovered it is painted by the balloon itself.
    bool PaintBalloonWindow(HWND window) override;
    bool IsShadowWindow(HWND window) override;
    void PlaceBalloon(int character) override;
    void AddStatusLine(const std::string& text) override;
    void ReplaceStatusLine(const std::string& text) override;
    void DebugLine(const std::string& text) override;
    int RandomBelow(int n) override;
    int DesktopBottom() override;
    bool AgainstMove() override;
    int ScreenArea() override;
    int WorkAreaBottomOf(HWND window) override;
    bool RestoreFaceHeld() override;
    void DownloadBanners() override;
    std::string RaiseEvent(const std::string& event, const std::vector<std::string>& references) override;
    void PlayScript(const std::string& script) override;

private:
    Tmainform& form_;
};
