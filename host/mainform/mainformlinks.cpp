#include "host/mainform/mainformlinks.h"

#include "foundation/systemhelpers.h"
#include "host/mainform/_mainform.h"
#include "balloonscript/linkopen.h"

void tmainformlinks::OpenLink(const std::string& url)
{
    Open(PlanLinkOpen(url, form_.browserfilename));
}

void tmainformlinks::OpenFile(const std::string& target)
{
    Open(PlanFileOpen(target, form_.MasterDir()));
}

// A target that cannot open is the system's to report; a refused one opens nothing.
void tmainformlinks::Open(const tlinkopen& plan)
{
    switch (plan.kind) {
    case tlinkopen::refused:
        break;
    case tlinkopen::shellopen:
        ShellOpen(form_.Handle(), plan.file, plan.parameters);
        break;
    case tlinkopen::run:
        RunProgram(plan.commandline);
        break;
    }
}
