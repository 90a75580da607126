// The main window's items for the usage-rate window: this host's use, or every running host's.
#include "classlib/application.h"
#include "host/mainform/_mainform.h"
#include "host/dialogs/_realizeform.h"

namespace {

void OpenRealizeForm(Tmainform& form, trealizeform::tmode mode)
{
    if (form.realizeformopen)
        return;
    form.realizeformopen = true;
    try {
        Application().CreateForm<trealizeform>(form.ProgramFolder(), mode, &form.realizeformopen);
    } catch (...) {
        // A window that could not be made clears the flag itself when it goes; one that never
        // was leaves it to this.
        form.realizeformopen = false;
        throw;
    }
}

}  // namespace

void Tmainform::realizeratetotalbuttonClick()
{
    OpenRealizeForm(*this, trealizeform::total);
}

void Tmainform::realizeratesinglebuttonClick()
{
    OpenRealizeForm(*this, trealizeform::single);
}
