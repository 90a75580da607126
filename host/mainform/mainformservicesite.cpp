/*
 * Meets the network flows' site by forwarding each call to the main window form_ or to its script
 * player. TakeBusy and GiveBackBusy set and clear the player's network-busy flag, then refresh the
 * drop target so it shows the new state.
 */
#include "host/mainform/mainformservicesite.h"

#include "host/characters/surfacehost.h"
#include "host/mainform/_mainform.h"
#include "host/modules/shiorirequest.h"

void tmainformservicesite::RaiseAndPlay(const std::string& event, const std::vector<std::string>& references)
{
    form_.RaiseAndPlay(event, references);
}

void tmainformservicesite::RaiseAndPlay(const teventrequest& request)
{
    form_.RaiseAndPlay(request);
}

std::string tmainformservicesite::AskEvent(const teventrequest& request)
{
    return form_.AskEvent(request);
}

void tmainformservicesite::PlayScript(const std::string& script, tscriptorigin origin)
{
    form_.PlayScript(script, origin);
}

void tmainformservicesite::WaitScriptEnd()
{
    form_.player().WaitScriptEnd();
}

bool tmainformservicesite::NetworkBusy()
{
    return form_.player().networkbusy;
}

void tmainformservicesite::TakeBusy()
{
    form_.player().SetNetworkBusy(true);
    form_.ShowDropTarget();
}

void tmainformservicesite::GiveBackBusy()
{
    form_.player().SetNetworkBusy(false);
    form_.ShowDropTarget();
}

bool tmainformservicesite::Ending()
{
    return form_.ProgramEnding();
}

tghostinuse tmainformservicesite::CurrentGhost()
{
    // Built anew by value on each call, so it reflects the ghost and surface files loaded at that
    // moment.
    return tghostinuse{form_.GhostDir(), form_.MasterDir(), form_.ghost().sakuraname, form_.surfaces().store.surfacefilenames};
}
