#include "host/mainform/mainformcharacters.h"

#include "foundation/systemhelpers.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformpeers.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "host/characters/characterwindows.h"
#include "host/characters/surfacehost.h"
#include "host/mainform/mainformsurfaces.h"
#include "host/modules/tai.h"

#include <cstdint>

HWND tmainformcharacters::Window(int scope)
{
    return form_.surfacesite().CharacterWindow(scope == 1 ? 1 : 0);
}

void tmainformcharacters::ShowScopeWindows(int scope)
{
    form_.NoteScriptTouchedCharacter();
    HWND window = Window(scope);
    if (window && !IsWindowVisible(window)) {
        if (scope == 1 && form_.keroform)
            form_.keroform->ShowFaded();
        else
            form_.ShowWithFade(form_);
    }
    // The second balloon is placed before it shows: nothing may have moved its character yet.
    if (scope == 1 && form_.keroform)
        form_.keroform->PlaceBalloon();
    form_.balloontext().ShowBalloon(scope == 1 ? 1 : 0);
}

bool tmainformcharacters::SurfaceAlias(int scope, const std::string& name, std::vector<std::string>& alternatives)
{
    const tsurfacealias* alias = form_.surfaces().store.FindAlias(scope == 1 ? 1 : 0, name);
    if (!alias)
        return false;
    alternatives.clear();
    for (int32_t i = 0; i < alias->numbers.Count(); ++i)
        alternatives.push_back(alias->numbers[i]);
    return true;
}

void tmainformcharacters::ChangeSurface(int scope, int surface)
{
    form_.NoteScriptTouchedCharacter();
    const int c = scope == 1 ? 1 : 0;
    tadvancedform* window = c == 1 ? static_cast<tadvancedform*>(form_.keroform) : &form_;
    const bool hidden = window && !IsWindowVisible(window->Handle());
    // A hidden character comes back through its fade. A change of width shows the window within
    // the change already: it then shows at the fade's first opacity, not fully for a moment.
    if (hidden && form_.fades().Fading() && (c == 1 || window->masteralpha() == 255))
        window->SetAlpha(0);
    form_.surfaces().ChangeSurface(surface, c, 3, -1);
    if (hidden)
        form_.ShowWithFade(*window);
}

void tmainformcharacters::HideCharacter(int scope)
{
    form_.NoteScriptTouchedCharacter();
    if (scope == 1) {
        if (form_.keroform)
            form_.keroform->HideFaded();
    } else {
        form_.HideSakura();
    }
}

int tmainformcharacters::CurrentSurface(int scope)
{
    return form_.surfaces().characters[scope == 1 ? 1 : 0].currentsurface;
}

void tmainformcharacters::StartAnimation(int scope, int animation)
{
    const int c = scope == 1 ? 1 : 0;
    tsurfacehost& host = form_.surfaces();
    const int number = host.characters[size_t(c)].patternsurface;
    const tsurface* s = host.store.Get(number);
    if (!s || animation < 0 || animation >= AnimationSlots)
        return;
    // The script's start asks more than a pattern's "start" step: an animation without interval, one
    // that runs already, or any while an exclusive one runs, is left as it is.
    const tanimation& a = s->animations[size_t(animation)];
    if (a.interval == intervalnone || a.running || s->exclusiverunning)
        return;
    host.StartAnimation(number, animation, c);
}

void tmainformcharacters::EndOfScript()
{
    TellOtherGhost();
    form_.surfaces().StartAnimationsOf(form_.player().scope == 1 ? 1 : 0, intervalyene);
    form_.FinishRestore();
}

void tmainformcharacters::WalkUp(int scope)
{
    Walk(scope, true);
}

void tmainformcharacters::StepAway(int scope)
{
    Walk(scope, false);
}

void tmainformcharacters::Walk(int scope, bool walk_up)
{
    const int c = scope == 1 ? 1 : 0;
    std::vector<HWND> balloons;
    if (form_.messageform)
        balloons.push_back(form_.messageform->Handle());
    if (form_.messageformu())
        balloons.push_back(form_.messageformu()->Handle());
    WalkCharacterWindow(Window(c), Window(1 - c), walk_up, c == 0, balloons);
}

void tmainformcharacters::TellOtherGhost()
{
    if (form_.shiorihost()) {
        ShioriAnswerFields& fields = form_.shiorihost()->Fields();
        if (!fields.to.empty()) {
            // The script now ending is the one the answer played: it goes with its "To".
            talk_ = tghosttalk();
            talk_.to = fields.to;
            talk_.sentence = form_.player().pendingscript;
            talk_.age = fields.age;
            for (int n = 0; n < 8; ++n)
                talk_.references[n] = fields.reference[n];
            fields.to.clear();
            fields.sender.clear();
            fields.target_hwnd = 0;
            fields.age = 0;
        }
    }
    if (talk_.to.empty())
        return;
    const int64_t target = FindPeerWindow(form_.peers().peerlist, talk_.to);
    if (target == -1)
        return;  // not running: the end of a later script tries again
    const std::string request = GhostTalkRequest(talk_, form_.ghost().sakuraname, CurrentSurface(0), CurrentSurface(1),
                                                 static_cast<int64_t>(reinterpret_cast<intptr_t>(form_.Handle())));
    talk_ = tghosttalk();
    if (target == 0) {
        form_.player().Stage().sstp.CommunicateByTcp(request);
        return;
    }
    // A window that is gone loses the message, as any message to it would be.
    HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(target));
    if (IsWindow(window) && window != form_.Handle())
        SendCopyData(window, request);
}
