// The main window's sounds on the script's stage: the script's sound file played on a thread of
// its own ("\_v"), and the short sounds of "\8".
#pragma once

#include "balloonscript/scriptstage.h"

#include <windows.h>

#include <memory>
#include <string>

class Tmainform;
class tplay;

class tmainformsounds final : public tstagesounds {
public:
    explicit tmainformsounds(Tmainform& form);
    ~tmainformsounds() override;

    // A file of the master folder played on a sound thread of its own; dropped when it does not
    // exist or another plays.
    void PlayScriptSound(const std::string& file) override;
    bool SoundPlaying() override;
    // Short sounds ("\8"): "beep", or names of the master folder joined by "+".
    void PlaySoundFiles(const std::string& files) override;
    // The animation tick's part of the sound: a finished sound thread is ended and freed.
    void EndFinishedSound();
    // The window's MM_MCINOTIFY, handed to the thread that plays.
    void MciNotify(WPARAM notice);
    // The window's end: the sound thread is ended, playing or not.
    void Stop();

    // The script's sound thread and whether it plays.
    bool soundplaying = false;
    std::unique_ptr<tplay> soundthread;

private:
    Tmainform& form_;
};
