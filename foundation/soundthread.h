// Sound playback: the sound thread `tplay` (one wave sound through the multimedia control
// interface, reporting to its owner window) and `PlaySoundFiles` for short sounds. Playback goes
// through the tsoundplayer seam.
//
// Ownership: the window that starts a tplay owns it. Once Playing() is off it calls Terminate,
// WaitFor and then frees the object; the thread never frees itself.
#pragma once

#include "classlib/thread.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class tsoundplayer {
public:
    virtual ~tsoundplayer() = default;
    // The multimedia control interface: results are its error codes (0 = success). Open and Play
    // ask for a completion notice to the window (MM_MCINOTIFY).
    virtual DWORD Open(const std::string& path, HWND notify, UINT& device) = 0;
    virtual DWORD Play(UINT device, HWND notify) = 0;
    virtual DWORD Close(UINT device) = 0;
    // Short sounds: the system's default beep; a file played to its end; a file started without
    // interrupting a sound of this process (false while the system does not accept it).
    virtual void Beep() = 0;
    virtual bool PlaySync(const std::string& path) = 0;
    virtual bool PlayAsync(const std::string& path) = 0;
};

// The player in use: the system's unless a test installed another (not owned; null restores).
tsoundplayer& SoundPlayer();
void SetSoundPlayer(tsoundplayer* player);

// Where the sound thread's trace lines go; the default appends them to "log\debug.txt".
using tsoundtrace = std::function<void(const std::string&)>;
void SetSoundTrace(tsoundtrace trace);
void WriteSoundTrace(const std::string& line);

class tplay : public TThread {
public:
    // Made not started, playing on; the caller sets OwnerWindow and SoundPath, then Start().
    tplay();
    ~tplay() override;

    HWND OwnerWindow = nullptr;
    std::string SoundPath;

    bool Playing() const { return playing_.load(); }
    // The owner window's MM_MCINOTIFY: the second successful notice (the first is the open's)
    // ends playing, and so does a failure or abort notice.
    void MciNotify(WPARAM notice);
    // The unscrambled copy of a ".ddw" sound while it plays; empty otherwise.
    std::string TemporaryFile() const;

protected:
    void Execute() override;

private:
    void Play(const std::string& path);
    void DeleteTemporary();

    std::atomic<bool> playing_{true};
    std::atomic<int> notices_{0};
    UINT device_ = 0;
    bool opened_ = false;
    mutable std::mutex temporarylock_;
    std::string temporary_;
};

// The owner's end of a sound thread once it no longer plays: tells it to stop, waits until it has
// closed its device, and frees it (traced as "terminating thread" and "terminated thread").
void EndSoundThread(std::unique_ptr<tplay>& thread);

// "beep": the default beep. "a+b+...": each existing part played to its end, the result that of the
// last one played (false when none existed). One existing file: started without interrupting a
// playing sound, retried every millisecond for at most retrylimitms; true once accepted.
bool PlaySoundFiles(const std::string& name, unsigned retrylimitms = 2000);
