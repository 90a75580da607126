// The main window's tool windows: the status overlay's lines, the banner of the menu hints, the
// load overlay with its counter threads, the AI state window, the inspector with the collision
// display and the usage-rate window. Each window is owned by the application; this role holds
// where they are and cuts their hooks back into the host when the main window ends.
#pragma once

#include <string>

class Tmainform;
class Tstateform;
class Tcpuloadform;
class Tbannerform;
class Tinspectorform;
class Taistateform;
class tpdhthread;
struct tloadsources;

class tmainformtoolwindows {
public:
    explicit tmainformtoolwindows(Tmainform& form) : form_(form) {}

    // The status overlay (owned by the application) and the lines the host's modules report.
    void AttachStateForm(Tstateform* form);
    Tstateform* stateform() const { return stateform_; }
    void AddStatusLine(const std::string& text);
    void ReplaceStatusLine(const std::string& text);

    // The load overlay, made by program main when the counter library exists (owned by the
    // application); joined to the status overlay, which repaints it with itself.
    Tcpuloadform* cpuloadform = nullptr;
    void AttachLoadForm(Tcpuloadform* form);
    // The counter library exists (looked at when the window is made), and the three counter
    // threads the load overlay shows.
    bool pdhavailable = false;
    tpdhthread* cputhread = nullptr;
    tpdhthread* idlethread = nullptr;
    tpdhthread* memorythread = nullptr;
    // The counter threads start with the counter library only (once); each is stopped and waited
    // for at the window's end.
    void StartCounterThreads();
    void StopCounterThreads();
    // The load overlay's numbers: the counter threads and "statevisible".
    tloadsources LoadSources();

    // The banner window of the menu hints, while one shows (owned by the application).
    Tbannerform* bannerform = nullptr;
    // The application's hint handler: the highlighted menu item's picture in the banner window.
    void ApplicationHint();
    void InstallHintHandler();

    // The inspector window while it exists (owned by the application).
    Tinspectorform* inspector = nullptr;
    void debugwindowbuttonClick();
    void collisionvisiblebuttonClick();
    // The mouse handlers' feed of the inspector (nothing while there is none).
    void InspectPosition(int x, int y);
    void InspectEvent(const std::string& event);

    // Set while the AI state window exists (from before it is made).
    bool aistateopen = false;
    Taistateform* aistateform = nullptr;
    void aigraphbuttonClick();

    // The usage-rate window (host/mainform/mainformrealize.cpp): this host's use, or every
    // running host's. A usage-rate window is open; the window clears it when it goes.
    void realizeratetotalbuttonClick();
    void realizeratesinglebuttonClick();
    bool realizeformopen = false;

    // Frees the tool windows and the main window's hooks in them (the window's end).
    void ReleaseToolWindows();

private:
    Tstateform* stateform_ = nullptr;

    Tmainform& form_;
};
