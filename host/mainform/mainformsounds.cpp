/*
 * Plays the script's own sound file for the stage and keeps track of whether it still plays.
 * PlayScriptSound starts a tplay thread on a file under the master folder and sets soundplaying.
 * SoundPlaying and the animation tick both call EndFinishedSound, which ends and frees the thread
 * once it has stopped and then clears the flag. Stop does the same whether or not the thread still
 * plays. MciNotify passes the window's notices to the thread.
 */
#include "host/mainform/mainformsounds.h"

#include "foundation/filehelpers.h"
#include "foundation/soundthread.h"
#include "foundation/texthelpers.h"
#include "host/mainform/_mainform.h"

tmainformsounds::tmainformsounds(Tmainform& form) : form_(form) {}

tmainformsounds::~tmainformsounds() = default;

void tmainformsounds::PlayScriptSound(const std::string& file)
{
    const std::string path = form_.MasterDir() + file;
    // At most one script sound plays at a time, and a second request is not queued.
    if (SoundPlaying() || !IsExistingFile(path))
        return;
    soundplaying = true;
    soundthread.reset(new tplay());
    soundthread->OwnerWindow = form_.Handle();
    soundthread->SoundPath = path;
    soundthread->Start();
}

bool tmainformsounds::SoundPlaying()
{
    // The animation tick ends a finished thread; without a running animation timer the question
    // itself must, or "\\_V" would wait for ever.
    EndFinishedSound();
    return soundplaying;
}

void tmainformsounds::EndFinishedSound()
{
    // Nothing is done while idle or while the thread still plays. A flag that is set with no
    // thread behind it is simply cleared.
    if (!soundplaying || (soundthread && soundthread->Playing()))
        return;
    if (soundthread)
        EndSoundThread(soundthread);
    soundplaying = false;
}

void tmainformsounds::MciNotify(WPARAM notice)
{
    if (soundthread)
        soundthread->MciNotify(notice);
}

void tmainformsounds::Stop()
{
    if (soundthread)
        EndSoundThread(soundthread);
    soundplaying = false;
}

void tmainformsounds::PlaySoundFiles(const std::string& files)
{
    if (files == "beep") {
        ::PlaySoundFiles(files);
        return;
    }
    // Every part is a name in the master folder.
    tstringlistex parts;
    SplitByChar(files, '+', parts);
    std::string joined;
    for (int i = 0; i < parts.Count(); ++i)
        joined += (i > 0 ? "+" : "") + form_.MasterDir() + parts[i];
    ::PlaySoundFiles(joined);
}
