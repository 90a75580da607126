/*
 * Plays one wave sound on a worker thread, and short sounds for the caller, always through the
 * replaceable tsoundplayer. Execute prefers the ".ddw" form of SoundPath to the ".wav" form, turns
 * a ".ddw" into a plain temporary copy, then opens and plays it. It then waits until terminated,
 * closes the device and deletes the copy. The owner window passes its notices to MciNotify, which
 * clears playing_; each failed start clears it as well. Trace lines from both threads pass through
 * one lock to the installed trace or to the debug log.
 */
#include "soundthread.h"

#include <mmsystem.h>

#include "foundation/datafilescramble.h"
#include "foundation/filehelpers.h"
#include "core/stream.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tstringlistex.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// Cuts off the text ExtractFileExt gives for the path and appends ext, so "snd\a.wav" becomes
// "snd\a.ddw"; when that text is empty, ext is simply appended.
std::string ReplaceExtension(const std::string& path, const std::string& ext)
{
    const std::string current = ExtractFileExt(path);
    return path.substr(0, path.size() - current.size()) + ext;
}

std::string ReadWholeFile(const std::string& path)
{
    TFileStream file(path, TFileStream::OpenRead);
    return file.ReadRest();
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    TFileStream file(path, TFileStream::Create);
    file.WriteBuffer(bytes.data(), bytes.size());
}

// The system makes the file, so the name is already taken on disk when it is returned; an empty
// name is turned into an exception, which Execute catches.
std::string MakeTemporaryFile()
{
    const std::string name = TempFileName();
    if (name.empty())
        throw std::runtime_error("no temporary file");
    return name;
}

// A ".ddw" sound is a wave file in the legacy scrambled form of the ".ddt" data files.
std::string UnscrambleSound(std::string bytes)
{
    // `bytes` was taken by value, so the caller's buffer is untouched; the scramble runs in place
    // on this copy.
    datafilescramble::LegacyScramble(bytes, datafilescramble::DdtFactor);
    return bytes;
}

class tsystemsoundplayer : public tsoundplayer {
public:
    DWORD Open(const std::string& path, HWND notify, UINT& device) override
    {
        MCI_OPEN_PARMSA params = {};
        params.dwCallback = reinterpret_cast<DWORD_PTR>(notify);
        params.lpstrDeviceType = "WaveAudio";
        params.lpstrElementName = path.c_str();
        // Asks for a notice to the window when the open completes, which is the first success
        // notice MciNotify counts; `device` stays 0 when the open fails, so no stale id is kept.
        const DWORD code = mciSendCommandA(0, MCI_OPEN, MCI_NOTIFY | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                                           reinterpret_cast<DWORD_PTR>(&params));
        device = code == 0 ? params.wDeviceID : 0;
        return code;
    }
    DWORD Play(UINT device, HWND notify) override
    {
        MCI_PLAY_PARMS params = {};
        params.dwCallback = reinterpret_cast<DWORD_PTR>(notify);
        params.dwFrom = 0;
        // MCI_FROM with dwFrom 0 starts at the beginning; the notice that comes when playing
        // finishes is the second one MciNotify counts.
        return mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY | MCI_FROM, reinterpret_cast<DWORD_PTR>(&params));
    }
    DWORD Close(UINT device) override
    {
        MCI_GENERIC_PARMS params = {};
        return mciSendCommandA(device, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&params));
    }
    void Beep() override { MessageBeep(MB_OK); }
    bool PlaySync(const std::string& path) override
    {
        // SND_NOSTOP makes the call fail rather than cut off a sound already playing;
        // SND_NODEFAULT keeps the system from playing its default sound in place of a missing
        // file.
        return sndPlaySoundA(path.c_str(), SND_SYNC | SND_NOSTOP | SND_NODEFAULT) != FALSE;
    }
    bool PlayAsync(const std::string& path) override
    {
        return sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NOSTOP | SND_NODEFAULT) != FALSE;
    }
};

tsystemsoundplayer systemplayer;
// Null means systemplayer; it is atomic because the sound thread reads it while another thread may
// install a player.
std::atomic<tsoundplayer*> installedplayer{nullptr};

std::mutex tracelock;
tsoundtrace& Trace()
{
    // A function-local static, built on first use; every access goes through tracelock.
    static tsoundtrace trace;
    return trace;
}

}  // namespace

tsoundplayer& SoundPlayer()
{
    tsoundplayer* p = installedplayer.load();
    return p ? *p : systemplayer;
}

void SetSoundPlayer(tsoundplayer* player)
{
    installedplayer.store(player);
}

void SetSoundTrace(tsoundtrace trace)
{
    std::lock_guard<std::mutex> lock(tracelock);
    Trace() = std::move(trace);
}

void WriteSoundTrace(const std::string& line)
{
    // The GUI thread and the sound thread both write; one line at a time.
    std::lock_guard<std::mutex> lock(tracelock);
    try {
        if (Trace())
            Trace()(line);
        else
            WriteTextFile(LogFolder() + "debug.txt", line, "a");
    } catch (...) {
        // The trace is a diagnostic aid: a log that cannot be written never stops a sound.
    }
}

tplay::tplay()
{
    WriteSoundTrace("construct");
}

tplay::~tplay()
{
    // The thread is stopped and waited for before its temporary file is deleted, so the copy is
    // not removed while still in use; DeleteTemporary also covers a thread whose Execute never
    // ran.
    StopAndWait();
    DeleteTemporary();
    WriteSoundTrace("destruct");
}

std::string tplay::TemporaryFile() const
{
    std::lock_guard<std::mutex> lock(temporarylock_);
    return temporary_;
}

void tplay::DeleteTemporary()
{
    std::lock_guard<std::mutex> lock(temporarylock_);
    if (!temporary_.empty()) {
        DeleteFileA(temporary_.c_str());
        temporary_.clear();
    }
}

void tplay::MciNotify(WPARAM notice)
{
    if (notice == MCI_NOTIFY_SUCCESSFUL) {
        // fetch_add returns the count before this notice: the open's notice makes it 1, and the
        // end of playing makes it 2, which clears playing_.
        if (notices_.fetch_add(1) + 1 >= 2)
            playing_.store(false);
    } else if (notice == MCI_NOTIFY_FAILURE || notice == MCI_NOTIFY_ABORTED) {
        // A sound that fails or is cut off while playing sends no second success notice.
        playing_.store(false);
    }
}

void tplay::Play(const std::string& path)
{
    // Reset before the open, so the open's notice is counted as the first of this sound.
    notices_.store(0);
    tsoundplayer& player = SoundPlayer();
    WriteSoundTrace("opening");
    UINT device = 0;
    const DWORD opened = player.Open(path, OwnerWindow, device);
    device_ = device;
    opened_ = opened == 0;
    WriteSoundTrace("opened : " + std::to_string(opened));
    WriteSoundTrace("playing");
    const DWORD played = player.Play(device_, OwnerWindow);
    // On a failed play the device is closed only when it was opened; Execute then sees opened_
    // false and does not close it again.
    if (played != 0) {
        if (opened_)
            player.Close(device_);
        opened_ = false;
        playing_.store(false);
        DeleteTemporary();
        WriteSoundTrace("failure");
    }
    WriteSoundTrace("played : " + std::to_string(played));
}

void tplay::Execute()
{
    try {
        const std::string ddw = ReplaceExtension(SoundPath, ".ddw");
        const std::string wav = ReplaceExtension(SoundPath, ".wav");
        if (IsExistingFile(ddw)) {
            // The scrambled variant whose existence was tested is the one read.
            const std::string plain = UnscrambleSound(ReadWholeFile(ddw));
            const std::string temporary = MakeTemporaryFile();
            {
                std::lock_guard<std::mutex> lock(temporarylock_);
                // Recorded under the lock before the file is written, so TemporaryFile and
                // DeleteTemporary see the copy even if writing throws.
                temporary_ = temporary;
            }
            WriteWholeFile(temporary, plain);
            Play(temporary);
        } else if (IsExistingFile(wav)) {
            Play(wav);
        } else {
            // Nothing to play: the owner must not wait for an end that never comes.
            playing_.store(false);
            WriteSoundTrace("failure");
        }
    } catch (...) {
        playing_.store(false);
        WriteSoundTrace("except");
    }
    // The device stays open while the sound plays; the loop ends only when SleepOrTerminate
    // reports true, checked in steps of 1000 ms.
    while (!SleepOrTerminate(1000)) {
    }
    WriteSoundTrace("closing");
    if (opened_) {
        const DWORD closed = SoundPlayer().Close(device_);
        opened_ = false;
        if (closed != 0)
            WriteSoundTrace("failure to close: " + std::to_string(closed));
        else
            WriteSoundTrace("closed");
    } else {
        WriteSoundTrace("closed");
    }
    // The temporary copy is removed only after the device that read it has been closed.
    DeleteTemporary();
}

void EndSoundThread(std::unique_ptr<tplay>& thread)
{
    if (!thread)
        return;
    WriteSoundTrace("terminating thread");
    // Terminate alone does not wait; WaitFor returns after Execute has closed its device, and only
    // then is the object freed.
    thread->Terminate();
    thread->WaitFor();
    WriteSoundTrace("terminated thread");
    thread.reset();
}

bool PlaySoundFiles(const std::string& name, unsigned retrylimitms)
{
    tsoundplayer& player = SoundPlayer();
    if (name == "beep") {
        player.Beep();
        return true;
    }
    if (name.find('+') != std::string::npos) {
        bool result = false;
        tstringlistex parts;
        SplitByChar(name, '+', parts);
        // Every existing part is played to its end in order, and the result is overwritten each
        // time, so "a+b" with both present returns b's result.
        for (int32_t i = 0; i < parts.Count(); ++i) {
            if (IsExistingFile(parts[i]))
                result = player.PlaySync(parts[i]);
        }
        return result;
    }
    if (!IsExistingFile(name))
        return false;
    // The system may be busy with another sound for a moment; a file it never takes (no device,
    // a broken file) must not hold the caller for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(retrylimitms);
    // PlayAsync fails while the system will not take the sound (SND_NOSTOP); it is retried every
    // millisecond until the deadline, so a retrylimitms of 0 allows one try.
    while (!player.PlayAsync(name)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Sleep(1);
    }
    return true;
}
