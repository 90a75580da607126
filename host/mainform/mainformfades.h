// Showing and hiding the characters and balloons with fades: the four shadow windows, the main
// window's own fade in and out, and the waits before a change of ghost or shell.
#pragma once

#include <array>

class Tmainform;
class Tshadowform;
class TTimer;
class tadvancedform;

class tmainformfades {
public:
    explicit tmainformfades(Tmainform& form) : form_(form) {}

    // The main window's fade timers, owned by the window (made in its layout).
    void MakeTimers();
    TTimer* fadeintimer = nullptr;
    TTimer* fadeouttimer = nullptr;
    // The shadow windows of the two characters and the two balloons, each made at its first fade.
    std::array<Tshadowform*, 4> shadowforms{};
    // The shadow window of a selector 0 to 3, made when missing.
    Tshadowform& ShadowWindow(int selector);
    // Makes the second character's window (once).
    void CreateCharacterWindows();
    void ShadowFadeOut(int selector, int surface);
    void ShowWithFade(tadvancedform& window);
    void HideSakura();
    void HideAll();
    void WaitAllHidden();
    void fadeintimerTimer();
    void fadeouttimerTimer();
    // Layered windows exist and "fademethod" asks for fading.
    bool Fading() const;

private:
    // The main window's fade timers run its fade handlers.
    void WireTimers();

    Tmainform& form_;
};
