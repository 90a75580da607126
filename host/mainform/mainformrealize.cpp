// The main window's items for the usage-rate window: this host's use, or every running host's.
#include "host/mainform/mainformwindows.h"

#include "classlib/application.h"
#include "host/mainform/_mainform.h"
#include "host/dialogs/_realizeform.h"

namespace {

void OpenRealizeForm(const std::string& programfolder, bool& open, trealizeform::tmode mode)
{
    if (open)
        return;
    open = true;
    try {
        Application().CreateForm<trealizeform>(programfolder, mode, &open);
    } catch (...) {
        // A window that could not be made clears the flag itself when it goes; one that never
        // was leaves it to this.
        open = false;
        throw;
    }
}

}  // namespace

void tmainformtoolwindows::realizeratetotalbuttonClick()
{
    OpenRealizeForm(form_.ProgramFolder(), realizeformopen, trealizeform::total);
}

void tmainformtoolwindows::realizeratesinglebuttonClick()
{
    OpenRealizeForm(form_.ProgramFolder(), realizeformopen, trealizeform::single);
}
