/*
 * Answers the surfaces' questions from the main window: each method forwards to the window, its
 * balloons, shadows, settings or modules, so the surfaces never hold the window itself. The first
 * character's window is the main window and the second's is the kero window while one exists.
 * Balloon and shadow lookups compare window handles, and a null handle never matches. Writing the
 * debug log swallows its own failure.
 */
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
    // Character 1 without a kero window, and any index other than 0 or 1, gives a null handle.
    return character == 1 && form_.keroform ? form_.keroform->Handle() : nullptr;
}

void tmainformsurfacesite::ShadowFadeOut(int character, int surface)
{
    form_.ShadowFadeOut(character, surface);
}

bool tmainformsurfacesite::PaintBalloonWindow(HWND window)
{
    tballoonform* const balloons[] = {form_.messageform, form_.messageformu()};
    for (tballoonform* balloon : balloons) {
        // The first balloon whose handle equals the window repaints itself and ends the search;
        // false tells the caller the window is neither balloon.
        if (balloon && window && balloon->Handle() == window) {
            balloon->Repaint();
            return true;
        }
    }
    return false;
}

bool tmainformsurfacesite::IsShadowWindow(HWND window)
{
    for (Tshadowform* shadow : form_.fades().shadowforms)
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
        // Appended ("a") to log\debug.txt below the program folder.
        WriteTextFile(form_.ProgramFolder() + "log\\debug.txt", text, "a");
    } catch (const Exception&) {
        // A log that cannot be written is no reason to stop.
    }
}

int tmainformsurfacesite::RandomBelow(int n)
{
    // A zero or negative bound gives 0 without calling the helper, e.g. RandomBelow(0) is 0.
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
    // Width times height in pixels as an int, e.g. 1920 x 1080 gives 2073600.
    return ScreenWidth() * ScreenHeight();
}

int tmainformsurfacesite::WorkAreaBottomOf(HWND window)
{
    return ::WorkAreaBottomOf(window);
}

bool tmainformsurfacesite::RestoreFaceHeld()
{
    // Held while the player is busy with a modal dialog or the network, and below while either
    // balloon window is visible.
    if (form_.player().modalbusy || form_.player().networkbusy)
        return true;
    // A shown balloon is not replaced by the restored face's talk.
    const tballoonform* balloons[] = {form_.messageform, form_.messageformu()};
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

tsurfacesite& Tmainform::surfacesite()
{
    return *surfacesite_;
}

void Tmainform::reloadsurfacebuttonClick()
{
    // The shell folder list is read again before the reload, so folders added or removed since the
    // last read are seen.
    surfaces_->folders = ShellFolders();
    surfaces_->ReloadShell();
}
