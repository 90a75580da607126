// The main window's characters on the script's stage: surfaces by number or alias, showing and
// hiding through the fades, animations, the window walks and the talk to another ghost.
#pragma once

#include "host/ghosts/ghosttalk.h"
#include "balloonscript/scriptstage.h"

#include <windows.h>

class Tmainform;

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
