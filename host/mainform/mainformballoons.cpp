#include "host/mainform/mainformballoons.h"

#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloonplacement.h"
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
    return scope == 1 ? form_.ghost().keroname : form_.ghost().sakuraname;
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
    messageformu_ = second;
    balloons_->AttachForms(first, second);
}

void Tmainform::PlaceBalloon()
{
    // Once the character is anchored, the place the position handling last gave the window: while
    // another program moves it, the balloon is placed before the window itself has moved.
    const tcharacterstate& character = surfaces().characters[0];
    tballooncharacter beside;
    beside.character = 0;
    beside.window = Handle();
    beside.left = character.anchoring ? character.baseleft : Left();
    beside.top = character.anchoring ? character.basetop : Top();
    beside.clientwidth = ClientWidth();
    PlaceBalloonBeside(beside, messageform, surfaces());
}
