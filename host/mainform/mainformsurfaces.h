// The main window as the surfaces see it: its window is the first character's, its settings give
// the bottom line and the move rule, its modules answer the restore-face talk.
#pragma once

#include "host/ghosts/ghosttalk.h"
#include "balloonscript/scriptstage.h"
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

// The main window's characters on the script's stage: surfaces by number or alias, hiding,
// animations. The second character's window and the window walks arrive with the ghosts.
class tmainformcharacters final : public tstagecharacters {
public:
    explicit tmainformcharacters(Tmainform& form) : form_(form) {}

    void ShowScopeWindows(int scope) override;
    bool SurfaceAlias(int scope, const std::string& name, std::vector<std::string>& alternatives) override;
    // A script's surface tag: a change of kind 3, then a hidden character is shown through its
    // fade.
    void ChangeSurface(int scope, int surface) override;
    // Hidden through the character's fade.
    void HideCharacter(int scope) override;
    int CurrentSurface(int scope) override;
    void StartAnimation(int scope, int animation) override;
    // "\5" and "\4" between the two characters' windows.
    void WalkUp(int scope) override;
    void StepAway(int scope) override;
    // The talk to another ghost, then the "yen-e" animations of the character who spoke last.
    void EndOfScript() override;

private:
    HWND Window(int scope);
    void Walk(int scope, bool walk_up);
    // An answer's "To" is taken with the script it played; it waits here until its ghost runs.
    void TellOtherGhost();
    tghosttalk talk_;

    Tmainform& form_;
};
