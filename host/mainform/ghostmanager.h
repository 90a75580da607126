// What the ghost manager of the main window (host/mainform/mainformghosts.cpp) works with besides the main
// window: the menu items it is clicked with, and the windows and start-up stages that other parts
// of the host build. Every hook of the site has a default that behaves as the host does without
// that window; the parts that bring them give the main window a site of their own.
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

    // The items of the ghost menu in order; the checked one is the current ghost. The default
    // is the main window's ghost submenu.
    virtual std::vector<tghostmenuitem> GhostMenu(Tmainform& form);
    // The whole start-up again after a ghost change (the main window's StartUp by default).
    virtual void StartUp(Tmainform& form);
    // The first balloon window's balloon (by folder name) and the balloons' own profiles.
    virtual void LoadBalloon(const std::string& balloonname) { (void)balloonname; }
    virtual void SaveBalloonProfiles() {}
    virtual void SetBalloonCaptions(const std::string& first, const std::string& second)
    {
        (void)first; (void)second;
    }
    virtual void SetBalloonIcon(HICON icon) { (void)icon; }
    // The balloon window of a side (0 first, 1 second), null while there is none.
    virtual HWND BalloonWindow(int side) { (void)side; return nullptr; }
    // A device context holding the balloon's current picture, for its shadow (null when none).
    virtual HDC BalloonPicture(int side) { (void)side; return nullptr; }
    // The second balloon takes the wheel turned over the second character, and its scroll keys.
    virtual void SecondBalloonWheel(int keys, int delta, int screenx, int screeny)
    {
        (void)keys; (void)delta; (void)screenx; (void)screeny;
    }
    virtual void ScrollSecondBalloon(int lines) { (void)lines; }
    // The other running ghosts are told to tell their modules the ghost names again (the main
    // windows of hosts named in the shared memory "Sakura", this one left out).
    virtual void TellPeersGhostNames(Tmainform& form);
    // Opens an address with the system's default handler.
    virtual void OpenAddress(const std::string& address);
    // The random pick of the ghost change (the program's random source by default).
    virtual int RandomBelow(int n);
};

// A site address that may be opened: "http://" or "https://" and no control bytes or blanks.
bool IsOpenableSiteAddress(const std::string& address);
// The command line that starts the browser with the address as its one argument.
std::string BrowserCommandLine(const std::string& browser, const std::string& address);

// The ghost's cursor of both characters (null: the default cursor).
HCURSOR GhostCharacterCursor();
// WM_SETCURSOR over a character's picture: sets the ghost's cursor; true when it did.
bool SetGhostCursor(UINT message, LPARAM lparam);
