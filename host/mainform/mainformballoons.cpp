#include "host/mainform/mainformballoons.h"

#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/characters/surfacehost.h"

std::string tmainformballoonhost::ProgramFolder()
{
    return form_.ProgramFolder();
}

std::string tmainformballoonhost::MasterDir()
{
    return form_.MasterDir();
}

tlanguagefonts tmainformballoonhost::LanguageFonts()
{
    return form_.fonts;
}

std::string tmainformballoonhost::LanguageName()
{
    // The language file's base name: "japan.lcl" is "japan".
    const std::string& file = form_.languagefilename;
    const size_t slash = file.find_last_of("\\/");
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

HWND tmainformballoonhost::CharacterWindow(int scope)
{
    return form_.surfacesite().CharacterWindow(scope == 1 ? 1 : 0);
}

std::string tmainformballoonhost::CharacterName(int scope)
{
    return scope == 1 ? form_.keroname : form_.sakuraname;
}

void tmainformballoonhost::StartTalk(int scope, int32_t talkcount)
{
    form_.surfaces().StartAnimationsOf(scope == 1 ? 1 : 0, intervaltalk, talkcount);
}

void tmainformballoonhost::BalloonShadowFadeOut(int scope)
{
    // Shadows 2 and 3 belong to the first and the second balloon.
    form_.ShadowFadeOut(scope == 1 ? 3 : 2, 0);
}

void Tmainform::AttachBalloons(Tmessageform* first, Tmessageformu* second)
{
    messageform = first;
    messageformu = second;
    balloons_->AttachForms(first, second);
}

void Tmainform::PlaceBalloon()
{
    if (!messageform || !messageform->loaded)
        return;
    // Once the character is anchored, the place the position handling last gave the window: while
    // another program moves it, the balloon is placed before the window itself has moved.
    const tcharacterstate& character = surfaces().characters[0];
    tballoonplacement in;
    in.main_left = character.anchoring ? character.baseleft : Left();
    in.main_top = character.anchoring ? character.basetop : Top();
    in.main_client_width = ClientWidth();
    const RECT monitor = surfaces().MonitorRect(Handle());
    in.main_centre_right_of_monitor_centre = in.main_left + ClientWidth() / 2 > (monitor.left + monitor.right) / 2;
    in.offset_x = surfaces().characters[0].balloonoffsetx;
    in.offset_y = surfaces().characters[0].balloonoffsety;
    in.windowposition_x = messageform->balloonlayout.windowpositionx;
    in.windowposition_y = messageform->balloonlayout.windowpositiony;
    in.balloon_client_width = messageform->ClientWidth();
    in.balloon_client_height = messageform->ClientHeight();
    in.image0_height = messageform->Image0Height();
    tsurface* current = messageform->Image(messageform->currentimage);
    in.current_image_height = current ? current->ImageHeight() : 0;
    in.current_image = messageform->currentimage;
    const tballoonposition out = ::PlaceBalloon(in);
    if (out.image != messageform->currentimage)
        messageform->SelectBalloonImage(out.image);
    // On the screen also beside a character too low for it (or one without pictures).
    const RECT area = surfaces().WorkAreaRect(Handle());
    MoveWindowTo(messageform->Handle(), out.left, BalloonTopInside(out.top, messageform->ClientHeight(), area.top, area.bottom));
}
