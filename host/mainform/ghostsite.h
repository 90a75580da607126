// What the ghost manager of the main window (host/mainform/mainformghosts.cpp) works with besides the main
// window: the menu items it is clicked with, and the windows and start-up stages that other parts
// of the host build. Every hook is pure: the program's site (host/mainform/mainformghostsite.h)
// implements each one, so a hook it forgot fails to build instead of doing nothing. Tests stand
// in through tests/host/mainform/ghostsitestandin.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One clicked item of the ghost, shell, balloon or site menus.
struct tghostmenuitem {
    // Ghosts: the ghost's name below the program folder ("ghost\name"); shells and balloons:
    // the folder's name.
    std::string folder;
    std::string caption;
    bool checked = false;
    // Sites: the line of the list, and the list (0 recommended sites, 1 portal sites).
    int index = 0;
    int kind = 0;
};

class Tmainform;

class tghostsite {
public:
    virtual ~tghostsite() = default;

    // The items of the ghost menu in order; the checked one is the current ghost.
    virtual std::vector<tghostmenuitem> GhostMenu(Tmainform& form) = 0;
    // The whole start-up again after a ghost change.
    virtual void StartUp(Tmainform& form) = 0;
    // The first balloon window's balloon (by folder name) and the balloons' own profiles.
    virtual void LoadBalloon(const std::string& balloonname) = 0;
    virtual void SaveBalloonProfiles() = 0;
    virtual void SetBalloonCaptions(const std::string& first, const std::string& second) = 0;
    // The ghost's icon (or the program's) for both balloon windows.
    virtual void SetBalloonIcon(HICON icon) = 0;
    // The balloon window of a side (0 first, 1 second), null while there is none.
    virtual HWND BalloonWindow(int side) = 0;
    // A device context holding the balloon's current picture, for its shadow (null when none).
    virtual HDC BalloonPicture(int side) = 0;
    // The second balloon takes the wheel turned over the second character, and its scroll keys.
    virtual void SecondBalloonWheel(int keys, int delta, int screenx, int screeny) = 0;
    virtual void ScrollSecondBalloon(int lines) = 0;
    // The other running ghosts are told to tell their modules the ghost names again (the main
    // windows of hosts named in the shared memory "Sakura", this one left out).
    virtual void TellPeersGhostNames(Tmainform& form) = 0;
    // Opens an address with the system's default handler.
    virtual void OpenAddress(const std::string& address) = 0;
    // The random pick of the ghost change.
    virtual int RandomBelow(int n) = 0;
};

// Sends the "Sakura" message with wParam 4 to the main windows of the other hosts listed in the
// shared memory (live windows of the hosts' class only, this one left out).
void TellPeersGhostNames(HWND own);

// A site address that may be opened: "http://" or "https://" and no control bytes or blanks.
bool IsOpenableSiteAddress(const std::string& address);

// The ghost's cursor of both characters (null: the default cursor).
HCURSOR GhostCharacterCursor();
// WM_SETCURSOR over a character's picture: sets the ghost's cursor; true when it did.
bool SetGhostCursor(UINT message, LPARAM lparam);
