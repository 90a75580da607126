// The main window's module role: every request the window and its sites send the conversation
// module goes through here, and so does every answer they play.
#include "host/mainform/_mainform.h"

#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"

std::string Tmainform::AskModule(const std::string& request)
{
    return shiorihost ? shiorihost->SendRequest(request) : std::string();
}

std::string Tmainform::AskEvent(const std::string& event, const std::vector<std::string>& references)
{
    return AskModule(EventRequest(event, references));
}

std::string Tmainform::AskEvent(const teventrequest& request)
{
    return AskModule(EventRequest(request));
}

void Tmainform::RaiseAndPlay(const std::string& event, const std::vector<std::string>& references, texpansion expansion)
{
    PlayAnswer(AskEvent(event, references), expansion);
}

void Tmainform::RaiseAndPlay(const teventrequest& request, texpansion expansion)
{
    PlayAnswer(AskEvent(request), expansion);
}

void Tmainform::PlayAnswer(const std::string& answer, texpansion expansion)
{
    if (answer.empty())
        return;
    PlayScript(expansion == texpansion::twice ? player_->Stage().modules.ExpandVariables(answer) : answer);
}
