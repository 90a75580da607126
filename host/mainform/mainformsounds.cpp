// The main window's sounds: the script's sound file played on a thread of its own ("\_v"), and
// the short sounds of "\8".
#include "host/mainform/_mainform.h"

#include "foundation/filehelpers.h"
#include "foundation/soundthread.h"
#include "foundation/texthelpers.h"

void Tmainform::PlayScriptSound(const std::string& file)
{
    const std::string path = MasterDir() + file;
    if (SoundPlaying() || !IsExistingFile(path))
        return;
    soundplaying = true;
    soundthread.reset(new tplay());
    soundthread->OwnerWindow = Handle();
    soundthread->SoundPath = path;
    soundthread->Start();
}

bool Tmainform::SoundPlaying()
{
    // The animation tick ends a finished thread; without a running animation timer the question
    // itself must, or "\\_V" would wait for ever.
    EndFinishedSound();
    return soundplaying;
}

void Tmainform::EndFinishedSound()
{
    if (!soundplaying || (soundthread && soundthread->Playing()))
        return;
    if (soundthread)
        EndSoundThread(soundthread);
    soundplaying = false;
}

void Tmainform::PlaySoundFiles(const std::string& files)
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
        joined += (i > 0 ? "+" : "") + MasterDir() + parts[i];
    ::PlaySoundFiles(joined);
}
