// The host's commands a script starts, each handed to the main window's own handler.
#include "host/mainform/mainformcommands.h"

#include "host/mainform/_mainform.h"
#include "host/services/headlinesensing.h"

void tmainformcommands::TestButton()
{
    form_.testbuttonClick();
}

void tmainformcommands::TeachBox()
{
    form_.teachbuttonClick();
}

void tmainformcommands::CommunicateBox()
{
    form_.sstpcommunicatebuttonClick();
}

void tmainformcommands::ShowHeadline(const std::string& site, bool next)
{
    form_.headlines().Show(site, next);
}

bool tmainformcommands::NextHeadlinePage()
{
    return form_.headlines().NextPage();
}

void tmainformcommands::TimeCheck(bool quiet)
{
    // The check plays scripts and waits for them: it runs from the message loop after the tag's
    // own script ended, never inside it.
    PostMessageA(form_.Handle(), Tmainform::TimeCheckMessageId, quiet ? 1 : 0, 0);
}

bool tmainformcommands::CanChangeGhost()
{
    return !form_.GhostChangeRefused() && form_.HasOtherGhosts();
}

void tmainformcommands::ChangeGhost(bool random)
{
    form_.ChangeGhostByScript(random);
}

void tmainformcommands::QueryEndSession()
{
    form_.Perform(WM_QUERYENDSESSION, 0, 0);
}
