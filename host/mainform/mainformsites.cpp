/*
 * Implements three adapters through which the script player, the variable expander and the module
 * hosts reach the main window: tmainformstage, tmainformvariables and tmainformmodulesite. Each
 * holds only a reference to the Tmainform and has no state of its own. Most calls forward to the
 * form's fields, timers or helpers and read them at call time, so the results follow the form as
 * it changes. A few calls, such as the clock, the screen size and the random numbers, go to global
 * helpers instead. Where the form's shiori host, translator or installer may be absent, the
 * adapter returns an empty string or the input unchanged instead of calling through.
 */
#include "host/mainform/mainformsites.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "foundation/filehelpers.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "foundation/timerex.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/characters/surfacehost.h"
#include "host/ghosts/packageinstall.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/modules/ttranslator.h"

#include <windows.h>

uint32_t tmainformstage::ClockMs()
{
    // Waits of 50 ms ("\w1") need the 1 ms clock, not the tick count's 10 to 16 ms steps.
    return Clock().MultimediaMs();
}

bool tmainformstage::CtrlKeyDown()
{
    return KeyIsDown(VK_CONTROL);
}

void tmainformstage::PumpOnce()
{
    // Sleep(1) gives up the thread briefly before the queue is drained once, so a wait loop
    // calling this repeatedly does not spin a core while timers and input are still handled.
    Sleep(1);
    Application().ProcessMessages();
}

bool tmainformstage::Quitting()
{
    // Either flag ends a wait: termination already under way, or an exit that has been asked for
    // but not yet acted on.
    return Application().Terminated() || Application().ExitRequested();
}

void tmainformstage::StartStepTimer()
{
    form_.messagetimer2->Start();
}

void tmainformstage::StopStepTimer()
{
    form_.messagetimer2->Stop();
}

void tmainformstage::PostStepMessage()
{
    // PostMessageA only queues the message, so the step runs later on the window's own thread, not
    // on the caller's.
    PostMessageA(form_.Handle(), Tmainform::StepMessageId, 0, 0);
}

void tmainformstage::PostAnimationMessage()
{
    PostMessageA(form_.Handle(), Tmainform::AnimationMessageId, 0, 0);
}

void tmainformstage::SetCloseTimer(bool enabled, uint32_t interval_ms)
{
    // Disabling before the interval is set means the timer ends up running only when enabled is
    // true, whatever state it was in before; SetCloseTimer(false, n) leaves it stopped with
    // interval n.
    form_.closemessageboxtimer->SetEnabled(false);
    form_.closemessageboxtimer->SetInterval(interval_ms);
    form_.closemessageboxtimer->SetEnabled(enabled);
}

void tmainformstage::SetRestoreFaceTimer(bool enabled)
{
    form_.restorefacetimer->SetEnabled(enabled);
}

uint32_t tmainformstage::CloseMessageInterval()
{
    return static_cast<uint32_t>(form_.closemessageinterval);
}

bool tmainformstage::AutoClose()
{
    return form_.autoclose;
}

bool tmainformstage::ActivateOnTalk()
{
    return form_.activateontalk;
}

bool tmainformstage::TalkLogEnabled()
{
    return form_.talklog;
}

void tmainformstage::AppendTalkLog(const std::string& script)
{
    // The "a" mode appends, so each script is added after the earlier ones in talk.log in the
    // program folder.
    WriteTextFile(form_.ProgramFolder() + "talk.log", script, "a");
}

bool tmainformstage::HostWindowInForeground()
{
    // Any of the four: both characters and both balloons.
    const HWND foreground = GetForegroundWindow();
    if (!foreground)
        return false;
    // Each balloon form is tested for null before its handle is read, since either one may not
    // exist.
    return foreground == form_.Handle() || foreground == form_.surfacesite().CharacterWindow(1) ||
           (form_.messageform && foreground == form_.messageform->Handle()) ||
           (form_.messageformu && foreground == form_.messageformu->Handle());
}

int tmainformstage::LineHeight()
{
    return form_.fonts.balloonfontheight;
}

std::string tmainformstage::Translate(const std::string& script)
{
    // Without a translator the script passes through unchanged.
    return form_.translator ? form_.translator->Translate(script) : script;
}

std::string tmainformstage::ExpandVariables(const std::string& script)
{
    // variables_ is dereferenced, so it must be set before any script is expanded.
    return ::ExpandVariables(script, *form_.variables_);
}

std::string tmainformstage::RaiseEvent(const std::string& event, const std::vector<std::string>& references)
{
    return form_.AskEvent(event, references);
}

std::string tmainformstage::CommunicateSentence(const std::string& sentence, const std::string& surface)
{
    // Without a shiori host there is no one to ask, so the answer is empty.
    if (!form_.shiorihost)
        return std::string();
    // The question of a script carries no references.
    const std::string references[8];
    // Eight empty references and an age of 0 go with the sentence.
    return form_.shiorihost->CommunicateSentence("velmor", sentence, references, 0, surface);
}

std::string tmainformstage::RandomSentence()
{
    return form_.shiorihost ? form_.shiorihost->RandomSentence() : std::string();
}

bool tmainformstage::SoundPlaying()
{
    return form_.SoundPlaying();
}

void tmainformstage::PlayScriptSound(const std::string& file)
{
    form_.PlayScriptSound(file);
}

void tmainformstage::PlaySoundFiles(const std::string& files)
{
    form_.PlaySoundFiles(files);
}

int tmainformstage::RandomBelow(int n)
{
    // Bounds of zero or less give 0 without calling the global generator, so RandomBelow(0) and
    // RandomBelow(-5) both return 0.
    return n > 0 ? ::RandomBelow(n) : 0;
}

void tmainformstage::BringToFrontQuietly()
{
    form_.BringToFrontQuietly();
}

std::string tmainformvariables::FindSstpEntry(const std::string& key)
{
    return form_.FindSstpEntry(key);
}

std::string tmainformvariables::LastGhostName()
{
    return form_.oldsakuraname;
}

std::string tmainformvariables::LastObjectName()
{
    // With no installer the name is empty.
    return form_.installer_ ? form_.installer_->lastobjectname : std::string();
}

int tmainformvariables::NtpDiffSecond()
{
    return form_.sntpdifference;
}

int tmainformvariables::ScreenWidth()
{
    return ::ScreenWidth();
}

int tmainformvariables::ScreenHeight()
{
    return ::ScreenHeight();
}

std::string tmainformvariables::SakuraName()
{
    return form_.sakuraname;
}

std::string tmainformvariables::KeroName()
{
    return form_.keroname;
}

std::string tmainformvariables::UserName()
{
    return form_.username;
}

LocalTime tmainformvariables::Now()
{
    return Clock().Now();
}

uint32_t tmainformvariables::TickCount()
{
    return Clock().TickCount();
}

int tmainformvariables::RandomBelow(int n)
{
    // As on the stage, a bound of zero or less gives 0 without calling the generator.
    return n > 0 ? ::RandomBelow(n) : 0;
}

std::string tmainformvariables::Word(const std::string& type)
{
    if (!form_.shiorihost)
        return std::string();
    // "dms" has its own call. Every other type is looked up with a leading backslash, so
    // Word("ms") asks the host for "\ms".
    if (type == "dms")
        return form_.shiorihost->DmsWord();
    return form_.shiorihost->WordByType("\\" + type);
}

void tmainformmodulesite::AddStatusLine(const std::string& text)
{
    form_.AddStatusLine(text);
}

void tmainformmodulesite::ReplaceStatusLine(const std::string& text)
{
    form_.ReplaceStatusLine(text);
}

void tmainformmodulesite::DebugLine(const std::string& text)
{
    // The folder passed ends in a backslash, and the line goes to a file inside it.
    AppendDebugLine(form_.ProgramFolder() + "log\\", text);
}

int tmainformmodulesite::BitsPerPixel() const
{
    return ScreenBitsPerPixel();
}

int tmainformmodulesite::ScreenWidth() const
{
    return ::ScreenWidth();
}

int tmainformmodulesite::ScreenHeight() const
{
    return ::ScreenHeight();
}

double tmainformmodulesite::WorkingSetBytes() const
{
    return OwnWorkingSetBytes();
}

unsigned tmainformmodulesite::CodePage() const
{
    // The form's code page is handed on as an unsigned number.
    return static_cast<unsigned>(form_.codepage);
}

std::string tmainformmodulesite::ProgramFolder() const
{
    return form_.ProgramFolder();
}
