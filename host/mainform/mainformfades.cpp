#include "host/mainform/mainformfades.h"

#include <algorithm>

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/keroform.h"
#include "host/characters/shadowform.h"
#include "host/characters/surfacehost.h"

void tmainformfades::MakeTimers()
{
    fadeintimer = &form_.Own<TTimer>("fadeintimer", 25, false);
    fadeouttimer = &form_.Own<TTimer>("fadeouttimer", 25, false);
}

void tmainformfades::WireTimers()
{
    if (!fadeintimer->OnTimer)
        fadeintimer->OnTimer = [this](TTimer&) { fadeintimerTimer(); };
    if (!fadeouttimer->OnTimer)
        fadeouttimer->OnTimer = [this](TTimer&) { fadeouttimerTimer(); };
}

void tmainformfades::CreateCharacterWindows()
{
    WireTimers();
    // The shadow windows are made at their first fade: four windows fewer to make at start.
    if (!form_.keroform)
        form_.keroform = &Application().CreateForm<Tkeroform>(form_);
}

Tshadowform& tmainformfades::ShadowWindow(int selector)
{
    Tshadowform*& shadow = shadowforms[size_t(selector)];
    if (!shadow)
        shadow = &Application().CreateForm<Tshadowform>();
    return *shadow;
}

bool tmainformfades::Fading() const
{
    return form_.fademethod > 0 && LayeredWindowsAvailable();
}

namespace {

// The opacity of a window that is not one of ours: 255 unless it is layered with less.
int WindowOpacity(HWND window)
{
    BYTE alpha = 255;
    DWORD flags = 0;
    COLORREF key = 0;
    if ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) && GetLayeredWindowAttributes(window, &key, &alpha, &flags) &&
        (flags & LWA_ALPHA))
        return alpha;
    return 255;
}

}  // namespace

void tmainformfades::ShadowFadeOut(int selector, int surface)
{
    if (selector < 0 || selector > 3)
        return;
    Tshadowform& d = ShadowWindow(selector);
    HWND w = nullptr;
    // The window's own opacity, and the one it shows now: a character still fading in is less
    // opaque than its own, and its shadow starts where the character stood, not above it.
    int wopacity = 255, shown = 255;
    if (selector == 0 || selector == 1) {
        tadvancedform* character = selector == 0 ? static_cast<tadvancedform*>(&form_) : form_.keroform;
        if (!character)
            return;
        w = character->Handle();
        wopacity = character->masteralpha();
        shown = std::min(wopacity, character->alpha());
    } else {
        w = form_.GhostSite().BalloonWindow(selector - 2);
        if (!w)
            return;
        wopacity = shown = WindowOpacity(w);
    }

    RECT bounds{}, client{};
    GetWindowRect(w, &bounds);
    GetClientRect(w, &client);
    d.fadeouttimer->SetEnabled(false);
    SetWindowPos(d.Handle(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    d.picture.SetSize(client.right, client.bottom);
    HDC target = d.picture.Canvas().Handle();
    PatBlt(target, 0, 0, client.right, client.bottom, BLACKNESS);
    if (selector <= 1) {
        if (tsurface* s = form_.surfaces().store.Get(surface)) {
            if (HDC source = s->ImageDC())
                BitBlt(target, 0, 0, s->ImageWidth(), s->ImageHeight(), source, 0, 0, SRCCOPY);
        }
    } else if (HDC source = form_.GhostSite().BalloonPicture(selector - 2)) {
        BitBlt(target, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    }

    if (!Fading() || wopacity != 255)
        return;
    const COLORREF corner = GetPixel(target, 0, 0);
    d.SetTransparentColor(static_cast<TColor>(corner));
    d.SetAlpha(0);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW;
    if (form_.fademethod == 1) {
        // Into the window's own band first: a window placed after one of the other band would
        // not end up right behind it.
        const bool topmost = (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (topmost != ((GetWindowLongA(d.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)) {
            SetWindowPos(d.Handle(), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
            d.behindonscreen = false;  // a move into a band can raise it to the top on the screen
        }
        SetWindowPos(d.Handle(), w, 0, 0, 0, 0, flags);
    } else if (form_.fademethod == 2) {
        SetWindowPos(d.Handle(), HWND_TOPMOST, 0, 0, 0, 0, flags);
    }
    d.fadeouttimer->SetInterval(25);
    InvalidateRect(d.Handle(), nullptr, FALSE);
    UpdateWindow(d.Handle());
    d.SetAlpha(shown);
    Application().ProcessMessages();
    // The window list has the shadow right behind its window, yet under wine the screen may not:
    // X stacks a window made after another above it, a move into the topmost band raises it, and
    // wine passes a window's place on to X only when the window becomes the first of all. The old
    // picture would cover the new one for the whole fade. So at a shadow's first fade (and after
    // a change of band) its window is made the first of its band once, which raises it above the
    // shadow on the screen too (as the user's first click on it does), and the shadow goes behind
    // it again; so it does whenever the list shows it elsewhere.
    if (form_.fademethod == 1 && IsWindowVisible(w) &&
        (!d.behindonscreen || GetWindow(w, GW_HWNDNEXT) != d.Handle())) {
        const UINT again = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
        const bool topmost = (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (!d.behindonscreen)
            SetWindowPos(w, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, again);
        SetWindowPos(d.Handle(), w, 0, 0, 0, 0, again | SWP_NOREDRAW);
        d.behindonscreen = true;
    }
    d.fadeouttimer->SetEnabled(true);
}

void tmainformfades::ShowWithFade(tadvancedform& window)
{
    if (&window == form_.keroform) {
        form_.keroform->ShowFaded();
        return;
    }
    if (Fading() && window.masteralpha() == 255) {
        window.SetAlpha(0);
        SetWindowPos(window.Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        InvalidateRect(window.Handle(), nullptr, FALSE);
        UpdateWindow(window.Handle());
        if (&window == &form_) {
            WireTimers();
            fadeintimer->SetEnabled(true);
            fadeouttimer->SetEnabled(false);
        }
    } else {
        ShowWindow(window.Handle(), SW_SHOWNA);
    }
}

void tmainformfades::fadeintimerTimer()
{
    form_.FadeInStep(*fadeintimer, 24);
}

void tmainformfades::fadeouttimerTimer()
{
    form_.FadeOutStep(*fadeouttimer, 16);
}

void tmainformfades::HideSakura()
{
    if (Fading() && form_.masteralpha() == 255 && IsWindowVisible(form_.Handle())) {
        ShadowFadeOut(0, form_.surfaces().characters[0].currentsurface);
        Application().ProcessMessages();
    }
    // A hide during the fade-in ends it; the next showing starts from the window's own opacity,
    // not from where the fade stopped.
    fadeintimer->SetEnabled(false);
    ShowWindow(form_.Handle(), SW_HIDE);
    form_.SetAlpha(form_.masteralpha());
}

void tmainformfades::HideAll()
{
    // The balloons go at once, without their shadows.
    if (form_.messageform)
        form_.messageform->HideAtOnce();
    if (form_.messageformu())
        form_.messageformu()->HideAtOnce();
    HideSakura();
    if (form_.keroform)
        form_.keroform->HideFaded();
}

void tmainformfades::WaitAllHidden()
{
    auto visible = [this] {
        std::vector<HWND> windows{form_.Handle(), form_.keroform ? form_.keroform->Handle() : nullptr,
                                  form_.GhostSite().BalloonWindow(0), form_.GhostSite().BalloonWindow(1)};
        for (Tshadowform* shadow : shadowforms)
            windows.push_back(shadow ? shadow->Handle() : nullptr);
        for (HWND window : windows)
            if (window && IsWindowVisible(window))
                return true;
        return false;
    };
    // A window shown again meanwhile would keep the wait going: it ends after 3 s, or when the
    // program quits.
    const uint32_t start = Clock().MultimediaMs();
    while (visible() && !Application().Terminated() && Clock().MultimediaMs() - start < 3000) {
        Application().ProcessMessages();
        Sleep(1);
    }
}
