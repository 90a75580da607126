#include "host/mainform/mainformsurfaces.h"

#include "core/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/keroform.h"
#include "host/characters/shadowform.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "host/modules/tai.h"

HWND tmainformsurfacesite::CharacterWindow(int character)
{
    if (character == 0)
        return form_.Handle();
    return character == 1 && form_.keroform ? form_.keroform->Handle() : nullptr;
}

void tmainformsurfacesite::ShadowFadeOut(int character, int surface)
{
    form_.ShadowFadeOut(character, surface);
}

bool tmainformsurfacesite::PaintBalloonWindow(HWND window)
{
    tballoonform* const balloons[] = {form_.messageform, form_.messageformu};
    for (tballoonform* balloon : balloons) {
        if (balloon && window && balloon->Handle() == window) {
            balloon->Repaint();
            return true;
        }
    }
    return false;
}

bool tmainformsurfacesite::IsShadowWindow(HWND window)
{
    for (Tshadowform* shadow : form_.shadowforms)
        if (shadow && window && shadow->Handle() == window)
            return true;
    return false;
}

void tmainformsurfacesite::PlaceBalloon(int character)
{
    // The second character's balloon is placed by its own window.
    if (character == 0)
        form_.PlaceBalloon();
    else if (character == 1 && form_.keroform)
        form_.keroform->PlaceBalloon();
}

void tmainformsurfacesite::AddStatusLine(const std::string& text)
{
    form_.AddStatusLine(text);
}

void tmainformsurfacesite::ReplaceStatusLine(const std::string& text)
{
    form_.ReplaceStatusLine(text);
}

void tmainformsurfacesite::DebugLine(const std::string& text)
{
    try {
        WriteTextFile(form_.ProgramFolder() + "log\\debug.txt", text, "a");
    } catch (const Exception&) {
        // A log that cannot be written is no reason to stop.
    }
}

int tmainformsurfacesite::RandomBelow(int n)
{
    return n > 0 ? ::RandomBelow(n) : 0;
}

int tmainformsurfacesite::DesktopBottom()
{
    return form_.desktopbottom;
}

bool tmainformsurfacesite::AgainstMove()
{
    return form_.againstmove;
}

int tmainformsurfacesite::ScreenArea()
{
    return ScreenWidth() * ScreenHeight();
}

int tmainformsurfacesite::WorkAreaBottomOf(HWND window)
{
    return ::WorkAreaBottomOf(window);
}

bool tmainformsurfacesite::RestoreFaceHeld()
{
    if (form_.player().modalbusy || form_.player().networkbusy)
        return true;
    // A shown balloon is not replaced by the restored face's talk.
    const tballoonform* balloons[] = {form_.messageform, form_.messageformu};
    for (const tballoonform* balloon : balloons)
        if (balloon && IsWindowVisible(balloon->Handle()))
            return true;
    return false;
}

void tmainformsurfacesite::DownloadBanners()
{
    form_.DownloadBanners();
}

std::string tmainformsurfacesite::RaiseEvent(const std::string& event, const std::vector<std::string>& references)
{
    return form_.AskEvent(event, references);
}

void tmainformsurfacesite::PlayScript(const std::string& script)
{
    form_.PlayScript(script);
}

// ---- The script's surface hooks ----

HWND tmainformcharacters::Window(int scope)
{
    return form_.surfacesite().CharacterWindow(scope == 1 ? 1 : 0);
}

void tmainformcharacters::ShowScopeWindows(int scope)
{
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
    const int c = scope == 1 ? 1 : 0;
    tadvancedform* window = c == 1 ? static_cast<tadvancedform*>(form_.keroform) : &form_;
    const bool hidden = window && !IsWindowVisible(window->Handle());
    // A hidden character comes back through its fade. A change of width shows the window within
    // the change already: it then shows at the fade's first opacity, not fully for a moment.
    if (hidden && form_.Fading() && (c == 1 || window->masteralpha() == 255))
        window->SetAlpha(0);
    form_.surfaces().ChangeSurface(surface, c, 3, -1);
    if (hidden)
        form_.ShowWithFade(*window);
}

void tmainformcharacters::HideCharacter(int scope)
{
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
