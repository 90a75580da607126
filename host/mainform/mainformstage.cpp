/*
 * Implements tmainformstage, the script player's view of the main window: its clock, the message
 * pump, the step and animation messages, the close and face timers, the talk log, the foreground
 * check, translation, variable expansion and questions to the shiori host. Each method reads the
 * form or forwards to it at call time, reaching the timers, the translator and the shiori host
 * through the form's accessor calls. When the translator or shiori host is absent, the script
 * passes through unchanged or the answer is empty. The step and animation messages are only
 * posted, so their work runs on the window's own thread.
 */
#include "host/mainform/mainformstage.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "foundation/filehelpers.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "foundation/timerex.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/mainformvariables.h"
#include "host/balloons/balloonform.h"
#include "host/characters/surfacehost.h"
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
    // The thread sleeps briefly before each drain of the queue, so a wait loop built on this does
    // not spin while messages are still handled.
    Sleep(1);
    Application().ProcessMessages();
}

bool tmainformstage::Quitting()
{
    // The application alone decides when a wait loop must stop.
    return Application().Quitting();
}

void tmainformstage::StartStepTimer()
{
    form_.messagetimer2()->Start();
}

void tmainformstage::StopStepTimer()
{
    form_.messagetimer2()->Stop();
}

void tmainformstage::PostStepMessage()
{
    PostMessageA(form_.Handle(), Tmainform::StepMessageId, 0, 0);
}

void tmainformstage::PostAnimationMessage()
{
    PostMessageA(form_.Handle(), Tmainform::AnimationMessageId, 0, 0);
}

void tmainformstage::SetCloseTimer(bool enabled, uint32_t interval_ms)
{
    // Disabling first means the timer ends up running only when enabled is true, whatever its
    // earlier state.
    form_.closemessageboxtimer()->SetEnabled(false);
    form_.closemessageboxtimer()->SetInterval(interval_ms);
    form_.closemessageboxtimer()->SetEnabled(enabled);
}

void tmainformstage::SetRestoreFaceTimer(bool enabled)
{
    form_.restorefacetimer()->SetEnabled(enabled);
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
    return form_.talklog();
}

void tmainformstage::AppendTalkLog(const std::string& script)
{
    WriteTextFile(form_.ProgramFolder() + "talk.log", script, "a");
}

bool tmainformstage::HostWindowInForeground()
{
    // Any of the four: both characters and both balloons.
    const HWND foreground = GetForegroundWindow();
    // With no foreground window, no part of the host counts as in front.
    if (!foreground)
        return false;
    return foreground == form_.Handle() || foreground == form_.surfacesite().CharacterWindow(1) ||
           (form_.messageform && foreground == form_.messageform->Handle()) ||
           (form_.messageformu() && foreground == form_.messageformu()->Handle());
}

int tmainformstage::LineHeight()
{
    return form_.fonts.balloonfontheight;
}

std::string tmainformstage::Translate(const std::string& script)
{
    // Without a translator the script is returned unchanged.
    return form_.translator() ? form_.translator()->Translate(script) : script;
}

std::string tmainformstage::ExpandVariables(const std::string& script)
{
    return ::ExpandVariables(script, *form_.variables_);
}

std::string tmainformstage::RaiseEvent(const std::string& event, const std::vector<std::string>& references)
{
    return form_.AskEvent(event, references);
}

std::string tmainformstage::CommunicateSentence(const std::string& sentence, const std::string& surface)
{
    // With no shiori host the answer is empty; otherwise eight empty references and an age of 0 go
    // with the sentence.
    if (!form_.shiorihost())
        return std::string();
    // The question of a script carries no references.
    const std::string references[8];
    return form_.shiorihost()->CommunicateSentence("velmor", sentence, references, 0, surface);
}

std::string tmainformstage::RandomSentence()
{
    return form_.shiorihost() ? form_.shiorihost()->RandomSentence() : std::string();
}

int tmainformstage::RandomBelow(int n)
{
    // A bound of zero or less gives 0 without calling the global generator.
    return n > 0 ? ::RandomBelow(n) : 0;
}

void tmainformstage::BringToFrontQuietly()
{
    form_.BringToFrontQuietly();
}
